#pragma once

// The platform interface: everything the shell needs from the desktop, and nothing more.
// app/ talks only to these types; platform/gtk/ is the Linux implementation and the unit
// tests drive a fake one. Every request that can fail returns a value carrying the error.

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "embedded.h"
#include "result.h"

namespace zarnu::platform {

using Json = nlohmann::ordered_json;  // the same JSON type as the command registry

struct WindowDefinition {
  std::string label;
  std::string content;  // entry document, relative to the client's origin
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool file_drop = true;
};

enum class Attention { informational, critical };

// A rectangle in the desktop's logical pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Where a window stands: its bounds when not maximised, and whether it is maximised.
struct WindowGeometry {
  Rect bounds;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

// Keys the window itself answers, whatever the page has the focus on.
enum class WindowKey { zoom_in, zoom_out, zoom_reset };

// What a window tells the shell, on the event-loop thread. Each handler may be empty.
struct WindowEvents {
  std::function<void()> focused;
  // The user asked to close the window (its close button). True: the handler dealt with it
  // (hid the window) and the window stays; false: the window closes.
  std::function<bool()> close_requested;
  // Moved, resized, maximised or restored.
  std::function<void()> geometry_changed;
  std::function<void(WindowKey)> key;
};

// What the desktop's screenshot service gave back for one capture.
struct ScreenCapture {
  enum class Outcome { picked, cancelled, unavailable, failed };
  Outcome outcome = Outcome::failed;
  std::string uri;     // picked: where the picture is, usually a file:// address
  std::string detail;  // failed: what went wrong
};

// A message shown by the desktop outside the window. `id` is the page's own key for it,
// handed back when the user activates the notification.
struct DesktopNotification {
  std::string id;
  std::string title;
  std::string body;  // plain text
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Result<Unit> show() = 0;
  virtual Result<Unit> hide() = 0;
  virtual Result<Unit> restore() = 0;  // leave the minimized state
  virtual Result<Unit> center() = 0;
  virtual Result<Unit> focus() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<Unit> request_attention(Attention level) = 0;
  virtual Result<Unit> set_title(const std::string& title) = 0;
  // Whether the window holds the keyboard focus; a platform that cannot tell fails.
  virtual Result<bool> is_active() { return Result<bool>::failure("the focus state is unknown"); }
  // Hands a message to the page's bridge (an activated notification, say).
  virtual Result<Unit> send_to_page(const Json& message) {
    (void)message;
    return Result<Unit>::failure("this window has no page to tell");
  }
  // Replaces the window's event handlers.
  virtual void set_events(WindowEvents events) { (void)events; }
  virtual Result<WindowGeometry> geometry() { return Result<WindowGeometry>::failure("the geometry is unknown"); }
  // Moves and resizes the window to `geometry.bounds`, then maximises it when asked.
  virtual Result<Unit> set_geometry(const WindowGeometry& geometry) {
    (void)geometry;
    return Result<Unit>::failure("this window cannot be placed");
  }
  // The page's zoom level; 1 is its natural size.
  virtual Result<Unit> set_zoom(double level) {
    (void)level;
    return Result<Unit>::failure("this window cannot zoom");
  }
};

enum class KeyState { pressed, released };
enum class MouseButton { left, middle, right };
enum class ButtonState { down, up };

// Whether a global shortcut is in place. `unavailable` is not an error: the desktop
// offers no global shortcuts at all (Wayland without X11).
enum class ShortcutStatus { registered, unavailable };

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayDefinition {
  std::string id;
  assets::Blob icon_png;
  std::vector<TrayMenuItem> menu;
  bool menu_on_left_click = false;
};

// A call from the page: a native command by name, or one of the shell's own window
// facilities ("window:set_title"). The reply must be given on the event-loop thread.
struct PageCall {
  PageCall(std::string call_name, Json call_args, std::function<void(const Json& message)> tell = {})
      : name(std::move(call_name)), args(std::move(call_args)), tell_page(std::move(tell)) {}
  std::string name;
  Json args;
  // Hands a message to the calling page before the call is answered (upload progress).
  // Event-loop thread only; empty when there is no page to tell.
  std::function<void(const Json& message)> tell_page;
};
using PageReply = std::function<void(Result<Json>)>;
using PageCallHandler = std::function<void(Window& window, PageCall call, PageReply reply)>;

// Runs work off the event loop and hands results back to it.
class Executor {
 public:
  virtual ~Executor() = default;
  // On a worker thread that may block (file and network work).
  virtual void run_in_background(std::function<void()> task) = 0;
  // On the event-loop thread, from any thread.
  virtual void post_to_main(std::function<void()> task) = 0;
};

class Platform : public Executor {
 public:
  virtual Window* find_window(std::string_view label) = 0;
  virtual Result<Window*> create_window(const WindowDefinition& definition) = 0;

