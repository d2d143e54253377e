#pragma once

#include <cstddef>
#include <string>

namespace zarnu::server {

// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD, so
// outside text can always be stored and sent on.
std::string valid_utf8(const std::string& text);

// The first `n` characters (not bytes) of UTF-8 text, followed by "…" when something was cut.
std::string excerpt(const std::string& text, std::size_t n);

}  // namespace zarnu::server
