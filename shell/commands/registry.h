#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "result.h"

namespace zarnu::commands {

// Ordered, so results keep their keys in the order the page documents them.
using Json = nlohmann::ordered_json;

// What a running command may do besides answering.
struct CallContext {
  // Hands a message to the page that made the call (upload progress). Callable from the
  // worker thread; does nothing when no page is listening.
  std::function<void(const Json& message)> tell_page = [](const Json&) {};
};

using Handler = std::function<Result<Json>(const Json& args)>;
using ContextHandler = std::function<Result<Json>(const Json& args, const CallContext& context)>;

// The table of native commands the page may call by name. A handler is blocking and
// runs on a worker thread; it validates its own arguments with the helpers below so a
// missing or mistyped argument fails before any work starts.
class Registry {
 public:
  void add(std::string name, Handler handler);
  void add(std::string name, ContextHandler handler);
  bool has(std::string_view name) const;
  // Unknown names fail with "unknown command `name`"; a non-object argument value fails
  // with the deserialisation message.
  Result<Json> invoke(std::string_view name, const Json& args, const CallContext& context = {}) const;

 private:
  std::map<std::string, ContextHandler, std::less<>> handlers_;
};

// Argument readers. Failures read
//   invalid args `field` for command `name`: missing field `field`
//   invalid args `field` for command `name`: invalid type: integer `5`, expected a string
Result<std::string> string_arg(const Json& args, std::string_view command, std::string_view field);
Result<Json> object_arg(const Json& args, std::string_view command, std::string_view field);
Result<bool> bool_arg(const Json& args, std::string_view command, std::string_view field);
// Absent or null give `fallback`; a negative or non-integer number is a type error.
Result<std::uint64_t> optional_unsigned_arg(const Json& args, std::string_view command, std::string_view field,
                                            std::uint64_t fallback);

// The text of the deserialisation failure, for checks a command makes inside a nested object.
std::string invalid_args(std::string_view command, std::string_view field, std::string_view detail);
// "invalid type: integer `5`, expected a string", in the wording serde-style decoders use.
std::string invalid_type(const Json& value, std::string_view expected);

// `check_arguments`: each command reads and checks its arguments, then stops with null instead
// of touching files, the network or the desktop (fuzzing the checks).
enum class CommandMode { run, check_arguments };

// Adds the native commands (upload_drop with cancel_upload, read_dropped_file, open_url,
// ping_backend, capture_screenshot). Defined in native_commands.cpp.
void register_native_commands(Registry& registry, CommandMode mode = CommandMode::run);

}  // namespace zarnu::commands
