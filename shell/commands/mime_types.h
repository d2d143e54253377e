#pragma once

#include <string_view>

namespace zarnu::commands {

inline constexpr std::string_view kOctetStream = "application/octet-stream";

// The media type sent with a dropped file, from the extension of its name (the text after
// the last "." when that "." is not the first character), without regard to letter case.
// Unknown or missing extensions give "application/octet-stream".
std::string_view mime_type_for(std::string_view file_name);

}  // namespace zarnu::commands
