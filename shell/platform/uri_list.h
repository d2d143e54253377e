#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu::platform {

// The absolute local paths named by a text/uri-list (RFC 2483): "file:" URIs only,
// percent-decoded; comments, blank lines and other schemes are skipped. A file URI
// naming another host is skipped too: it is not a path on this machine.
std::vector<std::string> file_paths_from_uri_list(std::string_view uri_list);

// The local path of one file URI by the same rules; nothing for any other address.
std::optional<std::string> local_path_of_file_uri(std::string_view uri);

}  // namespace zarnu::platform
