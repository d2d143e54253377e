#include "window_keeper.h"

#include <iostream>

#include "config.h"

namespace zarnu::app {

WindowKeeper::WindowKeeper(platform::Platform& platform, std::string state_path)
    : platform_(platform), path_(std::move(state_path)), state_(read_window_state(path_)) {}

WindowKeeper::~WindowKeeper() { *alive_ = false; }

bool WindowKeeper::restore(platform::Window& window, const platform::WindowDefinition& definition) {
  if (state_.zoom != 1.0) (void)window.set_zoom(state_.zoom);
  if (!state_.geometry) return false;
  platform::WindowGeometry placed = *state_.geometry;
  placed.bounds =
      place_window(placed.bounds, platform_.monitor_work_areas(), {definition.min_width, definition.min_height});
  return window.set_geometry(placed).ok();
}

void WindowKeeper::geometry_changed(platform::Window&) {
  // Read when the write is due rather than now: a maximise reaches the window as a resize and
  // a state change in either order, and only the settled geometry tells them apart.
  geometry_moved_ = true;
  changed();
}

void WindowKeeper::read_geometry() {
  geometry_moved_ = false;
  platform::Window* window = platform_.find_window(main_window_label);
  auto visible = window ? window->is_visible() : Result<bool>::failure("no window");
  if (!visible || !visible.value()) return;
  auto now = window->geometry();
  if (!now) return;
  platform::WindowGeometry kept = state_.geometry.value_or(now.value());
  // A maximised window keeps the place it returns to when it is restored.
  if (!now.value().maximized) kept.bounds = now.value().bounds;
  kept.maximized = now.value().maximized;
  state_.geometry = kept;
}

void WindowKeeper::zoom(platform::Window& window, platform::WindowKey key) {
  const double level = zoomed(state_.zoom, key);
  if (!window.set_zoom(level) || level == state_.zoom) return;
  state_.zoom = level;
  changed();
}

bool WindowKeeper::take_close_note() {
  if (state_.close_note_shown) return false;
  state_.close_note_shown = true;
  changed();
  return true;
}

void WindowKeeper::changed() {
  if (write_pending_) return;
  write_pending_ = true;
  platform_.run_later(state_write_delay, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (auto living = alive.lock(); living && *living) flush();
  });
}

void WindowKeeper::flush() {
  if (!write_pending_) return;
  write_pending_ = false;
  if (geometry_moved_) read_geometry();
  // Losing the window's place is no reason to stop; say why once per write.
  if (auto written = write_window_state(path_, state_); !written)
    std::cerr << program_name << ": cannot keep the window's place: " << written.error() << "\n";
}

}  // namespace zarnu::app
