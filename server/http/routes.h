#pragma once

// Internal to http/: the request context and the route tables.
#include <httplib.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/api_error.h"
#include "http/server.h"

namespace zarnu::server {

enum class Access {
  Public,      // anyone (health, sign-in)
  Bearer,      // a signed-in user; non-GET also needs the CSRF token
  Capability,  // the unguessable id in the path is the permission
};

struct RequestContext {
  const httplib::Request& req;
  httplib::Response& res;
  Services& services;
  std::vector<std::string> params;
  std::string user_id;
  int status = 200;
  bool raw = false;  // the handler wrote the whole response itself

  const std::string& param(std::size_t i) const { return params.at(i); }
  // The JSON body; an empty body is an empty object; anything unparsable is a 400.
  Json body() const;
  std::string query(const char* key) const;
  int query_int(const char* key, int fallback, int lo, int hi) const;
  bool query_flag(const char* key) const;
  Workspace& ws() { return services.workspace; }
  Store& store() { return services.workspace.store(); }
};

using Handler = std::function<Json(RequestContext&)>;

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, Access access, Handler handler);
  struct Match {
    const Handler* handler = nullptr;
    Access access = Access::Public;
    std::vector<std::string> params;
    bool path_known = false;
  };
  Match match(const std::string& method, const std::string& path) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Access access;
    Handler handler;
  };
  std::vector<Route> routes_;
};

void register_auth_routes(Router& r);
void register_session_routes(Router& r);
void register_task_routes(Router& r);
void register_resource_routes(Router& r);
void register_insight_routes(Router& r);
void register_connector_routes(Router& r);
void register_stream_routes(Router& r);
void register_model_routes(Router& r);

}  // namespace zarnu::server

namespace zarnu::server {

inline std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The body must be a JSON object.
inline Json object_body(RequestContext& ctx) {
  Json b = ctx.body();
  if (!b.is_object()) throw bad_request("INVALID_BODY", "The request body must be a JSON object");
  return b;
}

// Optional text member: absent or null gives nothing, anything but a text is a 400.
inline std::optional<std::string> optional_text(const Json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return std::nullopt;
  if (!body[key].is_string()) throw bad_request("INVALID_BODY", std::string(key) + " must be a text");
  return body[key].get<std::string>();
}

inline Json items(const std::vector<Doc>& docs) {
  Json out = Json::array();
  for (const auto& d : docs) out.push_back(public_view(d.body));
  return out;
}

}  // namespace zarnu::server
