#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schedules/scheduler.h"
#include "store/workspace.h"

namespace zarnu::server {

struct HttpConfig {
  std::string host = "127.0.0.1";
  int port = 8080;
  // A listening socket to serve instead of binding host:port (handed over by a service manager).
  int inherited_socket = -1;
  std::vector<std::string> allowed_origins;
  std::size_t max_upload_bytes = 50u * 1024 * 1024;
  bool log_requests = true;
};

class Connectors;
class Live;
class ModelService;

// What the routes work on.
struct Services {
  Workspace& workspace;
  Scheduler& scheduler;
  HttpConfig config;
  Connectors* connectors = nullptr;
  Live* live = nullptr;  // the live stream; none: the server offers no stream
  ModelService* model = nullptr;
};

class Router;

class HttpServer {
 public:
  HttpServer(Services services);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; returns the port (useful with port 0) or -1.
  int bind();
  // Serves until stop(); returns false when serving failed.
  bool serve();
  void stop();

  // Answers one raw HTTP/1.1 request (request line, headers, body) through the same parsing,
  // routing and handlers a connection gets, without a socket, and returns the raw answer.
  // For fuzzing and tests: the peer check does not apply, the request comes from nowhere.
  std::string answer_in_process(std::string_view request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zarnu::server
