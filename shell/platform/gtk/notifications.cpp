/*
 * Sends desktop notices as Notify calls to the session bus's notification server and records which
 * server id belongs to which caller id, so a later notice for the same id replaces the earlier one
 * and a click on it reaches the caller's handler. show keeps at most one Notify call in flight per
 * id in in_flight_; a later show for that id is parked there and sent from on_notified once the
 * first reply gives a server id to replace. on_signal acts on ActionInvoked and NotificationClosed
 * and drops entries from shown_.
 */
#include "notifications.h"

#include <memory>

namespace zarnu::platform::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
// Action key for a click on the notice itself; actions go to the server as key and label pairs,
// here with the label Open.
constexpr const char* default_action = "default";

}  // namespace

// What a Notify call in flight needs when its answer arrives.
struct DesktopNotifier::Pending {
  DesktopNotifier* notifier;
  std::string id;
  Activated on_activated;
};

DesktopNotifier::DesktopNotifier(GDBusConnection* connection, std::string app_id)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      cancellable_(g_cancellable_new()),
      app_id_(std::move(app_id)) {
  // Signals are taken from the notification server only, and only for notices shown here.
  subscription_ = g_dbus_connection_signal_subscribe(connection_.get(), service, service, nullptr, object_path, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
}

DesktopNotifier::~DesktopNotifier() {
  // Answers still on their way find the call cancelled and leave this object alone.
  g_cancellable_cancel(cancellable_.get());
  g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
}

void DesktopNotifier::show(const DesktopNotification& notification, Activated on_activated) {
  // A call for this id still waits for the server's id: only the newest notice is kept,
  // overwriting any earlier waiter, and it is sent when that reply arrives.
  if (auto flying = in_flight_.find(notification.id); flying != in_flight_.end()) {
    flying->second = Waiting{notification, std::move(on_activated)};
    return;
  }
  // An empty optional marks a call in flight with nothing waiting behind it.
  in_flight_[notification.id];
  send(notification, std::move(on_activated));
}

void DesktopNotifier::send(const DesktopNotification& notification, Activated on_activated) {
  // Zero asks the server for a new notice; a server id still recorded for this caller id is
  // replaced instead.
  guint32 replaces = 0;
  for (const auto& [server_id, shown] : shown_) {
    if (shown.id == notification.id) replaces = server_id;
  }
  // The body may carry markup on some servers; the text is the server's, so it is escaped.
  g_autofree char* body = g_markup_escape_text(notification.body.c_str(), -1);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", default_action);
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id_.c_str()));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  // Arguments in Notify order: application name, id to replace, icon (none), summary, escaped
  // body, actions, hints, and -1 to leave the expiry to the server.
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", "Zarnu", replaces, "", notification.title.c_str(), body, &actions, &hints, -1);
  // The Pending is owned by the call from here on and taken back in on_notified, which GIO runs
  // even for a cancelled call.
  auto pending = std::make_unique<Pending>(Pending{this, notification.id, std::move(on_activated)});
  g_dbus_connection_call(connection_.get(), service, object_path, service, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_notified, pending.release());
}

void DesktopNotifier::on_notified(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Cancelled: the notifier is gone.
  if (!reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  DesktopNotifier* self = pending->notifier;
  if (reply) {
    guint32 server_id = 0;
    g_variant_get(reply, "(u)", &server_id);
    // A caller id maps to at most one server id: older entries for it are dropped before the new
    // one is recorded.
    for (auto it = self->shown_.begin(); it != self->shown_.end();) {
      it = it->second.id == pending->id ? self->shown_.erase(it) : std::next(it);
    }
    self->shown_[server_id] = Shown{pending->id, std::move(pending->on_activated)};
  }
  // Without a notification server nothing is followed; a notification that waited still goes.
  auto flying = self->in_flight_.find(pending->id);
  if (flying == self->in_flight_.end()) return;
  std::optional<Waiting> waiting = std::move(flying->second);
  if (!waiting) {
    self->in_flight_.erase(flying);
    return;
  }
  // The entry stays but is emptied, so the resend counts as the call in flight and a show
  // meanwhile parks behind it again.
  flying->second.reset();
  self->send(waiting->notification, std::move(waiting->on_activated));
}

void DesktopNotifier::on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifier*>(data);
  guint32 server_id = 0;
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &server_id, &action);
    auto it = self->shown_.find(server_id);
    if (it == self->shown_.end()) return;
    // Moved out and forgotten before the handler runs, so a handler that calls show meets a
    // consistent shown_.
    Shown shown = std::move(it->second);
    self->forget(server_id);
    if (shown.on_activated) shown.on_activated(shown.id);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &server_id, &reason);
    // Closed for any reason, the notice no longer takes clicks.
    self->forget(server_id);
  }
}

void DesktopNotifier::forget(guint32 server_id) { shown_.erase(server_id); }

}  // namespace zarnu::platform::gtk
