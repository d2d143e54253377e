#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>

#include "platform.h"
#include "result.h"

namespace zarnu::platform::gtk {

// A global shortcut as a passive key grab on the X root window, over a connection of its own
// so that neither GTK's event handling nor its error handler sits in between. Reports key
// presses and releases; held-key repeats are not reported.
class X11Shortcut {
 public:
  // `accelerator` like "Super+Shift+Y"; fails when another program holds the combination.
  static Result<std::unique_ptr<X11Shortcut>> grab(const std::string& display_name, const std::string& accelerator,
                                                   std::function<void(KeyState)> handler);
  explicit X11Shortcut(std::function<void(KeyState)> handler) : handler_(std::move(handler)) {}
  ~X11Shortcut();
  X11Shortcut(const X11Shortcut&) = delete;
  X11Shortcut& operator=(const X11Shortcut&) = delete;

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);
  void dispatch();

  struct DisplayCloser {
    void operator()(void* display) const;
  };
  std::unique_ptr<void, DisplayCloser> display_;  // Display*, kept opaque to keep Xlib out of the header
  std::function<void(KeyState)> handler_;
  unsigned long root_ = 0;
  unsigned keycode_ = 0;
  unsigned modifiers_ = 0;
  bool held_ = false;
  guint source_ = 0;
};

}  // namespace zarnu::platform::gtk
