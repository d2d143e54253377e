/*
 * Runs one screenshot request through the desktop portal over D-Bus and reports its outcome once
 * through done_. start subscribes to the Response signal on the request path predicted from a
 * fresh handle token, then calls Screenshot; on_called moves the subscription if the portal
 * returns another path, and on_response turns the signal into a ScreenCapture. Every callback
 * reaches the portal through a Handle, which yields null once the portal is being destroyed, and
 * finish drops the subscription and clears done_, so later callbacks do nothing.
 */
#include "screenshot_portal.h"

#include <atomic>
#include <random>

#include "portal_request.h"

namespace zarnu::platform::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* request_interface = "org.freedesktop.portal.Request";

// The portal's Response codes.
constexpr guint32 response_success = 0;
constexpr guint32 response_cancelled = 1;

// The token becomes part of the request's object path: a per-process counter plus 32 random bits,
// written only with letters, digits and underscores, as in zarnu_1_ followed by eight hex digits.
std::string handle_token() {
  static std::atomic<unsigned> next{1};
  std::random_device entropy;
  char token[48];
  g_snprintf(token, sizeof token, "zarnu_%u_%08x", next++, static_cast<unsigned>(entropy()));
  return token;
}

ScreenCapture outcome(ScreenCapture::Outcome kind, std::string uri = {}, std::string detail = {}) {
  return {kind, std::move(uri), std::move(detail)};
}

}  // namespace

// What a D-Bus callback gets: the portal, if it still exists. Callbacks can come after the
// portal is gone (a reply already on its way, a signal already queued).
struct ScreenshotPortal::Handle {
  std::weak_ptr<bool> alive;
  ScreenshotPortal* portal;
  // Null once destruction has begun: the flag then reads false, and after the portal is gone the
  // weak pointer no longer locks.
  ScreenshotPortal* get() const {
    auto living = alive.lock();
    return living && *living ? portal : nullptr;
  }
  // Given to GDBus as a subscription's destroy notify, so each Handle made in listen is freed when
  // that subscription ends.
  static void release(gpointer handle) { delete static_cast<Handle*>(handle); }
};

ScreenshotPortal::ScreenshotPortal(GDBusConnection* connection, std::string parent_window, Done done)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      cancellable_(g_cancellable_new()),
      parent_window_(std::move(parent_window)),
      done_(std::move(done)) {}

// The flag is cleared first, so no Handle resolves to this object from here on, even while the
// shared flag lives on in Handles still held by GDBus.
ScreenshotPortal::~ScreenshotPortal() {
  *alive_ = false;
  // A Screenshot call still waiting completes with a cancellation error; its callback still runs
  // and frees its Handle.
  g_cancellable_cancel(cancellable_.get());
  // Zero means finish already ran or start never subscribed, so no request is open to close.
  if (!subscription_) return;
  g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
  g_dbus_connection_call(connection_.get(), portal_name, request_path_.c_str(), request_interface, "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

void ScreenshotPortal::listen(const std::string& path) {
  // Each subscription owns its own Handle; unsubscribing the old one frees it.
  if (subscription_) g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
  request_path_ = path;
  subscription_ = g_dbus_connection_signal_subscribe(connection_.get(), portal_name, request_interface, "Response",
                                                     path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response,
                                                     new Handle{alive_, this}, Handle::release);
}

void ScreenshotPortal::start() {
  const char* unique = g_dbus_connection_get_unique_name(connection_.get());
  // Without a unique name no request path can be predicted; done runs right away, before start
  // returns.
  if (!unique) return finish(outcome(ScreenCapture::Outcome::unavailable));
  const std::string token = handle_token();
  // Listening first: the bus installs the match before it passes the call on, so even a
  // Response sent before the call's reply is heard.
  listen(portal_request_path(unique, token));

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  // The token is what lets the portal place the request at the path listen just subscribed to.
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  g_dbus_connection_call(connection_.get(), portal_name, portal_path, "org.freedesktop.portal.Screenshot", "Screenshot",
                         g_variant_new("(sa{sv})", parent_window_.c_str(), &options), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_called, new Handle{alive_, this});
}

void ScreenshotPortal::on_called(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Handle> handle(static_cast<Handle*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  ScreenshotPortal* self = handle->get();
  if (!self || !self->done_) return;  // gone, or the Response came first
  if (!reply) {
    // An error name that means_no_portal accepts is reported as unavailable; any other error is a
    // failure carrying its message, with the D-Bus error name stripped.
    g_autofree char* remote = g_dbus_error_get_remote_error(error);
    if (remote && means_no_portal(remote)) return self->finish(outcome(ScreenCapture::Outcome::unavailable));
    g_dbus_error_strip_remote_error(error);
    return self->finish(outcome(ScreenCapture::Outcome::failed, {}, error->message));
  }
  // Portals before version 0.9 choose the request path themselves.
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // The subscription moves to the returned path; a Response already heard on the predicted one
  // would have cleared done_ and returned above.
  if (self->request_path_ != path) self->listen(path);
}

void ScreenshotPortal::on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer data) {
  ScreenshotPortal* self = static_cast<Handle*>(data)->get();
  // Signals of another shape are ignored and the request stays open.
  if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 response = 0;
  g_autoptr(GVariant) results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  // Only 0 is success and 1 a cancel by the user; every other code is a failure.
  if (response == response_cancelled) return self->finish(outcome(ScreenCapture::Outcome::cancelled));
  if (response != response_success)
    return self->finish(outcome(ScreenCapture::Outcome::failed, {}, "the screenshot was not taken"));
  const char* uri = nullptr;
  // uri is borrowed from results; it is copied into the ScreenCapture's string before results is
  // freed.
  if (!g_variant_lookup(results, "uri", "&s", &uri) || !uri || !*uri)
    return self->finish(outcome(ScreenCapture::Outcome::failed, {}, "the answer names no picture"));
  self->finish(outcome(ScreenCapture::Outcome::picked, uri));
}

void ScreenshotPortal::finish(ScreenCapture result) {
  // Unsubscribing first stops further Responses for this request and, with subscription_ at zero,
  // tells the destructor there is nothing to close.
  if (subscription_) {
    g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
    subscription_ = 0;
  }
  // done_ is emptied before it runs, so it runs at most once and later callbacks see it empty; no
  // member is touched after the call.
  if (auto done = std::exchange(done_, nullptr)) done(std::move(result));
}

}  // namespace zarnu::platform::gtk
