#pragma once

#include <string>
#include <string_view>

namespace zarnu::platform {

// The object path at which a desktop portal (xdg-desktop-portal) publishes the Request of a
// call made with `handle_token` by the connection `unique_name` (":1.42"). Knowing it before
// the call lets the caller listen for the Response before the portal can send it.
std::string portal_request_path(std::string_view unique_name, std::string_view handle_token);

// Whether a D-Bus error of a portal call means that no such portal exists here: nothing owns
// or can start the name, or what answers has no such interface or method.
bool means_no_portal(std::string_view dbus_error_name);

}  // namespace zarnu::platform
