/*
 * Builds the provider catalogue from the five built-in services, each paired with client settings
 * read through the given lookup or, when none is given, the process environment. Each variable
 * name is "ZARNU_CONNECTOR_", the upper-cased id and a suffix.
 */
#include "connectors/providers.h"

#include <cctype>
#include <cstdlib>

namespace zarnu::server {
namespace {

struct BuiltIn {
  const char* id;
  const char* label;
  const char* scope_text;
};

const BuiltIn kBuiltIn[] = {
    {"gmail", "Gmail", "Read mail and draft replies"},
    {"notion", "Notion", "Read pages and databases"},
    {"slack", "Slack", "Read channels and post messages"},
    {"github", "GitHub", "Read repositories, issues and pull requests"},
    {"linear", "Linear", "Read issues and projects"},
};

// An unset variable and an empty one both give an empty string; an empty client id or address
// leaves the provider not configured().
std::string from_environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

}  // namespace

std::vector<ConnectorProvider> connector_providers(const std::function<std::string(const std::string&)>& lookup) {
  auto read = lookup ? lookup : from_environment;
  std::vector<ConnectorProvider> out;
  for (const auto& b : kBuiltIn) {
    std::string prefix = "ZARNU_CONNECTOR_";
    // "github" gives "ZARNU_CONNECTOR_GITHUB", so its client id is read from
    // ZARNU_CONNECTOR_GITHUB_CLIENT_ID.
    for (const char* c = b.id; *c; ++c) prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    ConnectorProvider p;
    p.id = b.id;
    p.label = b.label;
    p.scope_text = b.scope_text;
    p.client_id = read(prefix + "_CLIENT_ID");
    p.client_secret = read(prefix + "_CLIENT_SECRET");
    p.authorize_url = read(prefix + "_AUTHORIZE_URL");
    p.token_url = read(prefix + "_TOKEN_URL");
    p.userinfo_url = read(prefix + "_USERINFO_URL");
    p.scopes = read(prefix + "_SCOPE");
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace zarnu::server
