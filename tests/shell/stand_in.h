#pragma once

// What the stand-ins for desktop services share: each owns its well-known name on the session
// bus, exports the interfaces of its introspection XML at one object path, says so on stderr
// once the name is its own, and runs until SIGTERM or SIGINT, stop(), or its time is up.

#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>

namespace stand_in {

struct Service {
  const char* bus_name;
  const char* path;
  const char* introspection;
  GDBusInterfaceVTable vtable;
  const char* ready;  // the line on stderr, e.g. "portal ready"
  unsigned seconds;
};

inline GMainLoop*& main_loop() {
  static GMainLoop* loop = nullptr;
  return loop;
}

inline void stop() { g_main_loop_quit(main_loop()); }

inline void serve(const Service& service) {
  main_loop() = g_main_loop_new(nullptr, FALSE);
  auto on_bus = [](GDBusConnection* connection, const char*, gpointer data) {
    const auto* self = static_cast<const Service*>(data);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(self->introspection, nullptr);
    for (int i = 0; info->interfaces[i]; ++i)
      g_dbus_connection_register_object(connection, self->path, info->interfaces[i], &self->vtable, nullptr, nullptr,
                                        nullptr);
    g_dbus_node_info_unref(info);
  };
  auto on_name = [](GDBusConnection*, const char*, gpointer data) {
    std::fprintf(stderr, "%s\n", static_cast<const Service*>(data)->ready);
    std::fflush(stderr);
  };
  guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, service.bus_name, G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                               nullptr, const_cast<Service*>(&service), nullptr);
  auto quit = [](gpointer) -> gboolean {
    stop();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, nullptr);
  g_unix_signal_add(SIGINT, quit, nullptr);
  g_timeout_add_seconds(service.seconds, quit, nullptr);
  g_main_loop_run(main_loop());
  g_bus_unown_name(owner);
  g_main_loop_unref(main_loop());
}

}  // namespace stand_in
