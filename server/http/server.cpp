/*
 * Puts a JSON API on cpp-httplib: GET, POST, PUT, PATCH and DELETE all go to one catch-all
 * handler, which matches the path against the Router, authenticates by the route's Access, runs
 * the handler with a RequestContext and wraps its Json in a success envelope. Thrown errors become
 * an error envelope whose status depends on the error type. HttpServer::Impl owns the services,
 * router and listener and installs all of this once at construction. bind precedes serve, and stop
 * may come at any time, because the atomic flags let an early stop cancel serve. MemoryStream runs
 * one request through the same pipeline without a socket.
 */
#include "http/server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/clock.h"
#include "common/ids.h"
#include "http/peer_owner.h"
#include "http/routes.h"
#include "http/socket_activation.h"
#include "live/live.h"

namespace zarnu::server {

// ---- request context -------------------------------------------------------------------

Json RequestContext::body() const {
  // A body that is empty or only whitespace counts as {}, so routes that take no body accept an
  // empty POST.
  if (req.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  // Parsing with exceptions off returns a discarded value on bad input, which becomes a 400
  // instead of a 500.
  Json parsed = Json::parse(req.body, nullptr, false);
  if (parsed.is_discarded()) throw bad_request("INVALID_JSON", "The request body is not valid JSON");
  return parsed;
}

std::string RequestContext::query(const char* key) const {
  // A missing parameter and an empty one both give "", so callers cannot tell them apart.
  return req.has_param(key) ? req.get_param_value(key) : std::string();
}

int RequestContext::query_int(const char* key, int fallback, int lo, int hi) const {
  std::string v = query(key);
  if (v.empty()) return fallback;
  try {
    std::size_t used = 0;
    int n = std::stoi(v, &used);
    // stoi stops at the first non-digit, so "12abc" would parse as 12; requiring every character
    // used turns it into a 400. An out_of_range for a huge number is caught the same way.
    if (used != v.size()) throw std::invalid_argument(v);
    return std::clamp(n, lo, hi);
  } catch (const std::exception&) {
    throw bad_request("INVALID_QUERY", std::string(key) + " must be a whole number");
  }
}

bool RequestContext::query_flag(const char* key) const {
  std::string v = query(key);
  // Only "true" and "1" count; "yes", "on" or a missing key are false.
  return v == "true" || v == "1";
}

// ---- router ----------------------------------------------------------------------------

namespace {
// Empty segments are dropped, so "/a//b/" and "a/b" both give ["a","b"] and a trailing slash
// reaches the same route.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
}  // namespace

void Router::add(const std::string& method, const std::string& pattern, Access access, Handler handler) {
  routes_.push_back(Route{method, split_path(pattern), access, std::move(handler)});
}

Router::Match Router::match(const std::string& method, const std::string& path) const {
  Match m;
  auto segs = split_path(path);
  // Routes are tried in registration order and the first one matching both path and method wins.
  for (const auto& r : routes_) {
    if (r.segments.size() != segs.size()) continue;
    std::vector<std::string> params;
    bool ok = true;
    for (std::size_t i = 0; i < segs.size() && ok; ++i) {
      // A ":name" segment captures whatever is there; captures are kept by position, which is what
      // ctx.param(0) reads.
      if (!r.segments[i].empty() && r.segments[i][0] == ':') {
        params.push_back(segs[i]);
      } else {
        ok = r.segments[i] == segs[i];
      }
    }
    if (!ok) continue;
    // Set as soon as a path matches, even if the method does not, so dispatch can answer 405
    // instead of 404.
    m.path_known = true;
    // HEAD is served by the GET route.
    std::string want = method == "HEAD" ? "GET" : method;
    if (r.method != want) continue;
    m.handler = &r.handler;
    m.access = r.access;
    m.params = std::move(params);
    return m;
  }
  return m;
}

// ---- server ----------------------------------------------------------------------------

namespace {

// Set in the pre-routing handler and read by the logger; both run on the worker thread that
// handles the request, so a per-thread value times each request separately.
thread_local std::chrono::steady_clock::time_point request_started{};
std::mutex log_mutex;

// Threads for ordinary requests (idle keep-alive connections hold one for a moment too).
constexpr std::size_t kRequestThreads = 32;

// Compact output; the replace handler turns invalid UTF-8 in any string into U+FFFD instead of
// throwing while the answer is written.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

void write_error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content(dump({{"success", false}, {"error", code}, {"message", message}}), "application/json; charset=utf-8");
}

std::string default_code(int status) {
  switch (status) {
    case 400:
      return "BAD_REQUEST";
    case 401:
      return "UNAUTHORIZED";
    case 403:
      return "FORBIDDEN";
    case 404:
      return "NOT_FOUND";
    case 405:
      return "METHOD_NOT_ALLOWED";
    case 409:
      return "CONFLICT";
    case 413:
      return "PAYLOAD_TOO_LARGE";
    case 429:
      return "TOO_MANY_REQUESTS";
    default:
      // E.g. 418 gives REQUEST_FAILED and 502 gives INTERNAL_ERROR.
      return status >= 500 ? "INTERNAL_ERROR" : "REQUEST_FAILED";
  }
}

}  // namespace

namespace {

// One request's bytes in, the answer's bytes out: a connection without a socket.
class MemoryStream : public httplib::Stream {
 public:
  // Holds only a view: the request text must outlive the stream, as it does inside
  // ListeningServer::answer.
  explicit MemoryStream(std::string_view request) : request_(request) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    // Once everything is read this returns 0, which the parser sees as the end of input.
    size_t n = std::min(size, request_.size() - position_);
    std::copy_n(request_.data() + position_, n, ptr);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    // No peer: an empty address and port 0.
    ip.clear();
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8080;
  }
  socket_t socket() const override { return 0; }
  std::string& answer() { return answer_; }

