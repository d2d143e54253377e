#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "registry.h"

namespace zarnu::commands {

inline constexpr std::uint64_t kDefaultReadLimit = 65536;

// The first bytes of a dropped text file: one read of at most `max_bytes` from its start,
// decoded as UTF-8. Fails with "open: …", "read: …" or "utf8: …".
Result<std::string> read_dropped_file(const std::string& path, std::uint64_t max_bytes);

// Empty when `bytes` is valid UTF-8, otherwise the description of the first invalid
// sequence and its position ("invalid utf-8 sequence of 1 bytes from index 3",
// "incomplete utf-8 byte sequence from index 7").
std::string utf8_problem(std::string_view bytes);

}  // namespace zarnu::commands
