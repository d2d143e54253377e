/*
 * Holds string helpers for desktop portal calls over D-Bus. One builds the object path where a
 * call's Request will appear; the other sorts D-Bus error names into "no portal here" and other
 * failures.
 */
#include "portal_request.h"

#include <algorithm>
#include <array>

namespace zarnu::platform {

std::string portal_request_path(std::string_view unique_name, std::string_view handle_token) {
  // For example, ":1.42" becomes "1_42", giving
  // /org/freedesktop/portal/desktop/request/1_42/<token>.
  if (unique_name.starts_with(":")) unique_name.remove_prefix(1);
  std::string sender(unique_name);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + std::string(handle_token);
}

bool means_no_portal(std::string_view dbus_error_name) {
  constexpr std::string_view bus = "org.freedesktop.DBus.Error.";
  // Any name outside org.freedesktop.DBus.Error. is not taken as a missing portal.
  if (!dbus_error_name.starts_with(bus)) return false;
  const std::string_view error = dbus_error_name.substr(bus.size());
  // Spawn.*: the bus knows the service but could not start it.
  if (error.starts_with("Spawn.")) return true;
  constexpr std::array missing{"ServiceUnknown", "NameHasNoOwner", "UnknownMethod", "UnknownInterface",
                               "UnknownObject"};
  return std::find(missing.begin(), missing.end(), error) != missing.end();
}

}  // namespace zarnu::platform