 private:
  std::string_view request_;
  size_t position_ = 0;
  std::string answer_;
};

// cpp-httplib binds its own socket; this one can also serve a socket it is handed, or a
// request that arrives without one.
class ListeningServer : public httplib::Server {
 public:
  // Puts the inherited descriptor where httplib keeps its listening socket, so listen_after_bind
  // serves it instead of binding one.
  void adopt(int fd) { svr_sock_ = fd; }
  std::string answer(std::string_view request) {
    MemoryStream stream(request);
    bool closed = false;
    // Handles exactly one request as a closing connection; whatever httplib writes collects in the
    // stream's answer.
    process_request(stream, true, closed, nullptr);
    return std::move(stream.answer());
  }
};

}  // namespace

struct HttpServer::Impl {
  Services services;
  Router router;
  ListeningServer http;
  // cpp-httplib's stop() does nothing until its listener runs, so a stop that comes between
  // bind() and the start of serve() (a quick SIGTERM, a short test) is remembered here.
  std::mutex stop_mutex;
  // Atomic because stop() reads these from another thread than the one in serve(); stopped is only
  // touched under stop_mutex.
  std::atomic<bool> stop_requested{false}, serve_entered{false}, serve_returned{false};
  bool stopped = false;

  explicit Impl(Services s) : services(std::move(s)) {}

  bool origin_allowed(const std::string& origin) const {
    const auto& list = services.config.allowed_origins;
    return std::find(list.begin(), list.end(), origin) != list.end();
  }

  void apply_cors(const httplib::Request& req, httplib::Response& res) const {
    std::string origin = req.get_header_value("Origin");
    // A missing or unlisted origin gets no CORS headers, so the browser withholds the answer from
    // that page.
    if (origin.empty() || !origin_allowed(origin)) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Allow-Credentials", "true");
    // The answer depends on the Origin header, so caches must keep one copy per origin.
    res.set_header("Vary", "Origin");
  }

