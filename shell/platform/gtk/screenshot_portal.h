#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "gobject_ptr.h"
#include "platform.h"

namespace zarnu::platform::gtk {

// One interactive capture through the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot): the user picks an area or a window, or cancels. The
// portal answers with a Request object's Response signal; the request's path is predicted
// from a handle token and listened to before the call is made, so an early answer is not
// lost. Works the same under X11 and Wayland: the desktop draws the picker.
class ScreenshotPortal {
 public:
  using Done = std::function<void(ScreenCapture)>;

  ScreenshotPortal(GDBusConnection* connection, std::string parent_window, Done done);
  // A request still open is closed: the portal takes its picker down.
  ~ScreenshotPortal();
  ScreenshotPortal(const ScreenshotPortal&) = delete;
  ScreenshotPortal& operator=(const ScreenshotPortal&) = delete;

  // Asks the portal; `done` runs once, on the event-loop thread (possibly before this returns).
  void start();

 private:
  struct Handle;
  void listen(const std::string& path);
  void finish(ScreenCapture capture);
  static void on_called(GObject* source, GAsyncResult* result, gpointer self);
  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                          gpointer self);

  GObjectPtr<GDBusConnection> connection_;
  GObjectPtr<GCancellable> cancellable_;
  std::string parent_window_;
  std::string request_path_;
  guint subscription_ = 0;
  Done done_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zarnu::platform::gtk
