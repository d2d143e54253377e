#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform.h"
#include "result.h"

namespace zarnu::platform {

// One message the page's bridge script posted: {token, id, name, args} as JSON text.
struct IncomingCall {
  std::int64_t id = 0;  // the page's key for the reply
  // The call, or why it cannot be made (the page is told).
  Result<PageCall> call = Result<PageCall>::failure("a call needs a command name");
};

// Reads a bridge message. Nothing when it cannot be answered: not JSON, not an object, without
// this page's `token` (it comes from a frame the bridge was never given to) or without a whole
// number `id` to answer under. A missing `args` is an empty object.
std::optional<IncomingCall> read_page_message(std::string_view text, std::string_view token);

}  // namespace zarnu::platform
