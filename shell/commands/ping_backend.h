#pragma once

#include <string>

#include "registry.h"

namespace zarnu::commands {

// GET {url without trailing "/"}/health. Resolves with {ok, status, latency_ms} as soon as the
// status line and headers have arrived, whatever the status; fails with the HTTP client's
// text when no answer arrives. Connects within 10 s and gives up after 15 s, so the client's
// 15-second health checks never pile up behind a server that accepts and never answers.
Result<Json> ping_backend(const std::string& url);

}  // namespace zarnu::commands
