#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "result.h"

namespace zarnu::app {

// What the main window keeps between starts, in a small file of the app's data folder.
struct WindowState {
  // Where the window stood when not maximised, and whether it was maximised.
  std::optional<platform::WindowGeometry> geometry;
  double zoom = 1.0;
  // The note that closing keeps Zarnu in the tray has been shown.
  bool close_note_shown = false;
  bool operator==(const WindowState&) const = default;
};

inline constexpr std::string_view window_state_file = "window-state.json";

// Reads what it can: a missing, damaged or foreign file gives the defaults, a bad field its
// default alone.
WindowState parse_window_state(std::string_view text);
std::string window_state_text(const WindowState& state);
WindowState read_window_state(const std::string& path);
// Replaces the file whole (written beside it, then renamed), so a crash never leaves half.
Result<Unit> write_window_state(const std::string& path, const WindowState& state);

struct Size {
  int width = 0;
  int height = 0;
};

// Where a window saved at `saved` goes now. It returns to the monitor it overlaps most,
// moved and shrunk to lie wholly in that monitor's work area, yet never below `minimum`.
// When it would show less than a corner on every monitor (the monitor it was on is gone),
// it is centred on the first (primary) monitor instead. Without known monitors it stays as
// saved.
platform::Rect place_window(const platform::Rect& saved, const std::vector<platform::Rect>& monitors, Size minimum);

// Page zoom, in the steps browsers use, from 50 % to 300 %.
inline constexpr double min_zoom = 0.5;
inline constexpr double max_zoom = 3.0;
// The next step up or down from `level` (which need not be a step), or back to 100 %.
double zoomed(double level, platform::WindowKey key);
// A saved level within the limits; anything else is 100 %.
double sane_zoom(double level);

}  // namespace zarnu::app
