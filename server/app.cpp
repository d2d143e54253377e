/*
 * Turns the command line into Options, picks the database location and assembles the whole server
 * from its parts. parse_options fills Options and returns a message at the first bad argument, and
 * database_path chooses memory, an explicit file or a data folder that it creates. App's
 * constructor builds the store, workspace, live stream, worker, scheduler, model service and team,
 * connectors and HTTP front in dependency order, then wires callbacks between them through raw
 * pointers to parts it owns. start binds before any background work begins, and stop, also run by
 * the destructor, halts the HTTP front first and the worker last.
 */
#include "app.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/clock.h"

namespace zarnu::server {
namespace {

// Ten years of 366 days, 316,224,000 seconds, which still fits in an int; it bounds --clock-offset
// in both directions.
constexpr int kMaxClockOffset = 10 * 366 * 24 * 3600;

// Accepts only text that std::stoi reads to the end and that lies in [lo, hi]. "12x" fails the
// used count, and "99999999999" fails through stoi's out_of_range. On failure out keeps its old
// value.
bool parse_int(const std::string& s, int lo, int hi, int& out) {
  try {
    std::size_t used = 0;
    int v = std::stoi(s, &used);
    if (used != s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Works like mkdir -p with mode 0700: it makes each prefix ending at a slash, then the whole path,
// so "a/b" makes "a" and then "a/b". An existing folder is accepted. The empty prefix before a
// leading slash is skipped.
void make_dirs(const std::string& path) {
  std::string cur;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + cur + ": " + std::strerror(errno));
      }
    }
    if (i < path.size()) cur += path[i];
  }
}

}  // namespace

// value() moves i past the flag's argument, so that argument is never read again as a flag. A flag
// in last place, or one with an empty value, is refused. A repeated flag overwrites its earlier
// value, except --allow-origin, which appends. An empty return means success, but on failure o may
// already be partly filled.
std::string parse_options(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--memory") {
      o.memory = true;
    } else if (a == "--quiet") {
      o.log_requests = false;
    } else if (a == "--no-stream") {
      o.stream = false;
    } else if (a == "--model-api-key" || a == "--api-key") {
      // Key flags are refused at once, with or without a value, and parsing stops there.
      return a +
             " is not taken: a key on the command line is visible to every user of this machine; set "
             "ZARNU_MODEL_API_KEY or enter the key in Settings → AI model";
    } else if (a == "--host" || a == "--db" || a == "--data-dir" || a == "--allow-origin" || a == "--port" ||
               a == "--ai-delay-ms" || a == "--clock-offset" || a == "--model-url" || a == "--model" ||
               a == "--model-calls") {
      if (!value(v) || v.empty()) return a + " needs a value";
      if (a == "--host") o.host = v;
      if (a == "--db") o.db_path = v;
      if (a == "--data-dir") o.data_dir = v;
      if (a == "--allow-origin") o.extra_origins.push_back(v);
      // Only the branch whose name matches a applies. A numeric option outside its range returns
      // its message and leaves that field unchanged.
      if (a == "--port" && !parse_int(v, 0, 65535, o.port)) return "--port must be 0 to 65535";
      if (a == "--ai-delay-ms" && !parse_int(v, 0, 600000, o.ai_delay_ms)) return "--ai-delay-ms must be 0 to 600000";
      if (a == "--clock-offset" && !parse_int(v, -kMaxClockOffset, kMaxClockOffset, o.clock_offset_seconds))
        return "--clock-offset must be a whole number of seconds within ten years";
      if (a == "--model-url") {
        std::string why;
        // The URL is stored only if normalized_base_url accepts it, and its reason becomes part of
        // the message.
        if (!normalized_base_url(v, why)) return "--model-url: " + why;
        o.model_url = v;
      }
      if (a == "--model") o.model = v;
      if (a == "--model-calls" && !parse_int(v, 1, 16, o.model_calls)) return "--model-calls must be 1 to 16";
    } else {
      return "unknown argument: " + a;
    }
  }
  // Checked after the loop, so the order of the two flags does not matter.
  if (o.memory && !o.db_path.empty()) return "--db and --memory exclude each other";
  return {};
}

// XDG_DATA_HOME is used first, then HOME with .local/share. An unset or empty variable is skipped;
// with neither, the folder is relative to the working directory.
std::string default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zarnu-server";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zarnu-server";
  return "zarnu-server-data";
}

