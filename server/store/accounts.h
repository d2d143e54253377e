#pragma once

#include <optional>
#include <string>

#include "store/store.h"

namespace zarnu::server {

// Argon2id hash in libsodium's self-describing string form.
std::optional<std::string> hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);
// E-mail addresses are compared trimmed and lower-cased.
std::string normalize_email(const std::string& email);

// Creates a password account; the error text says why not (taken, malformed, too short).
std::optional<std::string> add_password_user(Store& store, const std::string& email, const std::string& password);

struct IssuedTokens {
  std::string token;
  std::string csrf_token;
};
// Fresh bearer and CSRF tokens for a user; only their hashes are stored. Earlier tokens stay valid.
IssuedTokens issue_tokens(Store& store, const std::string& user_id);

}  // namespace zarnu::server
