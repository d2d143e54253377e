/*
 * Keeps the native command handlers in a map keyed by name and runs them by name, with helpers for
 * reading and reporting arguments. Handlers without a context are wrapped to ignore it, so the map
 * holds a single handler type. invoke looks up the name, treats null arguments as an empty object
 * and rejects any other non-object. It turns a std::exception from a handler into a failure. The
 * argument readers find a field and build their failure texts with invalid_args and invalid_type,
 * so every command words its errors the same way.
 */
#include "registry.h"

#include <cstdint>

namespace zarnu::commands {

void Registry::add(std::string name, Handler handler) {
  // Assigning through operator[] means adding a name that is already present replaces its earlier
  // handler.
  handlers_[std::move(name)] = [handler = std::move(handler)](const Json& args, const CallContext&) {
    return handler(args);
  };
}

void Registry::add(std::string name, ContextHandler handler) { handlers_[std::move(name)] = std::move(handler); }

bool Registry::has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

Result<Json> Registry::invoke(std::string_view name, const Json& args, const CallContext& context) const {
  // The std::less<> comparator lets a string_view be looked up without building a std::string.
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return Result<Json>::failure("unknown command `" + std::string(name) + "`");
  // Null arguments become an empty map, so a command whose arguments are all optional can be
  // called with none.
  const Json& object = args.is_null() ? Json::object() : args;
  if (!object.is_object())
    return Result<Json>::failure("invalid args for command `" + std::string(name) +
                                 "`: " + invalid_type(object, "a map"));
  // Only std::exception is caught, and its text is prefixed with the command name.
  try {
    return it->second(object, context);
  } catch (const std::exception& e) {
    // A handler that throws is a bug, but the page still gets an answer.
    return Result<Json>::failure(std::string(name) + ": " + e.what());
  }
}

std::string invalid_args(std::string_view command, std::string_view field, std::string_view detail) {
  return "invalid args `" + std::string(field) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string invalid_type(const Json& value, std::string_view expected) {
  std::string what;
  switch (value.type()) {
    case Json::value_t::null:
      what = "null";
      break;
    case Json::value_t::boolean:
      // For example: boolean `true`.
      what = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // dump writes the number itself, as in integer `5`. For strings, dump keeps the JSON quotes
      // and escapes, as in string "/a".
      what = "integer `" + value.dump() + "`";
      break;
    case Json::value_t::number_float:
      what = "floating point `" + value.dump() + "`";
      break;
    case Json::value_t::string:
      what = "string " + value.dump();
      break;
    case Json::value_t::array:
      what = "sequence";
      break;
    case Json::value_t::object:
      what = "map";
      break;
    // Covers the remaining value types, such as binary.
    default:
      what = "value";
      break;
  }
  return "invalid type: " + what + ", expected " + std::string(expected);
}

namespace {
// Returns a pointer into args, so it stays valid only while args lives.
const Json* find_field(const Json& args, std::string_view field) {
  auto it = args.find(std::string(field));
  return it == args.end() ? nullptr : &*it;
}
}  // namespace

Result<std::string> string_arg(const Json& args, std::string_view command, std::string_view field) {
  const Json* v = find_field(args, field);
  if (!v)
    return Result<std::string>::failure(invalid_args(command, field, "missing field `" + std::string(field) + "`"));
  if (!v->is_string()) return Result<std::string>::failure(invalid_args(command, field, invalid_type(*v, "a string")));
  return v->get<std::string>();
}

Result<Json> object_arg(const Json& args, std::string_view command, std::string_view field) {
  const Json* v = find_field(args, field);
  if (!v) return Result<Json>::failure(invalid_args(command, field, "missing field `" + std::string(field) + "`"));
  if (!v->is_object()) return Result<Json>::failure(invalid_args(command, field, invalid_type(*v, "a map")));
  return *v;
}

Result<bool> bool_arg(const Json& args, std::string_view command, std::string_view field) {
  const Json* v = find_field(args, field);
  if (!v) return Result<bool>::failure(invalid_args(command, field, "missing field `" + std::string(field) + "`"));
  if (!v->is_boolean()) return Result<bool>::failure(invalid_args(command, field, invalid_type(*v, "a boolean")));
  return v->get<bool>();
}

Result<std::uint64_t> optional_unsigned_arg(const Json& args, std::string_view command, std::string_view field,
                                            std::uint64_t fallback) {
  const Json* v = find_field(args, field);
  // Null counts as absent, so a page may send null to ask for the fallback.
  if (!v || v->is_null()) return fallback;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  // Covers integers stored as signed. A negative value such as -1 falls through to "invalid type:
  // integer `-1`, expected u64".
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return Result<std::uint64_t>::failure(invalid_args(command, field, invalid_type(*v, "u64")));
}

}  // namespace zarnu::commands
