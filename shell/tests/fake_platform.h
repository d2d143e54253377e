/*
 * Fakes of the platform window and platform, declared with public state for tests to set before a
 * call and check after. Both write to one Log owned by FakePlatform. Work handed to the platform
 * is stored in vectors until the test runs it.
 */
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace zarnu::testing {

// Every request any fake makes, in order, e.g. "main.show", "register_shortcut Super+Shift+Y".
using Log = std::vector<std::string>;

class FakeWindow : public platform::Window {
 public:
  FakeWindow(platform::WindowDefinition definition, Log& log);

  const std::string& label() const override { return definition.label; }
  Result<Unit> show() override;
  Result<Unit> hide() override;
  Result<Unit> restore() override;
  Result<Unit> center() override;
  Result<Unit> focus() override;
  Result<bool> is_visible() override;
  Result<Unit> request_attention(platform::Attention level) override;
  Result<Unit> set_title(const std::string& title) override;
  Result<bool> is_active() override;
  Result<Unit> send_to_page(const platform::Json& message) override;
  void set_events(platform::WindowEvents handlers) override;
  Result<platform::WindowGeometry> geometry() override;
  Result<Unit> set_geometry(const platform::WindowGeometry& placed) override;
  Result<Unit> set_zoom(double level) override;

  platform::WindowDefinition definition;
  platform::WindowEvents events;
  platform::WindowGeometry placement;
  // This changes only when set_zoom succeeds.
  double zoom = 1.0;
  // Tests set visible and active directly; is_active reports true only when both are set.
  bool visible = false;
  bool active = false;
  // This records only messages whose send_to_page request succeeded.
  std::vector<platform::Json> page_messages;
  bool minimized = false;
  // It starts as the definition's title and changes only on a successful set_title.
  std::string title;
  std::set<std::string> failing;  // request names that fail, e.g. "show", "is_visible"

 private:
  Result<Unit> request(const std::string& name);
  // This points at FakePlatform::log. That member is declared before windows, so it is destroyed
  // after every window.
  Log& log_;
};

// Thrown by exit_now so a test can see the process would have ended.
struct ProcessExit {
  int code;
};

// Failure flags, canned results and stored callbacks are public fields, so a test arranges a case
// by assigning them before the code under test runs.
class FakePlatform : public platform::Platform {
 public:
  platform::Window* find_window(std::string_view label) override;
  Result<platform::Window*> create_window(const platform::WindowDefinition& definition) override;
  Result<platform::ShortcutStatus> register_shortcut(const std::string& accelerator,
                                                     std::function<void(platform::KeyState)> handler) override;
  Result<Unit> create_tray(const platform::TrayDefinition& tray, std::function<void(std::string_view)> on_menu,
                           std::function<void(platform::MouseButton, platform::ButtonState)> on_click) override;
  Result<Unit> start_user_unit(const std::string& unit) override;
  void run_later(std::chrono::milliseconds delay, std::function<void()> task) override;
  void run_in_background(std::function<void()> task) override;
  void post_to_main(std::function<void()> task) override;
  bool request_exit(int code) override;
  [[noreturn]] void exit_now(int code) override;
  Result<int> run(std::function<Result<Unit>()> setup, std::function<void()> activated_again,
                  std::function<void()> ending) override;
  Result<Unit> show_notification(const platform::DesktopNotification& notification,
                                 std::function<void(const std::string& id)> on_activated) override;
  std::vector<platform::Rect> monitor_work_areas() override { return monitors; }
  bool tray_has_host() override { return tray_host; }
  Result<Unit> set_tray_attention(bool attention) override;
  Result<std::vector<std::string>> set_spell_checking(const std::vector<std::string>& languages) override;
  void capture_screen(platform::Window& parent, std::function<void(platform::ScreenCapture)> done) override;

  FakeWindow& add_window(const std::string& label);
  FakeWindow* window(const std::string& label);
  // Runs queued worker tasks, then the tasks they posted to the event loop.
  void run_workers();
  // This runs only the tasks queued before the call.
  void run_main_queue();
  void fire_timers();

  Log log;
  // std::less<> lets find_window look up by string_view without building a string.
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::function<void(platform::KeyState)> shortcut_handler;
  std::function<void(std::string_view)> menu_handler;
  std::function<void(platform::MouseButton, platform::ButtonState)> click_handler;
  platform::TrayDefinition tray;
  std::function<void()> activate_again;
  std::function<void(FakePlatform&)> during_run;  // what happens while the "event loop" runs
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  // This holds tasks from run_in_background, in the order given, until run_workers.
  std::vector<std::function<void()>> background;
  std::vector<std::function<void()>> main_queue;

  std::vector<platform::DesktopNotification> notifications;
  std::function<void(const std::string&)> notification_activated;

  std::vector<platform::Rect> monitors;
  bool tray_host = false;
  // This records the last value set_tray_attention received.
  bool tray_attention = false;
  std::vector<std::string> spell_checking;
  std::vector<std::string> dictionaries{"en_US", "en_GB"};    // what the fake "has installed"
  std::function<void(platform::ScreenCapture)> capture_done;  // a capture waiting for the user

  bool create_window_fails = false;
  bool notifications_fail = false;
  bool shortcut_fails = false;
  bool tray_fails = false;
  bool exit_request_fails = false;
  platform::ShortcutStatus shortcut_status = platform::ShortcutStatus::registered;
  int exit_code_of_run = 0;
  // -1 means no exit was requested; it holds the code only when request_exit succeeded.
  int requested_exit = -1;
  // run sets this before calling setup.
  bool running = false;
};

}  // namespace zarnu::testing
