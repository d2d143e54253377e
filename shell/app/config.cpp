/*
 * Builds everything start-up needs before the application exists: the fallback main window, the
 * per-window permission set and the Context that joins configuration, embedded client files and
 * permissions. build_context fills the configuration from the compile-time constants, then checks
 * that the embedded client holds its entry document and that the tray image has bytes.
 * run_on_thread_with_stack runs a callable on a new pthread with a chosen stack size and blocks in
 * pthread_join until it ends.
 */
#include "config.h"

#include <pthread.h>

#include "asset_table.h"

namespace zarnu::app {

platform::WindowDefinition fallback_main_window() {
  return {.label = std::string(main_window_label),
          .content = std::string(entry_document),
          .title = "Zarnu · Drop anything",
          .width = 1100,
          .height = 720,
          .min_width = 320,
          .min_height = 560,
          .file_drop = true};
}

// operator[] creates the window's set on its first grant; granting the same call twice leaves a
// single entry.
void PermissionSet::grant(const std::string& window, const std::string& call) { granted_[window].insert(call); }

// The transparent std::less<> comparators let string_view keys be looked up without building
// strings; a window never granted anything allows nothing.
bool PermissionSet::allows(std::string_view window, std::string_view call) const {
  auto it = granted_.find(window);
  return it != granted_.end() && it->second.contains(call);
}

PermissionSet default_permissions() {
  PermissionSet permissions;
  const std::string main(main_window_label);
  for (const auto& name : native_command_names()) permissions.grant(main, name);
  // Besides the native commands, the main window gets exactly these five window calls.
  for (auto call : {set_title_call, notify_call, set_unread_call, set_locale_call, use_server_call})
    permissions.grant(main, std::string(call));
  return permissions;
}

Result<Context> build_context(assets::FileTable client_files, assets::Blob tray_icon) {
  Context context;
  context.config = {.product_name = std::string(product_name),
                    .version = std::string(version),
                    .identifier = std::string(app_identifier),
                    .entry = std::string(entry_document),
                    .windows = {fallback_main_window()},
                    .tray = {.id = std::string(app_identifier),
                             .icon_png = tray_icon,
                             .menu = {{"show", "Show Zarnu"}, {"hide", "Hide"}, {"quit", "Quit"}},
                             .menu_on_left_click = false},
                    .shortcut = std::string(toggle_shortcut)};
  context.client_files = client_files;
  // The table is searched with a leading slash, so the entry "index.html" must be stored as
  // "/index.html".
  if (!assets::find_file(client_files, "/" + context.config.entry))
    return Result<Context>::failure("the embedded client has no /" + context.config.entry +
                                    "; build the client (npm run build) before the shell");
  // Checked after the entry, so when both are missing only the entry failure is reported.
  if (tray_icon.empty()) return Result<Context>::failure("the tray image is empty");
  context.permissions = default_permissions();
  return context;
}

namespace {
// Thread start routine: arg is the callable passed in, still alive because the caller waits in
// pthread_join.
void* run_work(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

bool run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  // The && short-circuits, so no thread is started when the stack size is refused; the const_cast
  // only fits pthread_create's void* parameter.
  bool created = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                 pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) == 0;
  // The attributes are destroyed in every case; a created thread no longer needs them.
  pthread_attr_destroy(&attr);
  if (created) pthread_join(thread, nullptr);
  return created;
}

}  // namespace zarnu::app
