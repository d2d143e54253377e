/*
 * Turns bridge JSON text into an IncomingCall and discards any message without the expected string
 * token or an integer id. A message without a string name is still returned, and its call keeps
 * the default failure.
 */
#include "page_message.h"

namespace zarnu::platform {

std::optional<IncomingCall> read_page_message(std::string_view text, std::string_view token) {
  // The third argument turns off exceptions, so bad JSON gives a discarded value that fails
  // is_object().
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  auto given_token = message.find("token");
  auto id = message.find("id");
  if (given_token == message.end() || !given_token->is_string() || given_token->get<std::string>() != token)
    return std::nullopt;
  if (id == message.end() || !id->is_number_integer()) return std::nullopt;

  IncomingCall incoming;
  incoming.id = id->get<std::int64_t>();
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return incoming;
  auto args = message.find("args");
  incoming.call = PageCall{name->get<std::string>(), args == message.end() ? Json::object() : std::move(*args)};
  return incoming;
}

}  // namespace zarnu::platform
