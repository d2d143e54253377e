// A stand-in StatusNotifierWatcher with a host: owns org.kde.StatusNotifierWatcher on the
// session bus, prints the service of the first item that registers, and ends (exit 1 after
// 60 s). With --stay it prints every registration and runs until SIGTERM or SIGINT (or 300 s),
// as a desktop's tray host does.
#include <cstdio>
#include <cstring>

#include "stand_in.h"

namespace {

constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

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
  if (!stay) stand_in::stop();
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, gpointer) {
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_boolean(TRUE);
}

}  // namespace

int main(int argc, char** argv) {
  stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  stand_in::serve({"org.kde.StatusNotifierWatcher",
                   "/StatusNotifierWatcher",
                   introspection,
                   {on_call, on_property, nullptr, {}},
                   "watcher ready",
                   stay ? 300u : 60u});
  return status;
}
