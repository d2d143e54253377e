/*
 * Handles two page calls about getting the user's attention: one shows a desktop notification, the
 * other sets the tray entry's attention state. Each checks its arguments first and fails with the
 * call's name in the text. It then asks whether the window is both visible and active. When it is,
 * no notification is shown and tray attention stays off.
 */
#include "notifications.h"

#include <string>

#include "config.h"
#include "registry.h"

namespace zarnu::app {

using platform::Json;

namespace {

// Desktops show a line or two; longer texts from the server are cut rather than refused.
constexpr std::size_t title_limit = 120;
constexpr std::size_t body_limit = 300;
constexpr std::size_t id_limit = 200;

void ignore(const Result<Unit>&) {}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `limit` characters of UTF-8 text, with "…" when something was cut.
std::string shortened(const std::string& text, std::size_t limit) {
  // Counts characters by their lead bytes and skips continuation bytes, so a multi-byte character
  // is never split. With limit 2, "héllo" is cut at the first "l", giving "hé…".
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
    if (count == limit) return text.substr(0, i) + "…";
    ++count;
  }
  return text;
}

// A question that fails counts as "not looking": a missed notice costs more than an extra one.
bool user_is_looking(platform::Window& window) {
  auto visible = window.is_visible();
  auto active = window.is_active();
  return visible && visible.value() && active && active.value();
}

}  // namespace

Result<Json> notify_from_page(platform::Platform& platform, platform::Window& window, const Json& args) {
  const std::string call(notify_call);
  auto id = commands::string_arg(args, call, "id");
  if (!id) return Result<Json>::failure(id.error());
  auto title = commands::string_arg(args, call, "title");
  if (!title) return Result<Json>::failure(title.error());
  std::string body;
  // A missing or null body means an empty body; any other non-string value fails the call.
  if (auto it = args.find("body"); it != args.end() && !it->is_null()) {
    if (!it->is_string())
      return Result<Json>::failure(commands::invalid_args(call, "body", commands::invalid_type(*it, "a string")));
    body = it->get<std::string>();
  }
  // The id is limited in bytes, not characters, and may not be empty.
  if (id.value().empty() || id.value().size() > id_limit)
    return Result<Json>::failure(call + ": the id must hold 1 to 200 bytes");
  if (title.value().find_first_not_of(" \t\r\n") == std::string::npos)
    return Result<Json>::failure(call + ": the title is empty");

  // A user who is looking gets no notification, and the call still succeeds.
  if (user_is_looking(window)) return Json{{"shown", false}};

  platform::DesktopNotification notification{
      .id = id.value(), .title = shortened(title.value(), title_limit), .body = shortened(body, body_limit)};
  // The callback keeps the window's label, not the window, and looks the window up again when the
  // notification is activated. A window closed meanwhile is skipped, and each step of raising it
  // is best effort.
  auto shown = platform.show_notification(notification, [&platform, label = window.label()](const std::string& key) {
    platform::Window* target = platform.find_window(label);
    if (!target) return;
    ignore(target->show());
    ignore(target->restore());
    ignore(target->focus());
    ignore(target->send_to_page({{"kind", "notification"}, {"id", key}, {"action", "activated"}}));
  });
  if (!shown) return Result<Json>::failure(call + ": " + shown.error());
  return Json{{"shown", true}};
}

Result<Json> unread_from_page(platform::Platform& platform, platform::Window& window, const Json& args) {
  const std::string call(set_unread_call);
  auto unread = commands::bool_arg(args, call, "unread");
  if (!unread) return Result<Json>::failure(unread.error());
  // Attention is on only when something is unread and the user is not looking. The answer reports
  // the state actually set.
  const bool attention = unread.value() && !user_is_looking(window);
  auto set = platform.set_tray_attention(attention);
  if (!set) return Result<Json>::failure(call + ": " + set.error());
  return Json{{"attention", attention}};
}

}  // namespace zarnu::app
