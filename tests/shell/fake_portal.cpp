// A stand-in desktop screenshot portal: owns org.freedesktop.portal.Desktop on the session bus
// and answers org.freedesktop.portal.Screenshot.Screenshot with the next of its steps:
//   fake_portal STEP...     STEP: pick:PATH (the user picked; the picture is PATH) | cancel | fail
// Each call prints "screenshot<TAB>parent_window<TAB>handle_token<TAB>interactive" to stdout.
// The Response is sent on the request path that the token names before the call is answered,
// as a quick portal may: a caller that starts listening only after the answer misses it. Once
// the steps are used up it answers as a portal without a screenshot backend does (no such
// interface). Prints "portal ready" to stderr once it owns the name; ends on SIGTERM or
// SIGINT, or after 300 s.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "stand_in.h"

namespace {

constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* introspection = R"xml(<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg name="parent_window" type="s" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="handle" type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

std::deque<std::string> steps;

void on_call(GDBusConnection* connection, const char* sender, const char*, const char*, const char*,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (steps.empty()) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "No such interface “org.freedesktop.portal.Screenshot”");
    return;
  }
  const std::string step = steps.front();
  steps.pop_front();
  const char* parent = nullptr;
  g_autoptr(GVariant) options = nullptr;
  g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
  const char* token = "";
  gboolean interactive = FALSE;
  g_variant_lookup(options, "handle_token", "&s", &token);
  g_variant_lookup(options, "interactive", "b", &interactive);
  std::printf("screenshot\t%s\t%s\t%s\n", parent, token, interactive ? "true" : "false");
  std::fflush(stdout);

  if (step == "fail") {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.Failed", "no screen");
    return;
  }
  std::string caller(sender + 1);
  std::replace(caller.begin(), caller.end(), '.', '_');
  const std::string request = std::string(path) + "/request/" + caller + "/" + token;
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  guint32 response = 1;
  if (step.rfind("pick:", 0) == 0) {
    g_autofree char* uri = g_filename_to_uri(step.c_str() + 5, nullptr, nullptr);
    g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(uri));
    response = 0;
  }
  g_dbus_connection_emit_signal(connection, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", response, &results), nullptr);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
}

GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(2);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) steps.emplace_back(argv[i]);
  stand_in::serve({"org.freedesktop.portal.Desktop",
                   path,
                   introspection,
                   {on_call, on_property, nullptr, {}},
                   "portal ready",
                   300});
  return 0;
}
