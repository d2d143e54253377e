#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform.h"
#include "window_state.h"

namespace zarnu::app {

// How soon after a move, a resize or a zoom the state file is written; later changes within
// that time go out with the same write.
inline constexpr std::chrono::milliseconds state_write_delay{500};

// Keeps the main window as the user left it: its place and size, whether it was maximised,
// its zoom, and whether the note about closing to the tray has been shown. Everything runs on
// the event-loop thread.
class WindowKeeper {
 public:
  WindowKeeper(platform::Platform& platform, std::string state_path);
  ~WindowKeeper();
  WindowKeeper(const WindowKeeper&) = delete;
  WindowKeeper& operator=(const WindowKeeper&) = delete;

  // Start-up, before the window is shown: applies the kept zoom and puts the window back where
  // it was, within today's monitors. False when there is no kept place (the caller centres it).
  bool restore(platform::Window& window, const platform::WindowDefinition& definition);

  // The main window moved, was resized, maximised or restored.
  void geometry_changed(platform::Window& window);
  // Ctrl+= / Ctrl+- / Ctrl+0.
  void zoom(platform::Window& window, platform::WindowKey key);
  // True once: the first time closing leaves Zarnu in the tray. Kept from then on.
  bool take_close_note();

  // Writes what is pending now (also when the program ends).
  void flush();

  const WindowState& state() const { return state_; }

 private:
  void changed();
  void read_geometry();

  platform::Platform& platform_;
  std::string path_;
  WindowState state_;
  bool write_pending_ = false;
  bool geometry_moved_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zarnu::app
