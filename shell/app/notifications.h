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

}  // namespace zarnu::app
