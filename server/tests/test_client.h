#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "app.h"

namespace zarnu::server::testing {

using Json = nlohmann::json;

// A whole server in this process on a free 127.0.0.1 port, memory-only unless options say otherwise.
class TestServer {
 public:
  explicit TestServer(Options options = memory_options());
  ~TestServer();
  static Options memory_options();
  int port() const { return port_; }
  App& app() { return *app_; }

 private:
  std::unique_ptr<App> app_;
  int port_ = -1;
  std::thread thread_;
};

struct Reply {
  int status = 0;
  Json body;
  std::string raw;
  httplib::Headers headers;
  Json data() const { return body.is_object() ? body.value("data", Json()) : Json(); }
  std::string error() const { return body.value("error", std::string()); }
};

class ApiClient {
 public:
  explicit ApiClient(int port);
  Reply request(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt,
                httplib::Headers extra = {}, bool with_token = true, bool with_csrf = true);
  Reply get(const std::string& path) { return request("GET", path); }
  Reply post(const std::string& path, const Json& body) { return request("POST", path, body); }
  Reply patch(const std::string& path, const Json& body) { return request("PATCH", path, body); }
  Reply put(const std::string& path, const Json& body) { return request("PUT", path, body); }
  Reply del(const std::string& path) { return request("DELETE", path); }
  // Signs in with the developer phone and code; fails the test when that does not work.
  void login_qa();
  Reply login(const Json& credentials);
  // The first chat of the signed-in workspace.
  std::string first_session_id();
  std::string first_project_id();

  std::string token;
  std::string csrf;
  httplib::Client http;
};

// Polls until the condition holds; false when it never did within a generous bound.
bool eventually(const std::function<bool()>& condition);

}  // namespace zarnu::server::testing
