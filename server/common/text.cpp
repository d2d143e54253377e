/*
 * Repairs and shortens UTF-8 text by reading lead bytes directly, without a library.
 */
#include "common/text.h"

namespace zarnu::server {

std::string valid_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // A lead byte of 0xxxxxxx means one byte, 110xxxxx two, 1110xxxx three and 11110xxx four;
    // anything else is invalid. Each following byte must be 10xxxxxx. A bad sequence replaces only
    // its first byte, and scanning resumes at the next byte.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    if (ok) {
      out.append(s, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string excerpt(const std::string& s, std::size_t n) {
  std::size_t count = 0, i = 0;
  while (i < s.size() && count < n) {
    auto c = static_cast<unsigned char>(s[i]);
    // Counts one character per lead byte and trusts the bytes after it. A stray continuation byte
    // is read as a two-byte lead.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  return i < s.size() ? s.substr(0, i) + "…" : s;
}

}  // namespace zarnu::server
