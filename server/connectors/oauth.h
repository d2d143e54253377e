#pragma once

#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connectors/providers.h"

namespace zarnu::server {

// The provider side of the OAuth authorization-code flow (RFC 6749 with PKCE, RFC 7636):
// building the authorization address, and the server-to-server calls to the token and
// user-info addresses. Failures come back as values; nothing here throws for a bad answer.

struct TokenSet {
  std::string access_token;
  std::string refresh_token;
  std::string token_type;
  std::string scope;
  std::int64_t expires_at = 0;  // seconds since the epoch; 0 when the provider gave no lifetime

  nlohmann::json to_json() const;
  static std::optional<TokenSet> from_json(const nlohmann::json& j);
};

struct ProviderIdentity {
  std::string email;
  std::string user_id;
};

struct OAuthFailure {
  enum class Kind { Unreachable, Refused, Malformed };
  Kind kind = Kind::Malformed;
  int http_status = 0;  // the provider's status, when it answered
  std::string message;
};

template <class T>
struct OAuthResult {
  std::optional<T> value;
  OAuthFailure failure;
  explicit operator bool() const { return value.has_value(); }
  static OAuthResult fail(OAuthFailure::Kind kind, std::string message, int status = 0) {
    return OAuthResult{std::nullopt, OAuthFailure{kind, status, std::move(message)}};
  }
};

// A fresh PKCE code verifier (43 URL-safe characters) and its S256 challenge.
std::string new_code_verifier();
std::string code_challenge(const std::string& verifier);

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

// The address the user's browser opens: the provider's authorization address with the
// client id, the callback address, the state and the PKCE challenge.
std::string authorization_address(const ConnectorProvider& provider, const std::string& redirect_uri,
                                  const std::string& state, const std::string& challenge);

OAuthResult<TokenSet> exchange_code(const ConnectorProvider& provider, const std::string& code,
                                    const std::string& redirect_uri, const std::string& verifier, std::time_t now);
OAuthResult<TokenSet> refresh_tokens(const ConnectorProvider& provider, const TokenSet& current, std::time_t now);
// Asks the provider's user-info address who the stored authorization belongs to.
OAuthResult<ProviderIdentity> fetch_identity(const ConnectorProvider& provider, const std::string& access_token);

// What the provider answered, read: the token address's answer (JSON, or form-encoded) and the
// user-info address's. `previous` keeps its refresh token when a renewal brings none.
OAuthResult<TokenSet> read_token_answer(int status, const std::string& body, const std::string& content_type,
                                        std::time_t now, const TokenSet* previous = nullptr);
OAuthResult<ProviderIdentity> read_identity_answer(int status, const std::string& body);

}  // namespace zarnu::server
