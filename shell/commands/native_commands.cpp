#include "registry.h"

namespace zarnu::commands {

// Placeholder until the command implementations land: every command answers with a failure.
void register_native_commands(Registry& registry) {
  for (const char* name : {"upload_drop", "read_dropped_file", "open_url", "ping_backend", "capture_screenshot"}) {
    registry.add(name, [name](const Json&) { return Result<Json>::failure(std::string(name) + ": not available yet"); });
  }
}

}  // namespace zarnu::commands
