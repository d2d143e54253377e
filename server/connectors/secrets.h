#pragma once

#include <array>
#include <optional>
#include <string>

namespace zarnu::server {

// The connector service's secret: one 32-byte key, from which it derives the key that signs
// OAuth `state` values and the key that seals stored tokens. It lives in a file of its own
// beside the database (mode 0600, created on first use), never inside the database, so a copy
// of the database alone opens no tokens. A memory-only server keeps a random key in memory.
class ConnectorSecrets {
 public:
  // `key_file` empty: a random key for this process only.
  explicit ConnectorSecrets(const std::string& key_file);

  bool ready() const { return ready_; }
  // Why the key is not available (empty when ready).
  const std::string& reason() const { return reason_; }

  // Hex HMAC-SHA-256 of `message` under the signing key.
  std::string sign(const std::string& message) const;
  // Constant-time check of a hex signature made by sign().
  bool verify(const std::string& message, const std::string& signature) const;

  // Authenticated encryption of `plain` (hex text holding nonce and ciphertext).
  std::string seal(const std::string& plain) const;
  // The plain text of a sealed value; nothing when it was altered or sealed under another key.
  std::optional<std::string> open(const std::string& sealed) const;

 private:
  bool ready_ = false;
  std::string reason_;
  std::array<unsigned char, 32> sign_key_{};
  std::array<unsigned char, 32> seal_key_{};
};

}  // namespace zarnu::server
