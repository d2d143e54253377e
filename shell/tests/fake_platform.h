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

  platform::WindowDefinition definition;
  bool visible = false;
  bool minimized = false;
  std::string title;
  std::set<std::string> failing;  // request names that fail, e.g. "show", "is_visible"

 private:
  Result<Unit> request(const std::string& name);
  Log& log_;
};

// Thrown by exit_now so a test can see the process would have ended.
struct ProcessExit {
  int code;
};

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
  Result<int> run(std::function<Result<Unit>()> setup, std::function<void()> activated_again) override;

  FakeWindow& add_window(const std::string& label);
  FakeWindow* window(const std::string& label);
  // Runs queued worker tasks, then the tasks they posted to the event loop.
  void run_workers();
  void run_main_queue();
  void fire_timers();

  Log log;
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::function<void(platform::KeyState)> shortcut_handler;
  std::function<void(std::string_view)> menu_handler;
  std::function<void(platform::MouseButton, platform::ButtonState)> click_handler;
  platform::TrayDefinition tray;
  std::function<void()> activate_again;
  std::function<void(FakePlatform&)> during_run;  // what happens while the "event loop" runs
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  std::vector<std::function<void()>> background;
  std::vector<std::function<void()>> main_queue;

  bool create_window_fails = false;
  bool shortcut_fails = false;
  bool tray_fails = false;
  bool exit_request_fails = false;
  platform::ShortcutStatus shortcut_status = platform::ShortcutStatus::registered;
  int exit_code_of_run = 0;
  int requested_exit = -1;
  bool running = false;
};

}  // namespace zarnu::testing
