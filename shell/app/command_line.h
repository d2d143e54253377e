#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace zarnu::app {

struct Invocation {
  std::string command;
  std::string args_json;
};

struct Options {
  bool help = false;
  bool version = false;
  bool dev = false;
  bool hidden = false;
  std::optional<std::string> backend_url;
  std::optional<Invocation> invoke;
};

// Fails with a one-line text for an unknown option or a missing value.
Result<Options> parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace zarnu::app
