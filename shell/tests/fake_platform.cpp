/*
 * In-memory fakes of platform::Window and platform::Platform that tests inspect and steer through
 * public fields. Each window request goes through FakeWindow::request, which appends "label.name"
 * to the platform's shared Log and fails when the name is in failing. The window's state changes
 * only after a request succeeds. FakePlatform keeps the callbacks it is given so tests can fire
 * them. Its background, main and timer queues run only when a test calls run_workers,
 * run_main_queue or fire_timers.
 */
#include "fake_platform.h"

#include <algorithm>
#include <utility>

namespace zarnu::testing {

// title reads definition.title, which works because definition is declared before title and so is
// already initialised.
FakeWindow::FakeWindow(platform::WindowDefinition def, Log& log)
    : definition(std::move(def)), title(definition.title), log_(log) {}

// The request is logged before the failure check, so failed requests appear in the Log too.
Result<Unit> FakeWindow::request(const std::string& name) {
  log_.push_back(definition.label + "." + name);
  if (failing.contains(name)) return Result<Unit>::failure(name + " failed");
  return Unit{};
}

Result<Unit> FakeWindow::show() {
  auto r = request("show");
  if (r) visible = true;
  return r;
}

Result<Unit> FakeWindow::hide() {
  auto r = request("hide");
  if (r) visible = false;
  return r;
}

Result<Unit> FakeWindow::restore() {
  auto r = request("restore");
  if (r) minimized = false;
  return r;
}

Result<Unit> FakeWindow::center() { return request("center"); }
Result<Unit> FakeWindow::focus() { return request("focus"); }

Result<bool> FakeWindow::is_visible() {
  auto r = request("is_visible");
  if (!r) return Result<bool>::failure(r.error());
  return visible;
}

Result<Unit> FakeWindow::request_attention(platform::Attention level) {
  return request(level == platform::Attention::informational ? "attention(informational)" : "attention(critical)");
}

Result<Unit> FakeWindow::set_title(const std::string& text) {
  auto r = request("set_title");
  if (r) title = text;
  return r;
}

// A hidden window never counts as active, even with active set.
Result<bool> FakeWindow::is_active() {
  auto r = request("is_active");
  if (!r) return Result<bool>::failure(r.error());
  return visible && active;
}

Result<Unit> FakeWindow::send_to_page(const platform::Json& message) {
  auto r = request("send_to_page");
  if (r) page_messages.push_back(message);
  return r;
}

void FakeWindow::set_events(platform::WindowEvents handlers) { events = std::move(handlers); }

Result<platform::WindowGeometry> FakeWindow::geometry() {
  auto r = request("geometry");
  if (!r) return Result<platform::WindowGeometry>::failure(r.error());
  return placement;
}

// The log line carries the bounds, e.g. "main.set_geometry 10,20 800x600 maximized".
Result<Unit> FakeWindow::set_geometry(const platform::WindowGeometry& placed) {
  const auto& b = placed.bounds;
  auto r = request("set_geometry " + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) +
                   "x" + std::to_string(b.height) + (placed.maximized ? " maximized" : ""));
  if (r) placement = placed;
  return r;
}

Result<Unit> FakeWindow::set_zoom(double level) {
  auto r = request("set_zoom");
  if (r) zoom = level;
  return r;
}

