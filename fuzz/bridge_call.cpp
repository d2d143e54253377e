// A message from the page, as the bridge script posts it: read, checked against the window's
// allowed set, and handed to the shell's window calls or to a native command whose argument
// checks run (the commands themselves touch nothing here).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge.h"
#include "check.h"
#include "config.h"
#include "fake_platform.h"
#include "notifications.h"
#include "page_message.h"
#include "page_policy.h"

namespace {

using namespace zarnu;
using platform::Json;

constexpr std::string_view page_token = "0123456789abcdef";

std::shared_ptr<const commands::Registry> checking_registry() {
  static const auto registry = [] {
    auto made = std::make_shared<commands::Registry>();
    commands::register_native_commands(*made, commands::CommandMode::check_arguments);
    return made;
  }();
  return registry;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A refusal is one of the texts the page is meant to see, never an exception's own words.
bool expected_refusal(const std::string& text) {
  return starts_with(text, "invalid args") || starts_with(text, "unknown command `") ||
         text.find("` is not allowed for window `") != std::string::npos || starts_with(text, "refusing to open a") ||
         starts_with(text, "window:notify: the ") || starts_with(text, "window:use_server: the ") ||
         starts_with(text, "screenshot: ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto incoming = platform::read_page_message(std::string_view(reinterpret_cast<const char*>(data), size), page_token);
  if (!incoming || !incoming->call) return 0;

  auto desktop = std::make_shared<testing::FakePlatform>();
  testing::FakeWindow& window = desktop->add_window(std::string(app::main_window_label));
  app::Bridge bridge(checking_registry(), app::default_permissions(), desktop);
  bridge.add_window_call(std::string(app::notify_call), [&desktop](platform::Window& target, const Json& args) {
    return app::notify_from_page(*desktop, target, args);
  });
  app::ServerOrigins servers({"http://127.0.0.1:8080"}, "");
  bridge.add_window_call(std::string(app::use_server_call), [&servers](platform::Window&, const Json& args) {
    auto answer = app::use_server_from_page(servers, args);
    // Whatever the page names, the policy stays a list of origins.
    const auto policy = app::content_security_policy(servers.all(), std::nullopt);
    ZARNU_FUZZ_CHECK(policy.find_first_of(",\r\n\"") == std::string::npos);
    ZARNU_FUZZ_CHECK(std::count(policy.begin(), policy.end(), ';') == 10);
    return answer;
  });

  int replies = 0;
  bridge.handle_page_call(window, std::move(incoming->call.value()), [&](Result<Json> outcome) {
    ++replies;
    if (!outcome) ZARNU_FUZZ_CHECK(expected_refusal(outcome.error()));
    // The reply goes back into the page as a script literal.
    Json answer = {{"kind", "reply"}, {"id", incoming->id}, {"ok", outcome.ok()}};
    if (outcome)
      answer["value"] = std::move(outcome.value());
    else
      answer["error"] = outcome.error();
    ZARNU_FUZZ_CHECK(!answer.dump(-1, ' ', true, Json::error_handler_t::replace).empty());
  });
  desktop->run_workers();
  desktop->run_main_queue();
  ZARNU_FUZZ_CHECK(replies == 1);
  return 0;
}
