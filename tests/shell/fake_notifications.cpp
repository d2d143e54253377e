// A stand-in notification server: owns org.freedesktop.Notifications on the session bus and
// prints one line per Notify call to stdout:
//   notify<TAB>id<TAB>app<TAB>summary<TAB>body<TAB>actions
// (line breaks in texts written as \n). A test activates a notification the way a desktop
// does by calling example.zarnu.TestNotifications.InvokeAction(ID, "default") on the same
// object (gdbus call ... --method example.zarnu.TestNotifications.InvokeAction ID default),
// which emits ActionInvoked. Ends on SIGTERM or SIGINT, or after 300 s.
#include <cstdio>
#include <string>

#include "stand_in.h"

namespace {

// Both interfaces are registered at this path, and emitted signals come from it.
constexpr const char* path = "/org/freedesktop/Notifications";
// The second interface is not part of the notification service; it lets a test make the server
// emit ActionInvoked as if the user clicked.
constexpr const char* introspection = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/>
      <arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/>
      <arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/>
      <arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/>
      <arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg name="capabilities" type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg name="name" type="s" direction="out"/>
      <arg name="vendor" type="s" direction="out"/>
      <arg name="version" type="s" direction="out"/>
      <arg name="spec_version" type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg name="id" type="u"/><arg name="reason" type="u"/></signal>
    <signal name="ActionInvoked"><arg name="id" type="u"/><arg name="action_key" type="s"/></signal>
  </interface>
  <interface name="example.zarnu.TestNotifications">
    <method name="InvokeAction">
      <arg name="id" type="u" direction="in"/>
      <arg name="action_key" type="s" direction="in"/>
    </method>
  </interface>
</node>)xml";

// Pre-incremented before use, so ids start at 1 and 0 is never handed out; a replaces_id of 0 asks
// for a new id.
guint32 last_id = 0;

// Keeps each notification on one tab-separated output line: a newline becomes a backslash and n,
// and a tab becomes a space. For example, "a\tb\nc" prints as "a b\nc" with a literal backslash.
std::string one_line(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n')
      out += "\\n";
    else if (*c == '\t')
      out += ' ';
    else
      out += *c;
  }
  return out;
}

// A null destination makes this a broadcast to every listener.
void emit(GDBusConnection* connection, const char* signal, GVariant* parameters) {
  g_dbus_connection_emit_signal(connection, nullptr, path, "org.freedesktop.Notifications", signal, parameters,
                                nullptr);
}

void on_call(GDBusConnection* connection, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Notify") == 0) {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    g_autoptr(GVariantIter) actions = nullptr;
    g_autoptr(GVariant) hints = nullptr;
    gint32 timeout = 0;
    // "&s" borrows strings that live as long as parameters, which is this call; "as" yields an
    // iterator and "@a{sv}" keeps hints as a variant, both freed by g_autoptr.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    std::string action_list;
    const char* action = nullptr;
    // Action keys and labels are joined by commas, for example "default,Open".
    while (g_variant_iter_next(actions, "&s", &action))
      action_list += (action_list.empty() ? "" : ",") + std::string(action);
    // A replacing call keeps the caller's id instead of taking a new one.
    guint32 id = replaces != 0 ? replaces : ++last_id;
    std::printf("notify\t%u\t%s\t%s\t%s\t%s\n", id, one_line(app).c_str(), one_line(summary).c_str(),
                one_line(body).c_str(), action_list.c_str());
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (g_strcmp0(method, "CloseNotification") == 0) {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Replies first, then signals the close with reason 3, closed by a CloseNotification call.
    emit(connection, "NotificationClosed", g_variant_new("(uu)", id, 3u));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    // Advertising "actions" tells clients they may attach actions such as the default click.
    const char* caps[] = {"actions", "body", "body-markup", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "zarnu-tests", "1", "1.2"));
  } else if (g_strcmp0(method, "InvokeAction") == 0) {
    guint32 id = 0;
    const char* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    emit(connection, "ActionInvoked", g_variant_new("(us)", id, key));
    // A clicked notification also closes, with reason 2 (dismissed by the user), as on a desktop.
    emit(connection, "NotificationClosed", g_variant_new("(uu)", id, 2u));
  } else {
    // Any other method gets an unknown-method error instead of no reply.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method");
  }
}

}  // namespace

int main() {
  // Owns the name, prints "notifications ready" on stderr, and runs for at most 300 s.
  stand_in::serve({"org.freedesktop.Notifications",
                   path,
                   introspection,
                   {on_call, nullptr, nullptr, {}},
                   "notifications ready",
                   300});
  return 0;
}
