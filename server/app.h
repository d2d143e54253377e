#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connectors/connectors.h"
#include "http/server.h"
#include "live/live.h"
#include "model/model_settings.h"
#include "schedules/scheduler.h"
#include "store/store.h"
#include "store/workspace.h"
#include "team/model_team.h"
#include "team/worker.h"

namespace zarnu::server {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8080;
  int inherited_socket = -1;  // served instead of host:port when a service manager hands one over
  std::string db_path;        // empty: {data_dir}/zarnu.db
  bool memory = false;        // keep everything in this process
  std::string data_dir;       // empty: $XDG_DATA_HOME/zarnu-server
  int ai_delay_ms = 400;
  std::vector<std::string> extra_origins;
  bool log_requests = true;
  bool stream = true;  // offer the live stream (off: answer like a server that has none)
  bool run_scheduler = true;
  std::size_t max_upload_bytes = 50u * 1024 * 1024;
  int clock_offset_seconds = 0;  // moves the server's clock (tests, demonstrations)
  LiveSettings live;             // stream limits, heartbeat and how long the journal keeps notices
  // The language model that drives the team until a user sets one in the app (`--model-url`,
  // `--model`); the key comes from ZARNU_MODEL_API_KEY, never from the command line.
  std::string model_url;
  std::string model;
  std::string model_api_key;
  int model_calls = 2;             // model calls at once
  int model_retry_base_ms = 1000;  // back-off before retrying a busy or failing model server
  // Connector providers with their OAuth clients; nothing: read from the environment.
  std::optional<std::vector<ConnectorProvider>> connector_providers;
};

// Parses the command line (without the program name). On failure returns the message.
std::string parse_options(const std::vector<std::string>& args, Options& out);
std::string default_data_dir();
// The database path the options select, creating the data folder when needed.
std::string database_path(const Options& options);

// The whole server: store, simulated team, scheduler and HTTP front.
class App {
 public:
  explicit App(const Options& options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Binds and starts the workers; returns the bound port or -1.
  int start();
  // Serves requests until stop().
  bool serve();
  void stop();

  Workspace& workspace() { return *workspace_; }
  Scheduler& scheduler() { return *scheduler_; }
  Live& live() { return *live_; }
  HttpServer& http() { return *http_; }

 private:
  Options options_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<Live> live_;
  std::unique_ptr<TeamWorker> worker_;
  std::unique_ptr<ModelService> model_service_;
  std::unique_ptr<ModelTeam> model_team_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Connectors> connectors_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace zarnu::server
