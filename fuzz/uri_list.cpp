// The text/uri-list of a native drop, as the file manager sends it; and any path sent as a
// file URI comes back unchanged.

#include "uri_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"

namespace {

std::string file_uri_of(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (c == '/' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& path : zarnu::platform::file_paths_from_uri_list(text)) {
    ZARNU_FUZZ_CHECK(!path.empty() && path.front() == '/');
    ZARNU_FUZZ_CHECK(path.find('\0') == std::string::npos);
  }

  std::string path = "/" + std::string(text);
  if (path.find('\0') == std::string::npos) {
    auto paths = zarnu::platform::file_paths_from_uri_list(file_uri_of(path) + "\r\n");
    ZARNU_FUZZ_CHECK(paths.size() == 1 && paths.front() == path);
  }
  return 0;
}
