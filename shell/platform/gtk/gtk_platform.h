#pragma once

#include <memory>

#include "platform.h"
#include "result.h"

namespace zarnu::platform::gtk {

// The Linux platform: GTK 3, WebKitGTK 4.1, a StatusNotifierItem tray over D-Bus and an X11
// key grab for the global shortcut. Fails when there is no display to open.
Result<std::shared_ptr<Platform>> make_gtk_platform(PlatformOptions options);

}  // namespace zarnu::platform::gtk
