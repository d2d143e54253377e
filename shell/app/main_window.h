#pragma once

#include <chrono>
#include <string_view>

#include "config.h"
#include "language.h"
#include "platform.h"
#include "result.h"
#include "window_keeper.h"

namespace zarnu::app {

inline constexpr std::chrono::milliseconds bring_to_front_delay{600};

// What a real start adds to the bare main window.
struct StartUp {
  // Started with --hidden (the log-in autostart): the window waits in the tray, unless no
  // tray host would show the tray entry.
  bool hidden = false;
  // Keeps place, size and zoom and hides the window to the tray on close. Without one the
  // window is centred and closing it ends the program.
  WindowKeeper* keeper = nullptr;
  // The user's language, for the shell's own notes; English without one.
  const Language* language = nullptr;
};

// The setup step, run once when the event loop starts: the main window (created from the
// configuration, else from the fallback values) shown, restored, put where it was (else
// centred) and focused; the delayed bring-to-front; the global shortcut; the tray. Window
// requests that fail are ignored; failing to create the window, the shortcut or the tray is
// fatal.
Result<Unit> set_up(platform::Platform& platform, const AppConfig& config, const StartUp& start = {});

// The close button with a tray host: the window hides instead of closing, and the first time
// a note says that Zarnu keeps running and how to quit. True when the window was kept; false
// (no tray host to bring it back from) lets it close, which ends the program.
bool close_to_tray(platform::Platform& platform, WindowKeeper& keeper, Language language);

// Hides a visible main window, shows and focuses a hidden one (also when visibility
// cannot be asked). Never restores a minimized window.
void toggle_main_window(platform::Platform& platform);

// Shows and focuses the main window, if there is one ("Show Zarnu").
void show_main_window(platform::Platform& platform);

// A second launch (the desktop entry activated again): the running window comes up as the
// user asked for it, so a minimized one is restored too.
void raise_main_window(platform::Platform& platform);

// Runs 600 ms after setup: show, restore, informational attention request, focus.
void bring_to_front(platform::Platform& platform);

void on_shortcut(platform::Platform& platform, platform::KeyState state);
void on_tray_click(platform::Platform& platform, platform::MouseButton button, platform::ButtonState state);
void on_tray_menu(platform::Platform& platform, std::string_view id);

}  // namespace zarnu::app