  // `accelerator` like "Super+Shift+Y". The handler sees presses and releases.
  virtual Result<ShortcutStatus> register_shortcut(const std::string& accelerator,
                                                   std::function<void(KeyState)> handler) = 0;
  virtual Result<Unit> create_tray(const TrayDefinition& tray, std::function<void(std::string_view id)> on_menu,
                                   std::function<void(MouseButton, ButtonState)> on_click) = 0;

  // Asks the session's service manager to start one of the user's units (the local workspace
  // server's socket). Fails when the session has no service manager or the unit cannot start.
  virtual Result<Unit> start_user_unit(const std::string& unit) = 0;

  // Shows a desktop notification. `on_activated` runs on the event-loop thread, with the
  // notification's id, when the user activates it.
  virtual Result<Unit> show_notification(const DesktopNotification& notification,
                                         std::function<void(const std::string& id)> on_activated) {
    (void)notification;
    (void)on_activated;
    return Result<Unit>::failure("desktop notifications are not available");
  }

  // The work areas of the connected monitors (without panels and docks); empty when unknown.
  virtual std::vector<Rect> monitor_work_areas() { return {}; }

  // Whether a tray host shows the tray entry: without one the user could not bring back a
  // window hidden in the tray.
  virtual bool tray_has_host() { return false; }
  // The tray entry's attention state: something unread waits in the window.
  virtual Result<Unit> set_tray_attention(bool attention) {
    (void)attention;
    return Result<Unit>::failure("there is no tray entry");
  }

  // Checks spelling in the page's text fields in `languages` ("en_US"); none turns checking
  // off. Resolves with the languages that have a dictionary here.
  virtual Result<std::vector<std::string>> set_spell_checking(const std::vector<std::string>& languages) {
    (void)languages;
    return std::vector<std::string>{};
  }

  // Asks the desktop's screenshot service for a picture the user picks (an area or a window,
  // or nothing). `done` runs once, on the event-loop thread.
  virtual void capture_screen(Window& parent, std::function<void(ScreenCapture)> done) {
    (void)parent;
    done(ScreenCapture{ScreenCapture::Outcome::unavailable, {}, {}});
  }

  // On the event-loop thread, once, after `delay`.
  virtual void run_later(std::chrono::milliseconds delay, std::function<void()> task) = 0;

  // Asks the event loop to end; `run` then returns `code`. False when the request
  // cannot be delivered (the loop is not running).
  virtual bool request_exit(int code) = 0;
  // Cleans up what the platform must and ends the process at once.
  [[noreturn]] virtual void exit_now(int code) = 0;

  // Runs the event loop on the calling thread. `setup` runs once when the loop starts;
  // its failure ends the loop and is returned. `activated_again` runs when a later launch
  // of the program asks this running one to come forward. `ending` runs once after the loop
  // has ended, while the windows still exist.
  virtual Result<int> run(std::function<Result<Unit>()> setup, std::function<void()> activated_again,
                          std::function<void()> ending) = 0;
};

// Where the main window's content comes from.
struct ContentSource {
  assets::FileTable embedded;          // served at zarnu://app
  std::optional<std::string> dev_url;  // when set, load from this origin instead
};

struct PlatformOptions {
  std::string app_id;
  std::string data_dir;  // persistent web view data (local storage, cookies)
  ContentSource content;
  // What the page-side bridge global exposes besides its operations:
  // {version, backendUrl, defaultBackendUrl}.
  Json page_settings;
  assets::Blob window_icon_png;
  // The Content-Security-Policy of each document served from `content.embedded`, asked for at
  // every load (the servers the page may reach change while it runs).
  std::function<std::string()> content_policy;
  PageCallHandler on_page_call;
  // Started to wait in the tray (the log-in autostart): a copy that is already running is
  // left as it is instead of being brought forward.
  bool start_hidden = false;
};

}  // namespace zarnu::platform
