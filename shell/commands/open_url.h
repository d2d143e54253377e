#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "result.h"

namespace zarnu::commands {

// Hands an address to the system; fails with the handler's own text.
using Opener = std::function<Result<Unit>(const std::string& url)>;

// The system's default handler for the address's scheme, through GIO: no shell is involved
// and the address is passed as one value.
Result<Unit> open_with_default_handler(const std::string& url);

// The address's scheme in lower case (RFC 3986: a letter, then letters, digits, "+", "-"
// or "."; followed by ":"), or empty when it has none.
std::string scheme_of(std::string_view url);

// Opens web and mail addresses only: a page that could open any scheme could start local
// programs (file:, custom handlers). Other schemes fail with a text naming the scheme.
Result<Unit> open_url(const std::string& url, const Opener& opener = open_with_default_handler);

}  // namespace zarnu::commands
