// A stand-in StatusNotifierWatcher with a host: owns org.kde.StatusNotifierWatcher on the
// session bus, prints the service of the first item that registers, and ends (exit 1 after
// 60 s). With --stay it prints every registration and runs until SIGTERM or SIGINT (or 300 s),
// as a desktop's tray host does.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

GMainLoop* loop = nullptr;
int status = 1;
bool stay = false;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") != 0) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method");
    return;
  }
  const char* service = nullptr;
  g_variant_get(parameters, "(&s)", &service);
  std::printf("%s\n", service);
  std::fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  status = 0;
  if (!stay) g_main_loop_quit(loop);
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer) {
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_boolean(TRUE);
}

void on_bus(GDBusConnection* connection, const char*, gpointer) {
  static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, nullptr);
  g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_dbus_node_info_unref(info);
}

void on_name_acquired(GDBusConnection*, const char*, gpointer) { std::fprintf(stderr, "watcher ready\n"); }

gboolean quit(gpointer) {
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  loop = g_main_loop_new(nullptr, FALSE);
  guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus,
                               on_name_acquired, nullptr, nullptr, nullptr);
  g_unix_signal_add(SIGTERM, quit, nullptr);
  g_unix_signal_add(SIGINT, quit, nullptr);
  g_timeout_add_seconds(stay ? 300 : 60, quit, nullptr);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(loop);
  return status;
}
