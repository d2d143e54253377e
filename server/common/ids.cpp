/*
 * Draws random bytes and hashes through libsodium and renders both as lower-case hex. The library
 * is initialised once, on first use.
 */
#include "common/ids.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace zarnu::server {
namespace {
struct SodiumInit {
  SodiumInit() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  }
};
// A function-local static is initialised once even with several threads. If sodium_init fails, it
// throws, and the next call tries again.
void ensure_sodium() { static SodiumInit init; }

// sodium_bin2hex writes a closing NUL into the spare byte, which pop_back removes; 16 bytes give
// 32 characters.
std::string to_hex(const unsigned char* data, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, n);
  out.pop_back();
  return out;
}
}  // namespace

std::string random_hex(std::size_t bytes) {
  ensure_sodium();
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  return to_hex(buf.data(), buf.size());
}

// For example, "con" yields "con_" followed by 32 hex digits.
std::string new_id(const std::string& prefix) { return prefix + "_" + random_hex(16); }

// Unkeyed BLAKE2b with a 32-byte output, giving 64 hex characters.
std::string token_hash(const std::string& token) {
  ensure_sodium();
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return to_hex(out, sizeof out);
}

// Only the contents are compared in constant time; a length mismatch returns at once.
bool secure_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zarnu::server