// --memory wins, then --db, used as given without creating its folder, then the data folder. Only
// the last case calls make_dirs, which may throw runtime_error.
std::string database_path(const Options& o) {
  if (o.memory) return ":memory:";
  if (!o.db_path.empty()) return o.db_path;
  std::string dir = o.data_dir.empty() ? default_data_dir() : o.data_dir;
  make_dirs(dir);
  return dir + "/zarnu.db";
}

// The clock offset is set before anything else is built, so every later part reads the moved
// clock.
App::App(const Options& options) : options_(options) {
  Clock::set_offset(std::chrono::seconds(options_.clock_offset_seconds));
  std::string db = database_path(options_);
  store_ = std::make_unique<Store>(db);
  workspace_ = std::make_unique<Workspace>(*store_);
  live_ = std::make_unique<Live>(*store_, options_.live);
  worker_ = std::make_unique<TeamWorker>(*workspace_, options_.ai_delay_ms);
  scheduler_ = std::make_unique<Scheduler>(*workspace_);
  // When the workspace has a task ready, the worker is woken; the pointer stays valid because App
  // owns the worker.
  workspace_->on_task_ready = [w = worker_.get()] { w->wake(); };
  // Model keys are sealed with the connector key that lives beside the database.
  std::string key_file = options_.memory ? std::string() : db + ".connector-key";
  model_service_ = std::make_unique<ModelService>(
      *store_, ModelDefaults{options_.model_url, options_.model, options_.model_api_key}, key_file);
  RetryPolicy retry;
  retry.base_ms = options_.model_retry_base_ms;
  model_team_ = std::make_unique<ModelTeam>(*workspace_, *model_service_, options_.model_calls, retry);
  model_team_->wake_worker = [w = worker_.get()] { w->wake(); };
  worker_->set_model_team(model_team_.get());
  // When the workspace stops work on an id, the model team withdraws that id.
  workspace_->on_work_stopped = [t = model_team_.get()](const std::string& id) { t->withdraw(id); };
  HttpConfig config;
  config.host = options_.host;
  config.port = options_.port;
  config.inherited_socket = options_.inherited_socket;
  // The three built-in origins always stay allowed; --allow-origin only adds to them.
  config.allowed_origins = {"zarnu://app", "http://localhost:1420", "http://127.0.0.1:1420"};
  for (const auto& o : options_.extra_origins) config.allowed_origins.push_back(o);
  config.log_requests = options_.log_requests;
  config.max_upload_bytes = options_.max_upload_bytes;
  Connectors::Settings connector_settings;
  // Providers given in Options take priority; otherwise connector_providers() supplies them.
  connector_settings.providers = options_.connector_providers.value_or(connector_providers());
  // The key that signs and seals lives beside the database; a memory-only server keeps none.
  connector_settings.key_file = key_file;
  // When set, this base takes priority over the one each request brings in Connectors::start.
  if (const char* base = std::getenv("ZARNU_CONNECTOR_REDIRECT_BASE")) connector_settings.redirect_base = base;
  connectors_ = std::make_unique<Connectors>(*store_, std::move(connector_settings));
  // Without the stream the server answers like one that never had it: /health leaves it out and
  // the route is not found. Changes are still journalled, so a later start resumes from them.
  Live* stream = options_.stream ? live_.get() : nullptr;
  // Without the stream, a null Live pointer is passed, so the HTTP front behaves as if there were
  // none.
  http_ = std::make_unique<HttpServer>(
      Services{*workspace_, *scheduler_, config, connectors_.get(), stream, model_service_.get()});
}

App::~App() { stop(); }

// Binding comes first, so a failed bind returns -1 before interrupted model work resumes or any
// thread starts.
int App::start() {
  int port = http_->bind();
  if (port < 0) return -1;
  model_team_->resume_interrupted();
  worker_->start();
  if (options_.run_scheduler) scheduler_->start();
  return port;
}

bool App::serve() { return http_->serve(); }

// Stops the HTTP front, scheduler, model service, model team and worker in that order. The
// destructor calls it too, so it can run twice.
void App::stop() {
  if (http_) http_->stop();
  if (scheduler_) scheduler_->stop();
  if (model_service_) model_service_->stop();
  if (model_team_) model_team_->stop();
  if (worker_) worker_->stop();
}

}  // namespace zarnu::server
