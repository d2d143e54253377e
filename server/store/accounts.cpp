/*
 * Password accounts and login tokens: passwords are hashed with Argon2id through libsodium, e-mail
 * addresses are trimmed and lower-cased before use, and add_password_user validates and inserts a
 * user inside a store transaction. issue_tokens stores only hashes of freshly generated tokens.
 */
#include "store/accounts.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "common/clock.h"
#include "common/ids.h"

namespace zarnu::server {

std::optional<std::string> hash_password(const std::string& password) {
  random_hex(1);  // makes sure libsodium is initialised
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // crypto_pwhash reports failure when it cannot complete, usually for lack of memory; callers
    // then get nothing instead of an exception.
    return std::nullopt;
  }
  return std::string(out);
}

bool verify_password(const std::string& hash, const std::string& password) {
  // An account stored with an empty password_hash, the users table default, matches no password.
  if (hash.empty()) return false;
  random_hex(1);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string normalize_email(const std::string& email) {
  auto b = email.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = email.find_last_not_of(" \t\r\n");
  std::string out = email.substr(b, e - b + 1);
  // Lower-casing works byte by byte after trimming spaces, tabs and line breaks at both ends;
  // all-whitespace input gives an empty string.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::optional<std::string> add_password_user(Store& store, const std::string& raw_email, const std::string& password) {
  std::string email = normalize_email(raw_email);
  auto at = email.find('@');
  // Checks shape only: at most 254 characters, an '@' neither first nor last, no whitespace
  // inside. at is the first '@', so "a@b@c" passes and the name becomes "a".
  if (email.size() > 254 || at == std::string::npos || at == 0 || at + 1 >= email.size() ||
      email.find_first_of(" \t\r\n") != std::string::npos) {
    return "not an e-mail address: " + raw_email;
  }
  if (password.size() < 8) return std::string("the password needs at least 8 characters");
  // Hashed before the transaction opens, so the slow Argon2id work does not run while the
  // transaction is held.
  auto hash = hash_password(password);
  if (!hash) return std::string("could not hash the password (out of memory?)");
  return store.transaction([&]() -> std::optional<std::string> {
    if (store.user_by_email(email)) return "an account with this e-mail already exists";
    store.insert_user(User{new_id("usr"), email, "", email.substr(0, at), *hash, now_iso()});
    return std::nullopt;
  });
}

IssuedTokens issue_tokens(Store& store, const std::string& user_id) {
  IssuedTokens t{random_hex(32), random_hex(32)};
  store.insert_token(token_hash(t.token), token_hash(t.csrf_token), user_id);
  return t;
}

}  // namespace zarnu::server
