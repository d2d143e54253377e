#pragma once

#include <string>

namespace zarnu::server {

// Hex text of `bytes` random bytes from the operating system's generator.
std::string random_hex(std::size_t bytes);
// A record id: the prefix, "_" and 128 random bits. Artifact ids double as download
// capabilities, so every id is unguessable, not only theirs.
std::string new_id(const std::string& prefix);
// One-way hash of a bearer or CSRF token; only this is ever stored.
std::string token_hash(const std::string& token);
// Constant-time comparison for secrets.
bool secure_equal(const std::string& a, const std::string& b);

}  // namespace zarnu::server
