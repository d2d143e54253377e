/*
 * Exercises the saved window state from file to screen: reading and writing the state file,
 * parsing damaged text, placing a saved rectangle on the current monitors, zoom steps, the keeper
 * that records moves and zoom, and close-to-tray with its one-time note. TempFolder gives each
 * test a private folder that is deleted afterwards, and KeeperFixture pairs a fake platform
 * holding one visible "main" window with a state path inside that folder. The keeper tests call
 * geometry_changed, zoom and flush, then read the file back, so writing and restoring are checked
 * together. Other tests inspect the fake's call log, timers and notifications to see what was
 * asked of the platform and in what order.
 */
#include "window_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_platform.h"
#include "main_window.h"
#include "window_keeper.h"

namespace zarnu::app {
namespace {

using platform::Rect;
using platform::WindowGeometry;
using platform::WindowKey;
using testing::FakePlatform;

struct TempFolder {
  TempFolder() {
    // The process id and the object's address go into the name, so folders in parallel test
    // processes, or two alive at once in one process, do not collide.
    path = std::filesystem::temp_directory_path() /
           ("zarnu-shell-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  // remove_all also deletes every file the code under test wrote there.
  ~TempFolder() { std::filesystem::remove_all(path); }
  // Only joins paths and creates nothing, so a name with a subfolder points into a folder that
  // does not exist yet.
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

TEST(WindowStateFile, KeepsWhatItWroteAndReadsWhatItCanOfADamagedFile) {
  TempFolder folder;
  // "state/" does not exist, so this test also expects the write to create missing parent folders.
  const std::string path = folder.file("state/window-state.json");
  // A negative x, as on a monitor left of the primary one, must survive the round trip along with
  // maximized and a non-default zoom.
  const WindowState state{WindowGeometry{{-1200, 40, 900, 600}, true}, 1.25, true};
  ASSERT_TRUE(write_window_state(path, state));
  EXPECT_EQ(read_window_state(path), state);
  // A write must leave no file named like the path plus ".new-" and the process id.
  EXPECT_FALSE(std::filesystem::exists(path + ".new-" + std::to_string(::getpid()))) << "no leftovers";

  // A missing file reads as the default state, not as an error.
  EXPECT_EQ(read_window_state(folder.file("missing.json")), WindowState{});
  // A bad "window" object is dropped on its own while other valid keys are kept: width 0 or a
  // string y costs only the geometry. A bad maximized reads as false, zoom 40 falls back to 1.0,
  // 0.4995 comes back as 0.5, and a string "true" is not taken as true.
  const std::pair<const char*, WindowState> damaged[] = {
      {"{not json", {}},
      {"[1,2]", {}},
      {R"({"window":{"x":1,"y":2,"width":0,"height":5},"zoom":1.5})", {std::nullopt, 1.5, false}},
      {R"({"window":{"x":1,"y":"2","width":3,"height":5},"close_note_shown":true})", {std::nullopt, 1.0, true}},
      {R"({"window":{"x":1,"y":2,"width":3,"height":9999999}})", {}},
      {R"({"window":{"x":1,"y":2,"width":300,"height":500,"maximized":"yes"},"zoom":40})",
       {WindowGeometry{{1, 2, 300, 500}, false}, 1.0, false}},
      {R"({"zoom":0.4995,"close_note_shown":"true"})", {std::nullopt, 0.5, false}},
  };
  for (const auto& [text, expected] : damaged) EXPECT_EQ(parse_window_state(text), expected) << text;
}

TEST(PlaceWindow, ReturnsToItsMonitorWithinTodaysWorkAreas) {
  // Work areas, not full screens: the left monitor's usable height is 1050.
  const Rect left{0, 0, 1920, 1050};  // a panel takes the bottom 30 px
  const Rect right{1920, 0, 1280, 1024};
  const Size minimum{320, 560};
  struct Case {
    const char* what;
    Rect saved;
    std::vector<Rect> monitors;
    Rect placed;
  };
  // Traced numbers. "Pulled inside" moves the right and bottom edges onto the left work area:
  // 1920-1100=820 and 1050-720=330. "Centred" uses (1920-1000)/2=460 and (1050-700)/2=175. An
  // oversized window takes the right monitor's origin and size.
  const Case cases[] = {
      {"as it was", {100, 80, 1100, 720}, {left, right}, {100, 80, 1100, 720}},
      {"on the second monitor", {2000, 100, 1000, 700}, {left, right}, {2000, 100, 1000, 700}},
      {"pulled inside the monitor it mostly covers", {1200, 900, 1100, 720}, {left, right}, {820, 330, 1100, 720}},
      {"its monitor is gone: centred on the first", {2000, 100, 1000, 700}, {left}, {460, 175, 1000, 700}},
      {"only a sliver showed: centred", {1900, 1040, 800, 600}, {left}, {560, 225, 800, 600}},
      {"larger than its monitor: shrunk to it", {1920, 0, 2560, 1440}, {left, right}, {1920, 0, 1280, 1024}},
      {"never below the minimum", {10, 10, 100, 100}, {left}, {10, 10, 320, 560}},
      {"a monitor below the minimum: the minimum wins", {0, 0, 800, 600}, {{0, 0, 300, 500}}, {0, 0, 320, 560}},
      {"no monitors known: as saved", {5000, 5000, 1100, 720}, {}, {5000, 5000, 1100, 720}},
  };
  for (const auto& c : cases) EXPECT_EQ(place_window(c.saved, c.monitors, minimum), c.placed) << c.what;
}

TEST(Zoom, StepsLikeABrowserBetweenHalfAndThreeTimes) {
  // A value between steps moves to the nearest step in the pressed direction: 1.3 goes up to 1.5
  // or down to 1.25.
  const std::tuple<double, WindowKey, double> cases[] = {
      {1.0, WindowKey::zoom_in, 1.1},    {1.1, WindowKey::zoom_in, 1.25}, {2.5, WindowKey::zoom_in, 3.0},
      {3.0, WindowKey::zoom_in, 3.0},    {1.0, WindowKey::zoom_out, 0.9}, {0.67, WindowKey::zoom_out, 0.5},
      {0.5, WindowKey::zoom_out, 0.5},   {1.3, WindowKey::zoom_in, 1.5},  {1.3, WindowKey::zoom_out, 1.25},
      {2.5, WindowKey::zoom_reset, 1.0},
  };
  for (auto [from, key, to] : cases) EXPECT_DOUBLE_EQ(zoomed(from, key), to) << from;
  // NaN and values below one half fall back to 1.0, while an in-range value is kept as it is.
  EXPECT_EQ(sane_zoom(std::nan("")), 1.0);
  EXPECT_EQ(sane_zoom(0.1), 1.0);
  EXPECT_EQ(sane_zoom(1.75), 1.75);
}

// Members are built in order, so platform exists before window takes a reference into it, and
// folder is destroyed first.
struct KeeperFixture {
  // The window starts visible because changes of a hidden window are not recorded (see the second
  // keeper test).
  KeeperFixture() { window.visible = true; }
  std::string path() const { return folder.file(std::string(window_state_file)); }
  FakePlatform platform;
  testing::FakeWindow& window = platform.add_window("main");
  TempFolder folder;
};

TEST(WindowKeeper, WritesMovesAndZoomOnceSettledAndPutsThemBackOnTheNextStart) {
  KeeperFixture f;
  f.platform.monitors = {{0, 0, 1280, 1024}};
  {
    // The inner scope ends the keeper before the file is read.
    WindowKeeper keeper(f.platform, f.path());
    EXPECT_FALSE(keeper.restore(f.window, fallback_main_window())) << "a first start is centred";
    f.window.placement = {{50, 60, 900, 600}, false};
    keeper.geometry_changed(f.window);
    keeper.geometry_changed(f.window);
    keeper.zoom(f.window, WindowKey::zoom_in);
    keeper.zoom(f.window, WindowKey::zoom_in);
    EXPECT_EQ(f.window.zoom, 1.25);
    // Two moves and two zoom steps (1.0 to 1.1 to 1.25) share one pending timer, and nothing is on
    // disk until it fires.
    EXPECT_EQ(f.platform.timers.size(), 1u) << "one write for a burst of changes";
    EXPECT_FALSE(std::filesystem::exists(f.path()));
    f.platform.fire_timers();
    f.window.placement = {{0, 0, 1280, 1024}, true};  // later maximised
    keeper.geometry_changed(f.window);
    // flush writes the change that is still waiting for its timer.
    keeper.flush();  // the program ends before that write was due
  }
  // The maximised window keeps the place it is restored to.
  EXPECT_EQ(read_window_state(f.path()), (WindowState{WindowGeometry{{50, 60, 900, 600}, true}, 1.25, false}));

  // A second fake platform plays the next program start and reads the same file.
  FakePlatform next;
  next.monitors = {{0, 0, 1280, 1024}};
  auto& window = next.add_window("main");
  WindowKeeper keeper(next, f.path());
  EXPECT_TRUE(keeper.restore(window, fallback_main_window()));
  // Zoom is applied before the geometry.
  EXPECT_EQ(next.log, (testing::Log{"main.set_zoom", "main.set_geometry 50,60 900x600 maximized"}));
  EXPECT_EQ(window.zoom, 1.25);
}

TEST(WindowKeeper, AHiddenWindowOrAFailedQuestionKeepsTheLastPlace) {
  KeeperFixture f;
  WindowKeeper keeper(f.platform, f.path());
  f.window.placement = {{10, 20, 800, 600}, false};
  keeper.geometry_changed(f.window);
  keeper.flush();
  f.window.visible = false;
  // Neither this placement nor the failed query below may replace the last good one.
  f.window.placement = {{0, 0, 1, 1}, false};
  keeper.geometry_changed(f.window);
  keeper.flush();
  f.window.visible = true;
  // Makes the fake window's geometry query fail.
  f.window.failing = {"geometry"};
  keeper.geometry_changed(f.window);
  keeper.flush();
  EXPECT_EQ(read_window_state(f.path()).geometry, (WindowGeometry{{10, 20, 800, 600}, false}));
}

TEST(CloseToTray, HidesWithANoteOnceWhenATrayHostCanBringItBack) {
  KeeperFixture f;
  f.platform.tray_host = true;
  WindowKeeper keeper(f.platform, f.path());
  ASSERT_TRUE(set_up(f.platform, {}, {.hidden = false, .keeper = &keeper, .language = nullptr}));
  auto& events = f.window.events;
  ASSERT_TRUE(events.close_requested);

  // true means the close was handled by hiding the window instead of ending the program.
  EXPECT_TRUE(events.close_requested());
  EXPECT_FALSE(f.window.visible);
  ASSERT_EQ(f.platform.notifications.size(), 1u);
  EXPECT_EQ(f.platform.notifications[0].title, "Zarnu is still running");
  EXPECT_NE(f.platform.notifications[0].body.find("“Quit”"), std::string::npos);
  // Activating the note with this id shows the window again.
  f.platform.notification_activated("zarnu:close-to-tray");
  EXPECT_TRUE(f.window.visible) << "the note brings the window back";

  EXPECT_TRUE(events.close_requested());
  EXPECT_EQ(f.platform.notifications.size(), 1u) << "said once";
  keeper.flush();
  // The flag is saved so that later starts do not show the note again.
  EXPECT_TRUE(read_window_state(f.path()).close_note_shown) << "and once for good";

  f.platform.tray_host = false;
  f.window.visible = true;
  EXPECT_FALSE(events.close_requested()) << "without a tray host closing ends the program";
  EXPECT_TRUE(f.window.visible);
}

TEST(CloseToTray, TheNoteSpeaksTheUsersLanguage) {
  KeeperFixture f;
  f.platform.tray_host = true;
  WindowKeeper keeper(f.platform, f.path());
  ASSERT_TRUE(close_to_tray(f.platform, keeper, Language::chinese));
  ASSERT_EQ(f.platform.notifications.size(), 1u);
  EXPECT_EQ(f.platform.notifications[0].title, "Zarnu 仍在运行");
}

// Without a tray host, a hidden start still shows the window, which is the only way back to it.
TEST(SetUp, AHiddenStartStaysInTheTrayOnlyWhenATrayHostShowsIt) {
  for (bool host : {true, false}) {
    KeeperFixture f;
    f.window.visible = false;
    f.platform.tray_host = host;
    WindowKeeper keeper(f.platform, f.path());
    ASSERT_TRUE(set_up(f.platform, {}, {.hidden = true, .keeper = &keeper, .language = nullptr}));
    EXPECT_EQ(f.window.visible, !host);
    EXPECT_EQ(f.platform.timers.empty(), host) << "no bring-to-front for a window that stays hidden";
  }
}

TEST(SetUp, ThePlaceKeptReplacesCentringAndFocusClearsTheTraysAttention) {
  KeeperFixture f;
  f.platform.monitors = {{0, 0, 1280, 1024}};
  ASSERT_TRUE(write_window_state(f.path(), {WindowGeometry{{40, 30, 1000, 700}, false}, 1.0, false}));
  WindowKeeper keeper(f.platform, f.path());
  f.platform.log.clear();
  ASSERT_TRUE(set_up(f.platform, {}, {.hidden = false, .keeper = &keeper, .language = nullptr}));
  // Saved geometry is applied before show, restore and focus, in that order.
  EXPECT_EQ(std::vector(f.platform.log.begin(), f.platform.log.begin() + 4),
            (testing::Log{"main.set_geometry 40,30 1000x700", "main.show", "main.restore", "main.focus"}));

  f.platform.tray_attention = true;
  // Focusing the window clears the tray's attention state, and a zoom key goes through the keeper:
  // 1.0 becomes 0.9.
  f.window.events.focused();
  EXPECT_FALSE(f.platform.tray_attention);
  f.window.events.key(WindowKey::zoom_out);
  EXPECT_EQ(f.window.zoom, 0.9);
}

}  // namespace
}  // namespace zarnu::app
