/*
 * Picks the web view's data folder through the given environment lookup. ZARNU_DATA_DIR wins
 * whenever non-empty, even relative; XDG_DATA_HOME and HOME count only when they start with '/'.
 */
#include "data_dir.h"

#include <string_view>

namespace zarnu::app {

Result<std::string> data_directory(const Environment& env) {
  auto absolute = [&](const char* name) -> std::string {
    const char* value = env(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
  };
  if (const char* dir = env("ZARNU_DATA_DIR"); dir && dir[0] != '\0') return std::string(dir);
  if (auto dir = absolute("XDG_DATA_HOME"); !dir.empty()) return dir + "/zarnu-desktop";
  // Example: HOME=/home/u without XDG_DATA_HOME gives /home/u/.local/share/zarnu-desktop.
  if (auto dir = absolute("HOME"); !dir.empty()) return dir + "/.local/share/zarnu-desktop";
  return Result<std::string>::failure(
      "no folder for the web view's data: set ZARNU_DATA_DIR, XDG_DATA_HOME or HOME to an absolute path");
}

}  // namespace zarnu::app