platform::Window* FakePlatform::find_window(std::string_view label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

// The attempt is logged even when it fails. A window with the same label is replaced, destroying
// the old FakeWindow and leaving references to it dangling.
Result<platform::Window*> FakePlatform::create_window(const platform::WindowDefinition& definition) {
  log.push_back("create_window " + definition.label);
  if (create_window_fails) return Result<platform::Window*>::failure("no display");
  auto& slot = windows[definition.label];
  slot = std::make_unique<FakeWindow>(definition, log);
  return static_cast<platform::Window*>(slot.get());
}

Result<platform::ShortcutStatus> FakePlatform::register_shortcut(const std::string& accelerator,
                                                                 std::function<void(platform::KeyState)> handler) {
  log.push_back("register_shortcut " + accelerator);
  if (shortcut_fails) return Result<platform::ShortcutStatus>::failure("the key is grabbed by another program");
  shortcut_handler = std::move(handler);
  return shortcut_status;
}

Result<Unit> FakePlatform::create_tray(const platform::TrayDefinition& definition,
                                       std::function<void(std::string_view)> on_menu,
                                       std::function<void(platform::MouseButton, platform::ButtonState)> on_click) {
  log.push_back("create_tray");
  if (tray_fails) return Result<Unit>::failure("no session bus");
  tray = definition;
  menu_handler = std::move(on_menu);
  click_handler = std::move(on_click);
  return Unit{};
}

// This always fails after logging.
Result<Unit> FakePlatform::start_user_unit(const std::string& unit) {
  log.push_back("start_user_unit " + unit);
  return Result<Unit>::failure("no service manager");
}

// The delay is only logged. fire_timers runs every stored task regardless of delay.
void FakePlatform::run_later(std::chrono::milliseconds delay, std::function<void()> task) {
  log.push_back("run_later " + std::to_string(delay.count()) + "ms");
  timers.emplace_back(delay, std::move(task));
}

void FakePlatform::run_in_background(std::function<void()> task) { background.push_back(std::move(task)); }
void FakePlatform::post_to_main(std::function<void()> task) { main_queue.push_back(std::move(task)); }

bool FakePlatform::request_exit(int code) {
  log.push_back("request_exit " + std::to_string(code));
  if (exit_request_fails) return false;
  requested_exit = code;
  return true;
}

// Throwing ProcessExit lets the [[noreturn]] override end without returning, and lets a test catch
// the code.
void FakePlatform::exit_now(int code) {
  log.push_back("exit_now " + std::to_string(code));
  throw ProcessExit{code};
}

// A failed setup returns its error before activated_again is stored or ending is called. Otherwise
// during_run stands in for the event loop, then ending runs, and exit_code_of_run is returned.
Result<int> FakePlatform::run(std::function<Result<Unit>()> setup, std::function<void()> activated_again,
                              std::function<void()> ending) {
  log.push_back("run");
  running = true;
  auto ready = setup();
  if (!ready) return Result<int>::failure(ready.error());
  activate_again = std::move(activated_again);
  if (during_run) during_run(*this);
  if (ending) ending();
  return exit_code_of_run;
}

Result<Unit> FakePlatform::set_tray_attention(bool attention) {
  log.push_back(std::string("set_tray_attention ") + (attention ? "on" : "off"));
  tray_attention = attention;
  return Unit{};
}

// All requested languages are recorded, but only those in dictionaries are returned, in the
// requested order.
Result<std::vector<std::string>> FakePlatform::set_spell_checking(const std::vector<std::string>& languages) {
  spell_checking = languages;
  std::vector<std::string> found;
  for (const auto& language : languages)
    if (std::find(dictionaries.begin(), dictionaries.end(), language) != dictionaries.end()) found.push_back(language);
  return found;
}

// Only one capture can wait; a second call replaces the stored callback.
void FakePlatform::capture_screen(platform::Window& parent, std::function<void(platform::ScreenCapture)> done) {
  log.push_back("capture_screen " + parent.label());
  capture_done = std::move(done);
}

Result<Unit> FakePlatform::show_notification(const platform::DesktopNotification& notification,
                                             std::function<void(const std::string& id)> on_activated) {
  log.push_back("show_notification " + notification.id);
  if (notifications_fail) return Result<Unit>::failure("no notification server");
  notifications.push_back(notification);
  notification_activated = std::move(on_activated);
  return Unit{};
}

// Unlike create_window, this neither logs nor fails. It still replaces any window with the same
// label.
FakeWindow& FakePlatform::add_window(const std::string& label) {
  platform::WindowDefinition definition;
  definition.label = label;
  auto& slot = windows[label];
  slot = std::make_unique<FakeWindow>(definition, log);
  return *slot;
}

FakeWindow* FakePlatform::window(const std::string& label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

void FakePlatform::run_workers() {
  // The queue is emptied before its tasks run, so tasks they add wait for the next call. A worker
  // that posts a reply leaves it in main_queue until run_main_queue runs.
  for (auto tasks = std::exchange(background, {}); auto& task : tasks) task();
}

void FakePlatform::run_main_queue() {
  for (auto tasks = std::exchange(main_queue, {}); auto& task : tasks) task();
}

void FakePlatform::fire_timers() {
  for (auto tasks = std::exchange(timers, {}); auto& [delay, task] : tasks) task();
}

}  // namespace zarnu::testing
