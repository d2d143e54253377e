// Connected tools: the provider catalogue, the user's connections and the OAuth flow. The
// callback is opened by the system browser, which carries no bearer token: the signed,
// single-use `state` is what ties it to the user who started the authorization.
#include <algorithm>

#include "connectors/connectors.h"
#include "http/routes.h"

namespace zarnu::server {
namespace {

Connectors& connectors(RequestContext& ctx) {
  if (!ctx.services.connectors) throw ApiError(503, "CONNECTORS_UNAVAILABLE", "Connectors are not running");
  return *ctx.services.connectors;
}

std::string html_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The address this server was reached at, for the callback address given to the provider.
std::string request_base(const httplib::Request& req) {
  std::string host = req.local_addr.find(':') != std::string::npos ? "[" + req.local_addr + "]" : req.local_addr;
  return "http://" + host + ":" + std::to_string(req.local_port);
}

// A link back to the app only for addresses of the origins this server lets in.
bool may_link_back(const std::string& url, const std::vector<std::string>& origins) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  auto path = url.find('/', url.find("://") + 3);
  std::string origin = path == std::string::npos ? url : url.substr(0, path);
  return std::find(origins.begin(), origins.end(), origin) != origins.end();
}

std::string callback_page(const Connectors::CallbackOutcome& outcome, bool link_back) {
  std::string title = outcome.connected ? "Connected · 已连接" : "Not connected · 未连接";
  std::string zh =
      outcome.connected ? "授权完成，可以关闭此页并回到 Zarnu 继续使用。" : "授权没有完成，请回到 Zarnu 重新连接。";
  std::string page =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Zarnu · " +
      html_escape(title) +
      "</title><style>body{font-family:system-ui,sans-serif;max-width:32rem;margin:4rem auto;padding:0 1rem;"
      "color:#14213d}h1{font-size:1.4rem}p{line-height:1.5}</style></head><body>"
      "<h1 data-testid=\"connector-callback-title\">" +
      html_escape(title) + "</h1><p data-testid=\"connector-callback-message\">" + html_escape(outcome.message) +
      "</p><p lang=\"zh\">" + zh + "</p>";
  if (link_back) page += "<p><a href=\"" + html_escape(outcome.return_url) + "\">Back to Zarnu · 返回 Zarnu</a></p>";
  return page + "</body></html>\n";
}

Json oauth_callback(RequestContext& ctx) {
  auto outcome = connectors(ctx).finish(ctx.param(0), ctx.query("code"), ctx.query("state"), ctx.query("error"));
  bool link_back = outcome.connected && may_link_back(outcome.return_url, ctx.services.config.allowed_origins);
  ctx.raw = true;
  ctx.res.status = outcome.status;
  // The address carried the code: keep it out of caches and of any later page's Referer.
  ctx.res.set_header("Cache-Control", "no-store");
  ctx.res.set_header("Referrer-Policy", "no-referrer");
  ctx.res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  ctx.res.set_content(callback_page(outcome, link_back), "text/html; charset=utf-8");
  return nullptr;
}

}  // namespace

void register_connector_routes(Router& r) {
  r.add("GET", "/connectors/providers", Access::Bearer,
        [](RequestContext& ctx) { return connectors(ctx).catalogue(); });
  r.add("GET", "/connectors/my-connections", Access::Bearer,
        [](RequestContext& ctx) { return connectors(ctx).connections(ctx.user_id); });
  r.add("POST", "/connectors/oauth/start", Access::Bearer, [](RequestContext& ctx) {
    Json body = object_body(ctx);
    return connectors(ctx).start(ctx.user_id, optional_text(body, "provider").value_or(""),
                                 optional_text(body, "returnUrl").value_or(""), request_base(ctx.req));
  });
  r.add("GET", "/connectors/oauth/callback/:id", Access::Public, oauth_callback);
  r.add("POST", "/connectors/:id/test", Access::Bearer,
        [](RequestContext& ctx) { return connectors(ctx).test(ctx.user_id, ctx.param(0)); });
  r.add("DELETE", "/connectors/:id", Access::Bearer,
        [](RequestContext& ctx) { return connectors(ctx).disconnect(ctx.user_id, ctx.param(0)); });
}

}  // namespace zarnu::server
