/*
 * Builds Server-Sent Events frames as text; each frame ends in a blank line, which tells the
 * client that the event, comment or retry setting is complete.
 */
#include "live/sse.h"

namespace zarnu::server {

std::string sse_event(std::int64_t id, const std::string& name, const std::string& data) {
  return "id: " + std::to_string(id) + "\nevent: " + name + "\ndata: " + data + "\n\n";
}

std::string sse_comment(const std::string& text) { return ": " + text + "\n\n"; }

std::string sse_retry(int milliseconds) { return "retry: " + std::to_string(milliseconds) + "\n\n"; }

}  // namespace zarnu::server