  void authenticate(RequestContext& ctx, Access access) {
    // Capability and any other non-Bearer access run with no user id set.
    if (access != Access::Bearer) return;
    Store& store = services.workspace.store();
    std::string header = ctx.req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // "Bearer " with nothing after it is rejected like a missing header.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) {
      throw ApiError(401, "UNAUTHORIZED", "Sign in first: this request needs a bearer token");
    }
    // Tokens are looked up by their hash; a token whose user no longer exists is refused too.
    auto record = store.token(token_hash(header.substr(prefix.size())));
    if (!record || !store.user_by_id(record->user_id)) {
      throw ApiError(401, "INVALID_TOKEN", "The bearer token is not valid; sign in again");
    }
    const std::string& m = ctx.req.method;
    // Methods that change state also need the CSRF token issued with this sign-in, compared by
    // hash with the one stored on the token record.
    if (m != "GET" && m != "HEAD" && m != "OPTIONS") {
      std::string csrf = ctx.req.get_header_value("X-CSRF-Token");
      if (csrf.empty()) throw ApiError(403, "CSRF_REQUIRED", "This request needs the X-CSRF-Token header");
      if (!secure_equal(token_hash(csrf), record->csrf_hash)) {
        throw ApiError(403, "CSRF_MISMATCH", "The X-CSRF-Token does not match this sign-in");
      }
    }
    // Set only after every check passes, so a handler never sees the user of a rejected request.
    ctx.user_id = record->user_id;
  }

  void preflight(const httplib::Request& req, httplib::Response& res) {
    std::string origin = req.get_header_value("Origin");
    // A request without Origin still gets 204 and the method and header lists, only without
    // Allow-Origin.
    if (!origin.empty() && !origin_allowed(origin)) {
      write_error(res, 403, "ORIGIN_NOT_ALLOWED", "This origin may not call the workspace server");
      return;
    }
    apply_cors(req, res);
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers",
                   "Authorization, X-CSRF-Token, Content-Type, Accept, If-Match, Last-Event-ID, Cache-Control");
    // Lets a browser reuse this preflight answer for 600 seconds.
    res.set_header("Access-Control-Max-Age", "600");
  }

  void dispatch(const httplib::Request& req, httplib::Response& res) {
    // Applied first so 404, 405 and error answers carry the CORS headers too.
    apply_cors(req, res);
    auto match = router.match(req.method, req.path);
    if (!match.handler) {
      if (match.path_known) {
        write_error(res, 405, "METHOD_NOT_ALLOWED", req.method + " is not allowed on " + req.path);
      } else {
        write_error(res, 404, "NOT_FOUND", "No such endpoint: " + req.path);
      }
      return;
    }
    // Params move in from the match; the status starts at 200 and raw at false until the handler
    // changes them.
    RequestContext ctx{req, res, services, std::move(match.params), {}, 200, false};
    try {
      authenticate(ctx, match.access);
      Json data = (*match.handler)(ctx);
      if (ctx.raw) return;
      res.status = ctx.status;
      res.set_content(dump({{"success", true}, {"data", data}}), "application/json; charset=utf-8");
    } catch (const ApiError& e) {
      write_error(res, e.status, e.code, e.what());
    } catch (const DatabaseError& e) {
      // Log lines from worker threads are written under one mutex so they do not interleave.
      std::lock_guard lock(log_mutex);
      std::cerr << "error handling " << req.method << " " << req.path << ": " << e.what() << "\n";
      // A database error that is not a storage failure is a plain 500; a full disk gives 507 and
      // any other storage failure gives 503.
      if (!e.storage_failure()) {
        write_error(res, 500, "INTERNAL_ERROR", "The server could not complete this request");
      } else if (e.primary_code() == SQLITE_FULL) {
        write_error(res, 507, "STORAGE_FULL",
                    "The workspace server's disk is full, so nothing was saved. Free some space and try again.");
      } else {
        write_error(res, 503, "STORAGE_UNAVAILABLE",
                    "The workspace server cannot write to its data folder (read-only or unavailable), so nothing "
                    "was saved. Try again once it can.");
      }
    } catch (const std::exception& e) {
      std::lock_guard lock(log_mutex);
      std::cerr << "error handling " << req.method << " " << req.path << ": " << e.what() << "\n";
      write_error(res, 500, "INTERNAL_ERROR", "The server could not complete this request");
    }
  }

  void install() {
    // cpp-httplib sets SO_REUSEPORT here, which lets a second server bind the same port and take
    // half the connections. SO_REUSEADDR alone still rebinds over the connections a stopped server
    // (or the service's socket) leaves in TIME_WAIT, and refuses a port someone listens on.
    http.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    register_auth_routes(router);
    register_session_routes(router);
    register_task_routes(router);
    register_resource_routes(router);
    register_insight_routes(router);
    register_connector_routes(router);
    register_stream_routes(router);
    register_model_routes(router);

    // Each open live stream holds a thread for as long as it is open: the pool keeps that many
    // besides the ones for ordinary requests, so streams never starve them.
    std::size_t threads = kRequestThreads;
    // E.g. a live limit of 16 streams gives 32 + 16 = 48 worker threads.
    if (services.live) threads += static_cast<std::size_t>(services.live->hub().limits().total);
    // Released to a raw pointer because httplib takes ownership of the queue it gets from this
    // factory.
    http.new_task_queue = [threads] { return std::make_unique<httplib::ThreadPool>(threads).release(); };
    // The extra 1 MiB leaves room for multipart boundaries and headers, so a file at the limit
    // passes and one slightly over reaches upload's own 413 check.
    http.set_payload_max_length(services.config.max_upload_bytes + 1024 * 1024);
    http.set_keep_alive_max_count(100);
    // Idle keep-alive connections hold a worker until this passes, also when stopping.
    http.set_keep_alive_timeout(2);
    // Runs before any handler, OPTIONS included, so a connection from another local user is
    // refused before routing or authentication.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      request_started = std::chrono::steady_clock::now();
      if (check_peer(req.remote_addr, req.remote_port, req.local_port) == PeerCheck::OtherUser) {
        write_error(res, 403, "OTHER_USER", "This workspace server serves only the user who started it");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    // The ".*" patterns send every path to dispatch, which routes with the Router rather than with
    // httplib's regexes.
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Patch(".*", handler);
    http.Delete(".*", handler);
    http.Options(".*", [this](const httplib::Request& req, httplib::Response& res) { preflight(req, res); });
    // Refusals produced by the HTTP layer itself (too large, malformed) still use the envelope.
    http.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req,
                                                                       httplib::Response& res) {
      // An answer that already has a body, such as one written by dispatch, is left as it is; only
      // bodiless refusals get the envelope.
      if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
      apply_cors(req, res);
      std::string message = res.status == 413 ? "The upload is larger than the server accepts" : "The request failed";
      write_error(res, res.status, default_code(res.status), message);
      return httplib::Server::HandlerResponse::Handled;
    }));
    // Catches what escapes outside dispatch's own try, e.g. from apply_cors or router.match.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      write_error(res, 500, "INTERNAL_ERROR", "The server could not complete this request");
    });
    if (services.config.log_requests) {
      http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        double ms = 0;
        // Zero means the pre-routing handler did not stamp this request; the stamp is cleared
        // afterwards so the next request on the thread starts fresh.
        if (request_started.time_since_epoch().count() != 0) {
          ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - request_started).count();
        }
        request_started = {};
        // Method, path without its query, status and time only: no tokens, no bodies.
        char line[64];
        // 64 bytes hold the status and the milliseconds with room to spare.
        std::snprintf(line, sizeof line, " %d %.1fms\n", res.status, ms);
        std::lock_guard lock(log_mutex);
        std::cerr << now_iso() << " " << req.method << " " << req.path << line;
      });
    }
  }
};

