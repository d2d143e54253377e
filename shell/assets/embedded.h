#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zarnu::assets {

// One file of the client build, stored Brotli-compressed inside the executable.
struct EmbeddedFile {
  std::string_view path;  // request path, always beginning with "/"
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;  // size after decompression
};

// The generated tables are sorted by path, so lookups can bisect.
using FileTable = std::span<const EmbeddedFile>;

// A file embedded as-is (the page-side bridge script, the tray image).
using Blob = std::span<const unsigned char>;

inline std::string_view as_text(Blob blob) { return {reinterpret_cast<const char*>(blob.data()), blob.size()}; }

}  // namespace zarnu::assets
