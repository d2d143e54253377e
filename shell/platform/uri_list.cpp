/*
 * Extracts local file paths from a text/uri-list. file_paths_from_uri_list splits the text into
 * lines, trims spaces, tabs and a trailing CR, skips blank and '#' lines, and passes the rest to
 * local_path_of_file_uri. That function checks the scheme ignoring case, accepts only an empty or
 * "localhost" authority, cuts off the query and fragment, and percent-decodes what remains. Any
 * URI it rejects is left out without notice, so the result may be empty.
 */
#include "uri_list.h"

#include <cctype>
#include <optional>

namespace zarnu::platform {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two characters after it; a "%4" at the end of the text yields nothing rather
    // than a partial byte.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%20" gives 2*16+0 = 32, a space.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool starts_with_file_scheme(std::string_view uri) {
  static constexpr std::string_view scheme = "file:";
  if (uri.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> local_path_of_file_uri(std::string_view uri) {
  if (!starts_with_file_scheme(uri)) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with("/")) return std::nullopt;
  // The cut happens before decoding, so an encoded "%23" stays in the path as a literal '#'.
  auto end = rest.find_first_of("?#");
  auto path = percent_decode(rest.substr(0, end));
  // A NUL cannot be part of a path and would cut it short on the way to the file system.
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::vector<std::string> file_paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    auto end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    // The last line needs no trailing newline; without one it is taken whole and the loop ends.
    uri_list = end == std::string_view::npos ? std::string_view{} : uri_list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = local_path_of_file_uri(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace zarnu::platform
