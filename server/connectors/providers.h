#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zarnu::server {

// One outside service the AI team can be granted access to, with the OAuth client this server
// uses for it. The client settings come from the environment of the server process:
//   ZARNU_CONNECTOR_<ID>_CLIENT_ID, _CLIENT_SECRET, _AUTHORIZE_URL, _TOKEN_URL,
//   _USERINFO_URL (optional: where "test" checks the stored authorization), _SCOPE (optional)
struct ConnectorProvider {
  std::string id;
  std::string label;
  std::string scope_text;  // what the access covers, for people
  std::string client_id;
  std::string client_secret;
  std::string authorize_url;
  std::string token_url;
  std::string userinfo_url;
  std::string scopes;  // the OAuth `scope` parameter

  bool configured() const { return !client_id.empty() && !authorize_url.empty() && !token_url.empty(); }
};

// The built-in providers with their settings read through `lookup` (the process environment
// by default).
std::vector<ConnectorProvider> connector_providers(
    const std::function<std::string(const std::string& name)>& lookup = {});

}  // namespace zarnu::server
