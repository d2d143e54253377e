/*
 * Creates and drives the main window. set_up runs once at loop start: it reuses or creates the
 * window, routes its events to the keeper and tray, shows it unless a hidden start has a tray
 * host, and registers the global shortcut and the tray. Shortcut, tray clicks and tray menu all
 * lead to the show, hide, toggle and quit helpers, which look the window up by label each time and
 * do nothing once it is gone. Each window request's failure is dropped through ignore.
 */
#include "main_window.h"

#include <iostream>

namespace zarnu::app {

using platform::Platform;
using platform::Window;

namespace {

Window* main_window(Platform& platform) { return platform.find_window(main_window_label); }

// Window requests may fail (a window being destroyed, a desktop that refuses focus);
// none of those failures changes what the user asked for, so each is dropped.
void ignore(const Result<Unit>&) {}

// What the window reports, routed to the keeper and the tray.
void watch_main_window(Platform& platform, Window& window, const StartUp& start) {
  // Only called with a non-null keeper; a null language pointer means English at close time.
  WindowKeeper& keeper = *start.keeper;
  const Language* language = start.language;
  window.set_events({
      // The user is looking: whatever the tray pointed at is seen.
      .focused = [&platform] { ignore(platform.set_tray_attention(false)); },
      .close_requested =
          [&platform, &keeper, language] {
            // The language is read when the close happens, so a locale set by the page after setup
            // changes the note.
            return close_to_tray(platform, keeper, language ? *language : Language::english);
          },
      .geometry_changed = [&keeper, &window] { keeper.geometry_changed(window); },
      .key = [&keeper, &window](platform::WindowKey key) { keeper.zoom(window, key); },
  });
}

}  // namespace

Result<Unit> set_up(Platform& platform, const AppConfig& config, const StartUp& start) {
  Window* window = main_window(platform);
  platform::WindowDefinition definition = fallback_main_window();
  // The last definition labelled as the main window wins; with none, the fallback stays.
  for (const auto& candidate : config.windows)
    if (candidate.label == main_window_label) definition = candidate;
  // A window the platform already made is reused; it is created only when absent.
  if (!window) {
    auto created = platform.create_window(definition);
    if (!created) return Result<Unit>::failure(created.error());
    window = created.value();
  }
  // Without a keeper no events are set, so close, focus, geometry and keys go unwatched.
  if (start.keeper) watch_main_window(platform, *window, start);

  // Placed before it is shown, so a window manager maps it where it belongs.
  const bool placed = start.keeper && start.keeper->restore(*window, definition);
  // A hidden start still shows the window when no tray host exists, since the user would otherwise
  // have nothing to reach it from.
  if (!start.hidden || !platform.tray_has_host()) {
    ignore(window->show());
    ignore(window->restore());
    // Centred only when the keeper did not put it back where it was.
    if (!placed) ignore(window->center());
    ignore(window->focus());
    // The delayed bring-to-front repeats show, restore and focus after bring_to_front_delay.
    platform.run_later(bring_to_front_delay, [&platform] { bring_to_front(platform); });
  }

  auto shortcut = platform.register_shortcut(config.shortcut,
                                             [&platform](platform::KeyState state) { on_shortcut(platform, state); });
  if (!shortcut) return Result<Unit>::failure(shortcut.error());
  // An unavailable shortcut only prints a note; only a failed registration stops setup.
  if (shortcut.value() == platform::ShortcutStatus::unavailable)
    std::cerr << program_name << ": global shortcut " << config.shortcut
              << " is not available on this desktop (no X11); running without it\n";

  auto tray = platform.create_tray(
      config.tray, [&platform](std::string_view id) { on_tray_menu(platform, id); },
      [&platform](platform::MouseButton button, platform::ButtonState state) {
        on_tray_click(platform, button, state);
      });
  if (!tray) return Result<Unit>::failure(tray.error());
  return Unit{};
}

bool close_to_tray(Platform& platform, WindowKeeper& keeper, Language language) {
  // False lets the close go ahead, ending the program.
  if (!platform.tray_has_host()) return false;
  Window* window = main_window(platform);
  // A failed hide also lets the window close rather than leaving it half-hidden.
  if (!window || !window->hide()) return false;
  // Activating the note shows the main window again.
  if (keeper.take_close_note()) {
    const NoteText note = close_to_tray_note(language);
    // Without a notification server the note goes unsaid; closing still works as it says.
    ignore(platform.show_notification({.id = "zarnu:close-to-tray", .title = note.title, .body = note.body},
                                      [&platform](const std::string&) { show_main_window(platform); }));
  }
  return true;
}

void toggle_main_window(Platform& platform) {
  Window* window = main_window(platform);
  if (!window) return;
  // When visibility cannot be asked, visible is a failure and the window is shown rather than
  // hidden.
  auto visible = window->is_visible();
  if (visible && visible.value()) {
    ignore(window->hide());
    return;
  }
  ignore(window->show());
  ignore(window->focus());
}

void show_main_window(Platform& platform) {
  if (Window* window = main_window(platform)) {
    ignore(window->show());
    ignore(window->focus());
  }
}

void raise_main_window(Platform& platform) {
  if (Window* window = main_window(platform)) {
    ignore(window->show());
    ignore(window->restore());
    ignore(window->focus());
  }
}

void bring_to_front(Platform& platform) {
  Window* window = main_window(platform);
  if (!window) return;
  ignore(window->show());
  ignore(window->restore());
  ignore(window->request_attention(platform::Attention::informational));
  ignore(window->focus());
}

void on_shortcut(Platform& platform, platform::KeyState state) {
  // Only the press toggles, so the release does not toggle it back.
  if (state == platform::KeyState::pressed) toggle_main_window(platform);
}

void on_tray_click(Platform& platform, platform::MouseButton button, platform::ButtonState state) {
  // Only a left-button release toggles, so one click toggles once.
  if (button == platform::MouseButton::left && state == platform::ButtonState::up) toggle_main_window(platform);
}

void on_tray_menu(Platform& platform, std::string_view id) {
  if (id == "show") {
    show_main_window(platform);
  } else if (id == "hide") {
    if (Window* window = main_window(platform)) ignore(window->hide());
  } else if (id == "quit") {
    // When the platform refuses an orderly exit, the process ends at once with status 0.
    if (!platform.request_exit(0)) platform.exit_now(0);
  }
}

}  // namespace zarnu::app
