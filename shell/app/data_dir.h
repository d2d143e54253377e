#pragma once

#include <functional>
#include <string>

#include "result.h"

namespace zarnu::app {

using Environment = std::function<const char*(const char* name)>;

// Where the web view keeps its data: $ZARNU_DATA_DIR, else $XDG_DATA_HOME/zarnu-desktop,
// else ~/.local/share/zarnu-desktop. Relative XDG values are ignored, as the XDG
// base directory rules ask; ZARNU_DATA_DIR is taken as given.
Result<std::string> data_directory(const Environment& env);

}  // namespace zarnu::app
