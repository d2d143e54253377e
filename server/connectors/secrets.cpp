#include "connectors/secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zarnu::server {
namespace {

using Key = std::array<unsigned char, 32>;

// Closes a file descriptor on every path.
struct FileHandle {
  int fd;
  explicit FileHandle(int f) : fd(f) {}
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
};

std::string failure(const std::string& path, const char* step) {
  return "connector key file " + path + ": " + step + ": " + std::strerror(errno);
}

// Writes a fresh key to a temporary file beside `path` and links it to `path` only once it is
// whole and on disk: a process killed midway leaves no short key file behind, and link()
// never replaces a key file another process made meanwhile (`taken` then). Returns the failure
// text, empty on success.
std::string create_key_file(const std::string& path, Key& key, bool& taken) {
  std::string temp = path + ".new-XXXXXX";
  FileHandle out(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600
  if (out.fd < 0) return failure(path, "create");
  randombytes_buf(key.data(), key.size());
  std::string why;
  if (::write(out.fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()) || ::fsync(out.fd) != 0) {
    why = failure(path, "write");
  } else if (::link(temp.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST)
      taken = true;
    else
      why = failure(path, "create");
  }
  ::unlink(temp.c_str());
  return why;
}

// Reads the key, or creates the file with a fresh one when it does not exist yet. Returns
// the failure text, empty on success.
std::string load_or_create(const std::string& path, Key& key) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    FileHandle in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd >= 0) {
      ssize_t n = ::read(in.fd, key.data(), key.size());
      if (n == 0) {
        // An empty file is a creation cut short (by an earlier version, which wrote the key in
        // place): nothing can have been sealed under it, so a new key takes its place.
        ::unlink(path.c_str());
        continue;
      }
      char extra = 0;
      if (n != static_cast<ssize_t>(key.size()) || ::read(in.fd, &extra, 1) != 0) {
        return "connector key file " + path + " is damaged (it must hold exactly 32 bytes)";
      }
      return {};
    }
    if (errno != ENOENT) return failure(path, "open");
    bool taken = false;
    if (std::string why = create_key_file(path, key, taken); !why.empty()) return why;
    if (!taken) return {};
    // another process created it meanwhile: read that one
  }
  return "connector key file " + path + " could not be read";
}

std::string hex(const unsigned char* data, std::size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, n);
  out.pop_back();
  return out;
}

std::optional<std::vector<unsigned char>> unhex(const std::string& text) {
  std::vector<unsigned char> out(text.size() / 2 + 1);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

}  // namespace

ConnectorSecrets::ConnectorSecrets(const std::string& key_file) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  Key master{};
  if (key_file.empty()) {
    randombytes_buf(master.data(), master.size());
  } else if (std::string why = load_or_create(key_file, master); !why.empty()) {
    reason_ = why;
    return;
  }
  static_assert(crypto_kdf_KEYBYTES == 32 && crypto_auth_hmacsha256_KEYBYTES == 32 && crypto_secretbox_KEYBYTES == 32);
  crypto_kdf_derive_from_key(sign_key_.data(), sign_key_.size(), 1, "zconnsig", master.data());
  crypto_kdf_derive_from_key(seal_key_.data(), seal_key_.size(), 2, "zconnbox", master.data());
  sodium_memzero(master.data(), master.size());
  ready_ = true;
}

std::string ConnectorSecrets::sign(const std::string& message) const {
  if (!ready_) throw std::logic_error("connector secrets are not ready");
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sign_key_.data());
  return hex(mac, sizeof mac);
}

bool ConnectorSecrets::verify(const std::string& message, const std::string& signature) const {
  if (!ready_) return false;
  auto mac = unhex(signature);
  if (!mac || mac->size() != crypto_auth_hmacsha256_BYTES) return false;
  return crypto_auth_hmacsha256_verify(mac->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), sign_key_.data()) == 0;
}

std::string ConnectorSecrets::seal(const std::string& plain) const {
  if (!ready_) throw std::logic_error("connector secrets are not ready");
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, seal_key_.data());
  return hex(box.data(), box.size());
}

std::optional<std::string> ConnectorSecrets::open(const std::string& sealed) const {
  if (!ready_) return std::nullopt;
  auto box = unhex(sealed);
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  std::string plain(box->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 box->data() + crypto_secretbox_NONCEBYTES, box->size() - crypto_secretbox_NONCEBYTES,
                                 box->data(), seal_key_.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace zarnu::server
