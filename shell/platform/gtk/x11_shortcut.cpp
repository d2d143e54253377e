/*
 * Turns an accelerator string into an X keysym and modifier mask, then sets up a passive key grab
 * on the root window over a display connection the shortcut owns. grab() parses the accelerator,
 * opens the display and resolves the keycode. It then grabs the key once per lock combination
 * while a temporary error handler watches for BadAccess. Afterwards the GLib main loop calls
 * on_readable whenever the connection's socket has data, and dispatch() drains the queue into
 * pressed and released calls. The destructor removes the watch and releases every grab before
 * display_ closes the connection.
 */
#include "x11_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <glib-unix.h>

#include <cctype>
#include <sstream>
#include <vector>

namespace zarnu::platform::gtk {

namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// NumLock and CapsLock must not make the shortcut miss, so each is grabbed too.
constexpr unsigned lock_masks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Bits dispatch() strips from an event's state before comparing it with modifiers_, matching the
// four grabs made from lock_masks.
constexpr unsigned ignored_masks = LockMask | Mod2Mask;

// Shared with note_grab_error, which Xlib calls without any context of its own; set only while
// grab() makes its grabs, so errors on other connections are not counted.
Display* grabbing_display = nullptr;
bool grab_refused = false;

// Installed process-wide during the grabs; returning 0 lets Xlib carry on instead of its default
// handler ending the process.
int note_grab_error(Display* display, XErrorEvent* error) {
  if (display == grabbing_display && error->error_code == BadAccess) grab_refused = true;
  return 0;
}

struct ParsedAccelerator {
  unsigned modifiers = 0;
  KeySym key = NoSymbol;
};

// Every part but the last is a modifier and the last is the key, so "Super+Shift+Y" gives
// Mod4Mask|ShiftMask and the keysym of "y". An empty accelerator leaves no key and fails.
Result<ParsedAccelerator> parse(const std::string& accelerator) {
  std::vector<std::string> parts;
  std::istringstream in(accelerator);
  for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
  ParsedAccelerator parsed;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& m = parts[i];
    if (m == "Super")
      parsed.modifiers |= Mod4Mask;
    else if (m == "Shift")
      parsed.modifiers |= ShiftMask;
    else if (m == "Ctrl" || m == "Control")
      parsed.modifiers |= ControlMask;
    else if (m == "Alt")
      parsed.modifiers |= Mod1Mask;
    else
      return Result<ParsedAccelerator>::failure("unknown modifier `" + m + "` in " + accelerator);
  }
  std::string key = parts.empty() ? "" : parts.back();
  // Single characters are lowered so "Y" and "y" name the same keysym; Shift comes only from an
  // explicit modifier.
  if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  parsed.key = key.empty() ? NoSymbol : XStringToKeysym(key.c_str());
  if (parsed.key == NoSymbol) return Result<ParsedAccelerator>::failure("unknown key in " + accelerator);
  return parsed;
}

}  // namespace

void X11Shortcut::DisplayCloser::operator()(void* display) const {
  if (display) XCloseDisplay(as_display(display));
}

Result<std::unique_ptr<X11Shortcut>> X11Shortcut::grab(const std::string& display_name, const std::string& accelerator,
                                                       std::function<void(KeyState)> handler) {
  using R = Result<std::unique_ptr<X11Shortcut>>;
  auto parsed = parse(accelerator);
  if (!parsed) return R::failure(parsed.error());
  auto shortcut = std::make_unique<X11Shortcut>(std::move(handler));
  // From here display_ owns the connection, so every failure return below closes it.
  shortcut->display_.reset(XOpenDisplay(display_name.c_str()));
  Display* display = as_display(shortcut->display_.get());
  if (!display) return R::failure("cannot open the X display " + display_name + " for the global shortcut");
  KeyCode keycode = XKeysymToKeycode(display, parsed.value().key);
  // A keysym that no key of the current layout produces yields keycode 0.
  if (keycode == 0) return R::failure("the keyboard has no key for " + accelerator);
  shortcut->keycode_ = keycode;
  shortcut->modifiers_ = parsed.value().modifiers;
  shortcut->root_ = DefaultRootWindow(display);
  // Held keys then repeat presses only, which dispatch() drops.
  XkbSetDetectableAutoRepeat(display, True, nullptr);

  grabbing_display = display;
  grab_refused = false;
  // Flushes earlier requests so any errors they cause arrive before the handler is swapped, and
  // are not taken for a refused grab.
  XSync(display, False);
  auto previous = XSetErrorHandler(note_grab_error);
  for (unsigned locks : lock_masks)
    XGrabKey(display, keycode, shortcut->modifiers_ | locks, shortcut->root_, False, GrabModeAsync, GrabModeAsync);
  // Waits until the server has answered every grab, so any BadAccess has reached note_grab_error
  // before the previous handler is restored.
  XSync(display, False);
  XSetErrorHandler(previous);
  grabbing_display = nullptr;
  // Returning destroys shortcut, whose destructor ungrabs whichever lock combinations did succeed.
  if (grab_refused)
    return R::failure("cannot register the global shortcut " + accelerator + ": another program holds it");

  // The watch keeps a raw pointer to the shortcut; the destructor removes the watch, so the
  // pointer is never used after that.
  shortcut->source_ = g_unix_fd_add(ConnectionNumber(display), G_IO_IN, on_readable, shortcut.get());
  // The XSync calls may already have read events into Xlib's queue, where the socket watch cannot
  // see them; draining now handles them.
  shortcut->dispatch();
  return shortcut;
}

X11Shortcut::~X11Shortcut() {
  if (source_) g_source_remove(source_);
  if (Display* display = as_display(display_.get())) {
    for (unsigned locks : lock_masks) XUngrabKey(display, keycode_, modifiers_ | locks, root_);
    XSync(display, False);
  }
}

// G_SOURCE_CONTINUE keeps the watch alive until the destructor removes it.
gboolean X11Shortcut::on_readable(gint, GIOCondition, gpointer self) {
  static_cast<X11Shortcut*>(self)->dispatch();
  return G_SOURCE_CONTINUE;
}

void X11Shortcut::dispatch() {
  Display* display = as_display(display_.get());
  // XPending reads whatever the socket holds, so the loop empties Xlib's queue rather than taking
  // one event per wakeup.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    // Lock bits are masked off, so the combination still matches with NumLock or CapsLock on; any
    // extra modifier makes it a different combination.
    if (event.xkey.keycode != keycode_ || (event.xkey.state & ~ignored_masks) != modifiers_) {
      // A release of the key under other modifiers (Shift let go first, say) still ends the hold;
      // otherwise the next press would be dropped as a repeat.
      if (event.type == KeyRelease && event.xkey.keycode == keycode_) held_ = false;
      continue;
    }
    if (event.type == KeyPress) {
      // With detectable auto-repeat a held key sends repeated presses and no releases; held_ drops
      // all but the first.
      if (held_) continue;
      held_ = true;
      handler_(KeyState::pressed);
    } else {
      held_ = false;
      handler_(KeyState::released);
    }
  }
}

}  // namespace zarnu::platform::gtk
