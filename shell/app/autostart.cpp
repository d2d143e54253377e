/*
 * Builds, reads, writes and removes the XDG autostart entry that starts the program hidden at
 * log-in. autostart_entry works out the entry's path and Exec line from the environment,
 * autostart_entry_text renders the file, entry_starts_program reads back whether an existing file
 * is switched off, and set_autostart writes or deletes it. register_autostart_commands exposes
 * reading and setting as two registry commands sharing one precomputed entry, whose failure is
 * reported on every call.
 */
#include "autostart.h"

#include <filesystem>
#include <sstream>

#include "config.h"
#include "text_file.h"

namespace zarnu::app {

namespace fs = std::filesystem;
using commands::Json;

namespace {

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // equivalent() fails for a path that does not exist; with an error code it returns false there
  // instead of throwing.
  return fs::equivalent(a, b, error) && !error;
}

// The program as PATH finds it, if it is the running one.
bool found_on_path(const Environment& env, const std::string& executable) {
  const char* path = env("PATH");
  if (!path) return false;
  std::string_view list(path);
  // Walks the colon-separated list: for PATH=/usr/local/bin::bin:/usr/bin it checks /usr/local/bin
  // and /usr/bin and skips the empty and the relative entry.
  while (!list.empty()) {
    const auto end = list.find(':');
    const std::string_view dir = list.substr(0, end);
    // Empty and relative entries are skipped because they would depend on the current folder.
    if (!dir.empty() && dir.front() == '/' && same_file(fs::path(dir) / program_name, executable)) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  // For "  Hidden = true\r" the result is "Hidden = true"; a line of only blanks gives an empty
  // string.
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string exec_argument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string text;
  // Each % is doubled first, so it reaches the program as a literal percent sign rather than a
  // field code.
  for (char c : argument) text += c == '%' ? std::string("%%") : std::string(1, c);
  // A non-empty argument without reserved characters is used bare; an empty one still gets quotes,
  // giving "".
  if (!argument.empty() && argument.find_first_of(reserved) == std::string_view::npos) return text;
  // Quoted: ", `, $ and \ take a backslash; the value's own escaping then doubles each one.
  std::string quoted = "\"";
  for (char c : text) {
    // Two backslashes precede each of these, so $ is written as \\$; a backslash gets three more
    // below and is written as four, and /opt/my app becomes "/opt/my app".
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

Result<AutostartEntry> autostart_entry(const Environment& env, const std::string& executable) {
  std::string config;
  // Only absolute values count: a relative XDG_CONFIG_HOME falls back to HOME/.config, and without
  // an absolute HOME there is no folder.
  if (const char* home = env("XDG_CONFIG_HOME"); home && home[0] == '/')
    config = home;
  else if (const char* user = env("HOME"); user && user[0] == '/')
    config = std::string(user) + "/.config";
  else
    return Result<AutostartEntry>::failure("autostart: no configuration folder (set HOME)");
  for (unsigned char c : executable) {
    // Control characters, newlines among them, are refused because the Exec value must stay on one
    // line of the entry.
    if (c < 0x20 || c == 0x7f)
      return Result<AutostartEntry>::failure("autostart: the program's path cannot be written in an autostart entry");
  }
  const bool on_path = found_on_path(env, executable);
  // Exec is the bare program name when PATH leads to this same file, else the quoted full path,
  // with --hidden appended either way.
  return AutostartEntry{config + "/autostart/" + std::string(app_identifier) + ".desktop",
                        (on_path ? std::string(program_name) : exec_argument(executable)) + " --hidden"};
}

std::string autostart_entry_text(const AutostartEntry& entry) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Zarnu\n"
         "Comment=Starts Zarnu in the tray when you log in\n"
         "Comment[zh_CN]=登录时在托盘中启动 Zarnu\n"
         "Exec=" +
         entry.exec +
         "\n"
         "Icon=" +
         std::string(app_identifier) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool entry_starts_program(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  bool in_entry = false;
  while (std::getline(lines, line)) {
    const std::string clean = trimmed(line);
    // Any group header ends the [Desktop Entry] group, so keys in later groups are ignored.
    if (clean.starts_with("[")) {
      in_entry = clean == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    const auto equals = clean.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(std::string_view(clean).substr(0, equals));
    const std::string value = trimmed(std::string_view(clean).substr(equals + 1));
    // Keys and values are compared exactly, so Hidden=True does not switch the entry off.
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) return false;
  }
  // Text without a switch-off key, empty text included, counts as starting the program.
  return true;
}

Result<bool> autostart_enabled(const AutostartEntry& entry) {
  std::error_code error;
  // A missing file means off; if the existence check itself fails, reading the file below reports
  // the error.
  if (!fs::exists(entry.path, error) && !error) return false;
  auto text = read_whole_file(entry.path);
  if (!text) return Result<bool>::failure("autostart: " + text.error());
  return entry_starts_program(text.value());
}

Result<bool> set_autostart(const AutostartEntry& entry, bool enabled) {
  if (enabled) {
    auto written = replace_file(entry.path, autostart_entry_text(entry));
    if (!written) return Result<bool>::failure("autostart: " + written.error());
    // The result is the state now in effect: true after writing, false after removing.
    return true;
  }
  std::error_code error;
  // remove() with an error code reports no error for a missing file, so turning off an absent
  // entry succeeds.
  fs::remove(entry.path, error);
  if (error) return Result<bool>::failure("autostart: cannot remove " + entry.path + ": " + error.message());
  return false;
}

void register_autostart_commands(commands::Registry& registry, Result<AutostartEntry> entry) {
  auto answer = [](const Result<bool>& enabled) -> Result<Json> {
    if (!enabled) return Result<Json>::failure(enabled.error());
    return Json{{"enabled", enabled.value()}};
  };
  registry.add("get_autostart", [entry, answer](const Json&) -> Result<Json> {
    if (!entry) return Result<Json>::failure(entry.error());
    return answer(autostart_enabled(entry.value()));
  });
  registry.add("set_autostart", [entry, answer](const Json& args) -> Result<Json> {
    // The argument is checked before the entry, so a malformed call is reported as such even when
    // no entry could be built.
    auto enabled = commands::bool_arg(args, "set_autostart", "enabled");
    if (!enabled) return Result<Json>::failure(enabled.error());
    if (!entry) return Result<Json>::failure(entry.error());
    return answer(set_autostart(entry.value(), enabled.value()));
  });
}

}  // namespace zarnu::app
