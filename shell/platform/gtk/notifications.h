#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

#include "gobject_ptr.h"
#include "platform.h"

namespace zarnu::platform::gtk {

// Desktop notifications through the notification server of the session bus
// (org.freedesktop.Notifications). Unlike GNotification this needs no installed desktop file,
// so it works the same from a build folder and from a package. Without a notification server
// the notice is simply not shown.
class DesktopNotifier {
 public:
  using Activated = std::function<void(const std::string& id)>;

  DesktopNotifier(GDBusConnection* connection, std::string app_id);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows the notification, replacing one with the same id that is still on screen.
  void show(const DesktopNotification& notification, Activated on_activated);

 private:
  struct Shown {
    std::string id;
    Activated on_activated;
  };
  struct Pending;

  static void on_notified(GObject* source, GAsyncResult* result, gpointer pending);
  static void on_signal(GDBusConnection*, const char* sender, const char* path, const char* interface,
                        const char* signal, GVariant* parameters, gpointer self);
  void forget(guint32 server_id);

  GObjectPtr<GDBusConnection> connection_;
  GObjectPtr<GCancellable> cancellable_;
  std::string app_id_;
  guint subscription_ = 0;
  std::map<guint32, Shown> shown_;  // by the server's id
};

}  // namespace zarnu::platform::gtk
