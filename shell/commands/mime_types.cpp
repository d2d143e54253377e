/*
 * Maps a file name's extension to a media type by binary search over a compiled-in table whose
 * order is verified at compile time.
 */
#include "mime_types.h"

#include <algorithm>
#include <array>
#include <string>

namespace zarnu::commands {

namespace {

struct MimeRow {
  std::string_view extension;
  std::string_view type;
};

constexpr MimeRow kTable[] = {
#include "mime_types_table.inc"
};

constexpr bool sorted_by_extension() {
  for (std::size_t i = 1; i < std::size(kTable); ++i) {
    if (!(kTable[i - 1].extension < kTable[i].extension)) return false;
  }
  return true;
}
// lower_bound in mime_type_for needs strictly ascending extensions; a duplicate or out-of-order
// row stops the build here.
static_assert(sorted_by_extension(), "mime_types_table.inc must be sorted by extension without duplicates");

std::string ascii_lower(std::string_view text) {
  // Folds only A–Z, independent of the C locale, so "JPG" becomes "jpg" and can match the table's
  // lowercase keys.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
  return lower;
}

}  // namespace

std::string_view mime_type_for(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  // A dot at index 0 marks a hidden name such as ".bashrc", which counts as having no extension.
  if (dot == std::string_view::npos || dot == 0) return kOctetStream;
  std::string extension = ascii_lower(file_name.substr(dot + 1));
  auto it = std::lower_bound(std::begin(kTable), std::end(kTable), std::string_view(extension),
                             [](const MimeRow& row, std::string_view key) { return row.extension < key; });
  if (it == std::end(kTable) || it->extension != extension) return kOctetStream;
  return it->type;
}

}  // namespace zarnu::commands
