#pragma once

#include "platform.h"
#include "result.h"

namespace zarnu::app {

// The page's "window:notify" call: {id, title, body?}. The notification is shown only while
// the window is hidden or without the keyboard focus: otherwise the user already sees what
// the page shows. Answers {shown: bool}. Activating the notification brings the window up and
// tells its page {kind: "notification", id, action: "activated"}.
Result<platform::Json> notify_from_page(platform::Platform& platform, platform::Window& window,
                                        const platform::Json& args);

// The page's "window:set_unread" call: {unread: bool}. Turns the tray entry's attention state
// on or off. While the user looks at the window (shown and focused) there is nothing to point
// at, so it stays off; the shell also turns it off itself when the window gets the focus.
// Answers {attention: bool}, the state now.
Result<platform::Json> unread_from_page(platform::Platform& platform, platform::Window& window,
                                        const platform::Json& args);

}  // namespace zarnu::app
