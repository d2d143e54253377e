/*
 * Tests the main-window logic against a fake platform that records each request it gets as a
 * string in its log, so most tests check the exact order of calls. set_up creates or reuses the
 * window labelled "main", then shows, restores, centers and focuses it, schedules a later
 * bring-to-front, registers the toggle shortcut and creates the tray. The handlers it installs for
 * the shortcut, tray clicks and tray menu end in toggle, show, hide or exit requests. Failing
 * window requests are tolerated, while a failure to create the window, register the shortcut or
 * make the tray ends set_up with that error text.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace zarnu::app {
namespace {

using platform::ButtonState;
using platform::KeyState;
using platform::MouseButton;
using testing::FakePlatform;
using testing::Log;
using testing::ProcessExit;

// Holds only the fallback main window, the toggle shortcut and a three-item menu; the icon bytes
// are static, so the tray's pointer to them stays valid after this function returns.
AppConfig test_config() {
  static const unsigned char icon[] = {1, 2, 3};
  AppConfig config;
  config.windows = {fallback_main_window()};
  config.shortcut = std::string(toggle_shortcut);
  config.tray = {.id = std::string(app_identifier),
                 .icon_png = icon,
                 .menu = {{"show", "Show Zarnu"}, {"hide", "Hide"}, {"quit", "Quit"}}};
  return config;
}

TEST(SetUp, RunsEveryStepInOrder) {
  FakePlatform platform;
  ASSERT_TRUE(set_up(platform, test_config()));
  // The window is shown before it is restored and centered, and the 600 ms timer is scheduled
  // before the shortcut and the tray, so any change in the order of set_up's steps fails here.
  EXPECT_EQ(platform.log, (Log{"create_window main", "main.show", "main.restore", "main.center", "main.focus",
                               "run_later 600ms", "register_shortcut Super+Shift+Y", "create_tray"}));
  auto& definition = platform.window("main")->definition;
  EXPECT_EQ(definition.title, "Zarnu · Drop anything");
  EXPECT_EQ(definition.content, "index.html");
  EXPECT_EQ(std::make_pair(definition.width, definition.height), std::make_pair(1100, 720));
  EXPECT_EQ(std::make_pair(definition.min_width, definition.min_height), std::make_pair(320, 560));
  EXPECT_TRUE(definition.file_drop);
  EXPECT_TRUE(platform.window("main")->visible);
}

// set_up picks the entry labelled "main", not the first entry, and creates no other window; with
// no entries it uses fallback_main_window's definition; when the platform already has a "main"
// window, no create_window is logged, so the log starts at "main.show".
TEST(SetUp, UsesTheConfiguredWindowElseTheFallbackElseAnExistingOne) {
  AppConfig configured = test_config();
  configured.windows = {{.label = "other", .content = "b.html", .title = "Other"},
                        {.label = "main", .content = "a.html", .title = "Mine"}};
  FakePlatform from_config;
  ASSERT_TRUE(set_up(from_config, configured));
  EXPECT_EQ(from_config.window("main")->definition.title, "Mine");
  EXPECT_EQ(from_config.window("other"), nullptr);

  AppConfig bare = test_config();
  bare.windows.clear();
  FakePlatform from_fallback;
  ASSERT_TRUE(set_up(from_fallback, bare));
  EXPECT_EQ(from_fallback.window("main")->definition.title, "Zarnu · Drop anything");
  EXPECT_EQ(from_fallback.window("main")->definition.width, 1100);

  FakePlatform existing;
  existing.add_window("main");
  ASSERT_TRUE(set_up(existing, test_config()));
  EXPECT_EQ(existing.log.front(), "main.show");
}

TEST(SetUp, IgnoresFailingWindowRequests) {
  FakePlatform platform;
  auto& window = platform.add_window("main");
  // Every window request fails, yet all four are still sent in order and set_up goes on to the
  // tray, so these failures are ignored rather than fatal.
  window.failing = {"show", "restore", "center", "focus"};
  ASSERT_TRUE(set_up(platform, test_config()));
  EXPECT_EQ(Log(platform.log.begin(), platform.log.begin() + 4),
            (Log{"main.show", "main.restore", "main.center", "main.focus"}));
  EXPECT_EQ(platform.log.back(), "create_tray");
}

TEST(SetUp, FailsOnWindowShortcutOrTray) {
  struct Case {
    const char* name;
    void (*arrange)(FakePlatform&);
    const char* error;
  };
  // Each case makes one step fail and checks that the platform's message reaches the result
  // unchanged.
  const Case cases[] = {
      {"window", [](FakePlatform& p) { p.create_window_fails = true; }, "no display"},
      {"shortcut", [](FakePlatform& p) { p.shortcut_fails = true; }, "the key is grabbed by another program"},
      {"tray", [](FakePlatform& p) { p.tray_fails = true; }, "no session bus"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    c.arrange(platform);
    auto result = set_up(platform, test_config());
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

// Where the platform reports shortcuts as unavailable, set_up only writes a notice naming the
// shortcut to stderr and still creates the tray.
TEST(SetUp, RunsWithoutAShortcutWhereTheDesktopHasNone) {
  FakePlatform platform;
  platform.shortcut_status = platform::ShortcutStatus::unavailable;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(set_up(platform, test_config()));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Super+Shift+Y is not available"), std::string::npos);
  EXPECT_EQ(platform.log.back(), "create_tray");
}

// The menu keeps the config's order, ids and texts; left clicks are left to on_tray_click instead
// of opening the menu.
TEST(SetUp, TrayHasTheThreeItemsAndNoMenuOnLeftClick) {
  FakePlatform platform;
  ASSERT_TRUE(set_up(platform, test_config()));
  ASSERT_EQ(platform.tray.menu.size(), 3u);
  EXPECT_EQ(platform.tray.menu[0].id, "show");
  EXPECT_EQ(platform.tray.menu[0].text, "Show Zarnu");
  EXPECT_EQ(platform.tray.menu[1].id, "hide");
  EXPECT_EQ(platform.tray.menu[1].text, "Hide");
  EXPECT_EQ(platform.tray.menu[2].id, "quit");
  EXPECT_EQ(platform.tray.menu[2].text, "Quit");
  EXPECT_FALSE(platform.tray.menu_on_left_click);
}

// Firing the timer scheduled by set_up runs the bring-to-front: a failing show does not stop
// restore, the informational attention request and focus, and restore clears minimized.
TEST(BringToFront, ShowsRestoresAsksForAttentionAndFocusesEvenWhenRequestsFail) {
  FakePlatform platform;
  ASSERT_TRUE(set_up(platform, test_config()));
  auto& window = *platform.window("main");
  window.visible = false;
  window.minimized = true;
  window.failing = {"show"};
  platform.log.clear();
  platform.fire_timers();
  EXPECT_EQ(platform.log, (Log{"main.show", "main.restore", "main.attention(informational)", "main.focus"}));
  EXPECT_FALSE(window.minimized);

  // Once the window is gone, the timer callback finds no "main" window and logs nothing, so it
  // looks the window up when it fires.
  FakePlatform gone;
  ASSERT_TRUE(set_up(gone, test_config()));
  gone.windows.clear();
  gone.log.clear();
  gone.fire_timers();
  EXPECT_TRUE(gone.log.empty());
}

// Toggle first asks whether the window is visible; when that query fails it acts as if the window
// were hidden and shows and focuses it.
TEST(Toggle, ActsOnTheWindowState) {
  struct Case {
    const char* name;
    bool visible;
    bool query_fails;
    Log expected;
  };
  const Case cases[] = {
      {"visible", true, false, {"main.is_visible", "main.hide"}},
      {"hidden", false, false, {"main.is_visible", "main.show", "main.focus"}},
      {"query fails", true, true, {"main.is_visible", "main.show", "main.focus"}},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    auto& window = platform.add_window("main");
    window.visible = c.visible;
    window.minimized = true;
    if (c.query_fails) window.failing = {"is_visible"};
    toggle_main_window(platform);
    EXPECT_EQ(platform.log, c.expected) << c.name;
    EXPECT_TRUE(window.minimized) << c.name << ": a toggle never restores";
  }
  // With no main window, toggling sends no request at all.
  FakePlatform empty;
  toggle_main_window(empty);
  EXPECT_TRUE(empty.log.empty());
}

// After set_up the window is visible, so the first press hides it, the release changes nothing,
// and the second press shows it again.
TEST(Shortcut, TogglesOnPressOnly) {
  FakePlatform platform;
  ASSERT_TRUE(set_up(platform, test_config()));
  auto& window = *platform.window("main");
  platform.shortcut_handler(KeyState::pressed);
  EXPECT_FALSE(window.visible);
  platform.shortcut_handler(KeyState::released);
  EXPECT_FALSE(window.visible);
  platform.shortcut_handler(KeyState::pressed);
  EXPECT_TRUE(window.visible);
}

TEST(TrayClick, OnlyALeftButtonReleaseToggles) {
  struct Case {
    MouseButton button;
    ButtonState state;
    bool toggles;
  };
  // The window starts visible, so a toggle shows up as visible becoming false; only the left
  // button coming up counts.
  const Case cases[] = {{MouseButton::left, ButtonState::up, true},
                        {MouseButton::left, ButtonState::down, false},
                        {MouseButton::right, ButtonState::up, false},
                        {MouseButton::middle, ButtonState::up, false}};
  for (const auto& c : cases) {
    FakePlatform platform;
    auto& window = platform.add_window("main");
    window.visible = true;
    on_tray_click(platform, c.button, c.state);
    EXPECT_EQ(window.visible, !c.toggles);
  }
}

TEST(TrayMenu, ShowHideQuitAndUnknownIds) {
  struct Case {
    const char* id;
    bool visible_before;
    Log expected;
  };
  // Ids are matched exactly, so "Quit" and the empty id do nothing; show always shows and focuses
  // even a visible window, hide always hides, neither restores, and quit asks the loop to exit
  // with status 0.
  const Case cases[] = {
      {"show", true, {"main.show", "main.focus"}},
      {"show", false, {"main.show", "main.focus"}},
      {"hide", true, {"main.hide"}},
      {"hide", false, {"main.hide"}},
      {"quit", true, {"request_exit 0"}},
      {"Quit", true, {}},
      {"", true, {}},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    auto& window = platform.add_window("main");
    window.visible = c.visible_before;
    window.minimized = true;
    on_tray_menu(platform, c.id);
    EXPECT_EQ(platform.log, c.expected) << c.id;
    EXPECT_TRUE(window.minimized) << c.id;
  }
}

// When the exit request fails, on_tray_menu calls exit_now; the fake throws ProcessExit from it,
// which the test catches to check the status and that both calls were logged.
TEST(TrayMenu, QuitEndsTheProcessDirectlyWhenTheLoopCannotBeAsked) {
  FakePlatform platform;
  platform.exit_request_fails = true;
  try {
    on_tray_menu(platform, "quit");
    FAIL() << "expected the process to end";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_EQ(platform.log, (Log{"request_exit 0", "exit_now 0"}));
}

// show_main_window and the menu's show and hide look the window up each time and log nothing when
// there is none.
TEST(TrayMenu, ShowAndHideWithoutAWindowDoNothing) {
  FakePlatform platform;
  on_tray_menu(platform, "show");
  on_tray_menu(platform, "hide");
  show_main_window(platform);
  EXPECT_TRUE(platform.log.empty());
}

}  // namespace
}  // namespace zarnu::app
