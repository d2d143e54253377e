/*
 * Reads the start of a dropped file and accepts it only as valid UTF-8. read_dropped_file opens
 * the file, sizes one buffer no larger than kLargestRead, and reads once, retrying when a signal
 * interrupts the read. It trims the buffer to the bytes actually read and then asks utf8_problem
 * for the first bad sequence.
 */
#include "read_dropped_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "dropped_file.h"

namespace zarnu::commands {

namespace {

// The file layer hands over at most this much per read, so a larger buffer would only
// cost memory (and a huge `maxBytes` would otherwise fail to allocate).
constexpr std::uint64_t kLargestRead = 2 * 1024 * 1024;

}  // namespace

std::string utf8_problem(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = data[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    // These are the bounds for the second byte only; every later byte must fall in 0x80–0xBF.
    // Leads E0 and F0 raise the low bound to refuse overlong forms, and ED and F4 lower the high
    // bound.
    unsigned char second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;  // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;  // nothing past U+10FFFF
    } else {
      // Leads 0x80–0xC1 and 0xF5–0xFF start no sequence and are reported as a 1-byte problem.
      return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
    }
    for (std::size_t k = 1; k < width; ++k) {
      // A sequence cut off by the end of the input, as in "a\xc3", is reported from its lead byte,
      // here index 1.
      if (i + k >= size) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const unsigned char low = k == 1 ? second_low : 0x80;
      const unsigned char high = k == 1 ? second_high : 0xBF;
      if (data[i + k] < low || data[i + k] > high)
        return "invalid utf-8 sequence of " + std::to_string(k) + " bytes from index " + std::to_string(i);
    }
    i += width;
  }
  return {};
}

Result<std::string> read_dropped_file(const std::string& path, std::uint64_t max_bytes) {
  auto fd = open_for_reading(path);
  if (!fd) return Result<std::string>::failure("open: " + fd.error());
  // The buffer is capped at kLargestRead, so a limit of UINT64_MAX allocates 2 MiB. A limit of 0
  // gives an empty buffer and skips the read.
  std::string bytes(std::size_t(std::min(max_bytes, kLargestRead)), '\0');
  ssize_t got = 0;
  if (!bytes.empty()) {
    do {
      got = ::read(fd.value().get(), bytes.data(), bytes.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Result<std::string>::failure("read: " + system_error_text(errno));
  }
  // got is still 0 when the buffer is empty; a file shorter than the buffer shrinks the text to
  // its own length.
  bytes.resize(std::size_t(got));
  // A limit that falls inside a multi-byte character fails here as an incomplete sequence.
  if (auto problem = utf8_problem(bytes); !problem.empty()) return Result<std::string>::failure("utf8: " + problem);
  return bytes;
}

}  // namespace zarnu::commands
