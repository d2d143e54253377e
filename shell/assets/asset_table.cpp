/*
 * Serves the client build embedded in the executable. find_file bisects a path-sorted table for an
 * exact match. decompress restores that entry's Brotli bytes into a string of the recorded size.
 * content_type_for picks a media type from the request path's extension. The three functions share
 * no state.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace zarnu::assets {

const EmbeddedFile* find_file(FileTable table, std::string_view path) {
  // lower_bound needs the table sorted in the same bytewise path order the lambda uses; on an
  // empty table, or for a path past the last entry, it returns end, which the next line turns into
  // nullptr.
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedFile& file, std::string_view p) { return file.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

Result<std::string> decompress(const EmbeddedFile& file) {
  // The buffer is sized from the recorded size, so output that would not fit makes the decoder
  // report something other than success, and output that stops short leaves `size` below
  // `file.size`; both become the damaged-file failure.
  std::string out(file.size, '\0');
  std::size_t size = out.size();
  auto status = BrotliDecoderDecompress(file.compressed_size, file.compressed, &size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != file.size)
    return Result<std::string>::failure("embedded file " + std::string(file.path) + " is damaged");
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"webmanifest", "application/manifest+json; charset=utf-8"},
      {"svg", "image/svg+xml; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"mp4", "video/mp4"},
  }};
  // Only the last path component is searched for a dot, so "/v1.2/readme" has no extension and
  // gets application/octet-stream; "/app.JS" is lowercased to "js" and found by a linear scan of
  // the 26 rows.
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [ext, type] : types)
      if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace zarnu::assets
