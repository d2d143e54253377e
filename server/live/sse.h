#pragma once

#include <cstdint>
#include <string>

namespace zarnu::server {

// Server-Sent Events framing. `data` must be one line (compact JSON is).
std::string sse_event(std::int64_t id, const std::string& name, const std::string& data);
std::string sse_comment(const std::string& text);
std::string sse_retry(int milliseconds);

}  // namespace zarnu::server
