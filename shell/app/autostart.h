#pragma once

#include <string>
#include <string_view>

#include "data_dir.h"
#include "registry.h"
#include "result.h"

namespace zarnu::app {

// "Start Zarnu when I log in": an XDG autostart entry that starts the program waiting in the
// tray (--hidden). The entry is the user's own file under $XDG_CONFIG_HOME/autostart.
struct AutostartEntry {
  std::string path;  // the entry file
  std::string exec;  // its Exec value
};

// The entry for this program. `executable` is where the running program is; it is named by
// its bare name when the same program is what PATH finds, so the entry survives a move of
// the installation, and by its full path otherwise (a build folder). Fails for a path that an
// entry cannot hold or when there is no configuration folder.
Result<AutostartEntry> autostart_entry(const Environment& env, const std::string& executable);

// One argument of an Exec value, quoted as desktop entries require when it needs it.
std::string exec_argument(std::string_view argument);
std::string autostart_entry_text(const AutostartEntry& entry);
// Whether an entry's text starts the program: a user may have switched it off in the entry
// itself (Hidden=true, X-GNOME-Autostart-enabled=false).
bool entry_starts_program(std::string_view text);

Result<bool> autostart_enabled(const AutostartEntry& entry);
// Writes the entry whole (beside it, then renamed), or removes it.
Result<bool> set_autostart(const AutostartEntry& entry, bool enabled);

// get_autostart {} and set_autostart {enabled}, both answering {enabled}. Failures read
// "autostart: cannot write {path}: {error}" and the like.
void register_autostart_commands(commands::Registry& registry, Result<AutostartEntry> entry);

}  // namespace zarnu::app
