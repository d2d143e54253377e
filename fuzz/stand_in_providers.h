#pragma once

#include <vector>

#include "connectors/providers.h"

namespace zarnu::fuzz {

// One provider with an OAuth client (its token and user-info addresses are not ones the server
// will call, so a code exchange fails at once, without a socket) and one without.
inline std::vector<server::ConnectorProvider> stand_in_providers() {
  server::ConnectorProvider github{.id = "github",
                                   .label = "GitHub",
                                   .scope_text = "repositories",
                                   .client_id = "fuzz-client",
                                   .client_secret = "fuzz-secret",
                                   .authorize_url = "https://provider.invalid/authorize",
                                   .token_url = "unreachable:token",
                                   .userinfo_url = "unreachable:user",
                                   .scopes = "repo"};
  server::ConnectorProvider notion{.id = "notion", .label = "Notion", .scope_text = "pages"};
  return {github, notion};
}

}  // namespace zarnu::fuzz
