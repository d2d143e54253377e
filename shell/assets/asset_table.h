#pragma once

#include <string>
#include <string_view>

#include "embedded.h"
#include "result.h"

namespace zarnu::assets {

// Exact-path lookup; nullptr for a path the client build did not emit.
const EmbeddedFile* find_file(FileTable table, std::string_view path);

// The file's original bytes. Fails when the stored data is damaged.
Result<std::string> decompress(const EmbeddedFile& file);

// The media type answered for a request path, with "; charset=utf-8" for text kinds
// (without it, "·" and Chinese text in scripts turn into mojibake).
std::string content_type_for(std::string_view path);

}  // namespace zarnu::assets
