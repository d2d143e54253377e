#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <optional>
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

  // Shows the notification, replacing one with the same id that is still on screen. A burst
  // for one id (a chat's replies) stays one notification: while the server has not yet
  // answered for that id, only the latest waits, and it then replaces the first.
  void show(const DesktopNotification& notification, Activated on_activated);

 private:
  struct Shown {
    std::string id;
    Activated on_activated;
  };
  struct Pending;
  struct Waiting {
    DesktopNotification notification;
    Activated on_activated;
  };

  void send(const DesktopNotification& notification, Activated on_activated);
  static void on_notified(GObject* source, GAsyncResult* result, gpointer pending);
  static void on_signal(GDBusConnection*, const char* sender, const char* path, const char* interface,
                        const char* signal, GVariant* parameters, gpointer self);
  void forget(guint32 server_id);

  GObjectPtr<GDBusConnection> connection_;
  GObjectPtr<GCancellable> cancellable_;
  std::string app_id_;
  guint subscription_ = 0;
  std::map<guint32, Shown> shown_;  // by the server's id
  // Ids with a Notify call on its way, and the latest notification that waits for it.
  std::map<std::string, std::optional<Waiting>> in_flight_;
};

}  // namespace zarnu::platform::gtk