// install runs once here, so routes and handlers are in place before bind or answer_in_process.
HttpServer::HttpServer(Services services) : impl_(std::make_unique<Impl>(std::move(services))) { impl_->install(); }

// Stopping is also what happens when an HttpServer is destroyed.
HttpServer::~HttpServer() { stop(); }

int HttpServer::bind() {
  const auto& c = impl_->services.config;
  // An inherited socket takes precedence over host and port; its port is read back from the socket
  // itself.
  if (c.inherited_socket >= 0) {
    impl_->http.adopt(c.inherited_socket);
    return socket_port(c.inherited_socket);
  }
  // Port 0 lets the system choose, and the chosen port is returned.
  if (c.port == 0) return impl_->http.bind_to_any_port(c.host);
  return impl_->http.bind_to_port(c.host, c.port) ? c.port : -1;
}

bool HttpServer::serve() {
  // Marked before stop_requested is read: stop sets its flag and then reads this one, so at least
  // one side always sees the other.
  impl_->serve_entered = true;
  // A stop that came first makes serve return true without listening.
  bool ok = impl_->stop_requested ? true : impl_->http.listen_after_bind();
  impl_->serve_returned = true;
  return ok;
}

std::string HttpServer::answer_in_process(std::string_view request) { return impl_->http.answer(request); }

void HttpServer::stop() {
  if (!impl_) return;
  std::lock_guard lock(impl_->stop_mutex);
  // A second call, such as the destructor after an explicit stop, does nothing.
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->stop_requested = true;
  // Open streams end now; the listener waits for their threads when it stops.
  if (impl_->services.live) impl_->services.live->hub().stop();
  if (!impl_->serve_entered) return;  // serve() sees the request and does not start listening
  // serve() is on its way into the listener: wait until it runs (or has already ended), then stop it.
  while (!impl_->http.is_running() && !impl_->serve_returned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // When serve returned without ever running (listen failed), there is nothing to stop.
  if (impl_->http.is_running()) impl_->http.stop();
}

}  // namespace zarnu::server
