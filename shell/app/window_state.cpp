/*
 * Reads and writes the kept window state as JSON, fits a saved window rectangle to the current
 * monitors, and steps the page zoom. Parsing takes each field on its own, so a bad field keeps its
 * default while the others are kept. Writing emits every field and replaces the file through
 * replace_file. place_window and the zoom functions only compute from the values given.
 */
#include "window_state.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text_file.h"

namespace zarnu::app {

using platform::Json;
using platform::Rect;

namespace {

// Larger than any desktop; a bigger number is damage, not a window.
constexpr int coordinate_limit = 100000;
// How much of a window must show on a monitor for the user to reach it (a title bar's worth).
constexpr int reachable = 64;

constexpr std::array zoom_steps{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr double zoom_tolerance = 0.001;

std::optional<int> coordinate(const Json& object, const char* key) {
  auto it = object.find(key);
  // Only JSON integers within coordinate_limit either way are taken, so damaged numbers cannot
  // overflow the int.
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  auto value = it->get<std::int64_t>();
  if (value < -coordinate_limit || value > coordinate_limit) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<platform::WindowGeometry> geometry_of(const Json& window) {
  if (!window.is_object()) return std::nullopt;
  auto x = coordinate(window, "x");
  auto y = coordinate(window, "y");
  auto width = coordinate(window, "width");
  auto height = coordinate(window, "height");
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  auto maximized = window.find("maximized");
  // maximized is false unless the file holds a boolean true.
  return platform::WindowGeometry{{*x, *y, *width, *height},
                                  maximized != window.end() && maximized->is_boolean() && maximized->get<bool>()};
}

Rect intersection(const Rect& a, const Rect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that do not meet give zero width or height, never negative ones.
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// `position` moved so that `length` fits in [start, start + room), as far as it can.
int fitted(int position, int length, int start, int room) {
  // With position 1800, length 400, start 0 and room 1920, the result is 1520. When length exceeds
  // room, start wins, so the left or top edge stays visible.
  return std::max(start, std::min(position, start + room - length));
}

}  // namespace

WindowState parse_window_state(std::string_view text) {
  WindowState state;
  // Exceptions are off, so damaged text yields a non-object and all the defaults.
  Json root = Json::parse(text, nullptr, false);
  if (!root.is_object()) return state;
  if (auto window = root.find("window"); window != root.end()) state.geometry = geometry_of(*window);
  if (auto zoom = root.find("zoom"); zoom != root.end() && zoom->is_number())
    state.zoom = sane_zoom(zoom->get<double>());
  if (auto shown = root.find("close_note_shown"); shown != root.end() && shown->is_boolean())
    state.close_note_shown = shown->get<bool>();
  return state;
}

std::string window_state_text(const WindowState& state) {
  Json root = Json::object();
  if (state.geometry) {
    const auto& [bounds, maximized] = *state.geometry;
    root["window"] = {
        {"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}, {"maximized", maximized}};
  }
  root["zoom"] = state.zoom;
  root["close_note_shown"] = state.close_note_shown;
  return root.dump(2) + "\n";
}

WindowState read_window_state(const std::string& path) {
  auto text = read_whole_file(path);
  return text ? parse_window_state(text.value()) : WindowState{};
}

Result<Unit> write_window_state(const std::string& path, const WindowState& state) {
  return replace_file(path, window_state_text(state));
}

Rect place_window(const Rect& saved, const std::vector<Rect>& monitors, Size minimum) {
  Rect placed = saved;
  placed.width = std::max(saved.width, minimum.width);
  placed.height = std::max(saved.height, minimum.height);
  if (monitors.empty()) return placed;

  const Rect* home = nullptr;
  long best = 0;
  for (const auto& monitor : monitors) {
    const Rect shared = intersection(placed, monitor);
    const long area = long(shared.width) * shared.height;
    // A monitor counts only if the overlap is at least 64 pixels each way, or the whole window
    // when it is smaller. Among those, the largest overlap wins, so a window straddling two
    // monitors goes to the one showing more of it.
    if (shared.width >= std::min(reachable, placed.width) && shared.height >= std::min(reachable, placed.height) &&
        area > best) {
      best = area;
      home = &monitor;
    }
  }
  const bool lost = home == nullptr;
  if (lost) home = &monitors.front();
  // The size is clamped to the monitor but never below the minimum. If the minimum is larger than
  // the monitor, the minimum wins and fitted then pins the window to the monitor's top-left.
  placed.width = std::max(minimum.width, std::min(placed.width, home->width));
  placed.height = std::max(minimum.height, std::min(placed.height, home->height));
  if (lost) {
    placed.x = home->x + (home->width - placed.width) / 2;
    placed.y = home->y + (home->height - placed.height) / 2;
  }
  placed.x = fitted(placed.x, placed.width, home->x, home->width);
  placed.y = fitted(placed.y, placed.height, home->y, home->height);
  return placed;
}

double zoomed(double level, platform::WindowKey key) {
  switch (key) {
    case platform::WindowKey::zoom_in:
      for (double step : zoom_steps)
        if (step > level + zoom_tolerance) return step;
      return max_zoom;
    case platform::WindowKey::zoom_out:
      for (auto step = zoom_steps.rbegin(); step != zoom_steps.rend(); ++step)
        if (*step < level - zoom_tolerance) return *step;
      return min_zoom;
    case platform::WindowKey::zoom_reset:
      break;
  }
  return 1.0;
}

double sane_zoom(double level) {
  // A level just past a limit, within the tolerance, is clamped: 3.0005 becomes 3.0. Anything
  // further out or not finite, such as 3.5, falls back to 1.0.
  if (!std::isfinite(level) || level < min_zoom - zoom_tolerance || level > max_zoom + zoom_tolerance) return 1.0;
  return std::clamp(level, min_zoom, max_zoom);
}

}  // namespace zarnu::app
