#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace zarnu::app {

// A small file read whole. Fails with "cannot read {path}: {error}".
Result<std::string> read_whole_file(const std::string& path);

// Replaces a small file whole: written beside it, then renamed over it, so neither a reader
// nor a crash ever meets half of it. Creates its folder. Fails with
// "cannot write {path}: {error}".
Result<Unit> replace_file(const std::string& path, std::string_view text);

}  // namespace zarnu::app
