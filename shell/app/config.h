#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "embedded.h"
#include "platform.h"
#include "result.h"

namespace zarnu::app {

inline constexpr std::string_view program_name = "zarnu-desktop";
inline constexpr std::string_view product_name = "Zarnu";
inline constexpr std::string_view version = "0.2.1";
// The service's web domain "zarnu.example", reversed, then "desktop".
inline constexpr std::string_view app_identifier = "example.zarnu.desktop";
inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view entry_document = "index.html";
inline constexpr std::string_view toggle_shortcut = "Super+Shift+Y";
inline constexpr std::string_view dev_server_url = "http://localhost:1420";
// The hosted service's API (build configuration) and the local server the client falls back to.
#ifndef ZARNU_HOSTED_API_URL
#define ZARNU_HOSTED_API_URL ""
#endif
inline constexpr std::string_view hosted_api_url = ZARNU_HOSTED_API_URL;
inline constexpr std::string_view local_server_url = "http://127.0.0.1:8080";
// What the page may call (window.__ZARNU__.invoke(name, args), or the bridge's helpers) beyond
// the original five commands. Failures are one text led by a lower-case step name.
//   upload_drop {args: {..., ids?: [id per path]}}   with ids, each file reports and ends on its
//       own: messages {kind: "upload", id, state: "sending"|"uploaded"|"failed"|"cancelled",
//       sent, total[, result]} (onUpload), results {id, status, ...UploadResult[, error]}
//       (commands/upload_drop.h). Without ids: the original results and failures.
//   cancel_upload {id} -> null                      the file's result then says "cancelled"
//   capture_screenshot {} -> {local_path, name, mime, size}; "screenshot: cancelled",
//       "screenshot: no screenshot service is available on this desktop", ... (screenshot.h)
//   get_autostart {} / set_autostart {enabled} -> {enabled}             (autostart.h)
//   window:notify {id, title, body?} -> {shown}; one desktop notification per id; activation
//       is told as {kind: "notification", id, action: "activated"} (onNotification)
//   window:set_unread {unread} -> {attention}   the tray entry's attention (setUnread)
//   window:set_locale {locale} -> {spellChecking: [dictionaries]}   (setLocale)
//   window:use_server {url}    the page's policy lets the chosen server in (then the page reloads)

// The page's call for the shell's own "set title" window facility.
inline constexpr std::string_view set_title_call = "window:set_title";
// The page's call for a desktop notification (shown while the window is hidden or unfocused).
inline constexpr std::string_view notify_call = "window:notify";
// The page's call that sets or clears the tray entry's attention state (something unread).
inline constexpr std::string_view set_unread_call = "window:set_unread";
// The page's call that tells the shell the user's language (spelling, the shell's own notes).
inline constexpr std::string_view set_locale_call = "window:set_locale";
// The page's call naming the workspace server the user chose, so its policy lets it connect.
inline constexpr std::string_view use_server_call = "window:use_server";
inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
// The systemd user unit through which an installed zarnu-server listens.
inline constexpr std::string_view local_server_unit = "zarnu-server.socket";

// The native commands a page may call (the registry may know more).
inline const std::vector<std::string>& native_command_names() {
  static const std::vector<std::string> names{"upload_drop",   "cancel_upload", "read_dropped_file",
                                              "open_url",      "ping_backend",  "capture_screenshot",
                                              "get_autostart", "set_autostart"};
  return names;
}

// The main window as it is used when the configuration defines none.
platform::WindowDefinition fallback_main_window();

// Which page calls each window may make, by window label.
class PermissionSet {
 public:
  void grant(const std::string& window, const std::string& call);
  bool allows(std::string_view window, std::string_view call) const;

 private:
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> granted_;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string entry;
  std::vector<platform::WindowDefinition> windows;
  platform::TrayDefinition tray;
  std::string shortcut;
};

// The main window may call the native commands and its own facilities (title, desktop
// notifications, the tray's attention state, the language); nothing else.
PermissionSet default_permissions();

// Everything start-up needs, built once before the application exists.
struct Context {
  AppConfig config;
  assets::FileTable client_files;
  PermissionSet permissions;
};

// Fails when the embedded client lacks its entry document.
Result<Context> build_context(assets::FileTable client_files, assets::Blob tray_icon);

// Runs `work` on a new thread whose stack is `stack_size` bytes and waits for it.
// False when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work);

}  // namespace zarnu::app
