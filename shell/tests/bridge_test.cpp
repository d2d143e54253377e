/*
 * Tests of Bridge. Bridge takes a page call from a window and checks the command name against
 * default_permissions for that window's label. It runs the registry handler as a background task
 * and delivers the reply through a task posted to the event loop. FakePlatform runs nothing until
 * a test asks: handle_page_call only queues, run_workers runs the handlers, and run_main_queue
 * delivers what they posted. Refusals, bad arguments and thrown exceptions all come back as Result
 * errors whose exact text the page sees.
 */
#include "bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>

#include "fake_platform.h"

namespace zarnu::app {
namespace {

using platform::Json;
using platform::PageCall;
using testing::FakePlatform;

// The registry has four commands: ping_backend checks its url argument, open_url throws a
// non-exception value, capture_screenshot throws std::runtime_error, and secret_command is
// registered but not allowed. Two handlers capture this, so a Fixture must stay where it was
// built.
struct Fixture {
  Fixture() {
    auto table = std::make_shared<commands::Registry>();
    table->add("ping_backend", [this](const Json& args) -> Result<Json> {
      // The count goes up before the argument is checked, so calls counts every time the handler
      // ran, including runs that then fail on their arguments.
      ++calls;
      // On a missing or mistyped field, string_arg gives the error text checked in
      // ArgumentErrorsReachThePageAsPlainText.
      auto url = commands::string_arg(args, "ping_backend", "url");
      if (!url) return Result<Json>::failure(url.error());
      return Json{{"ok", true}, {"url", url.value()}};
    });
    // This throws an int, not a std::exception, so the bridge has no message to pass on and
    // answers with the generic text tested in AHandlerThatThrowsStillAnswers.
    table->add("open_url", [](const Json&) -> Result<Json> { throw 42; });
    table->add("capture_screenshot", [](const Json&) -> Result<Json> { throw std::runtime_error("boom"); });
    table->add("secret_command", [this](const Json&) -> Result<Json> {
      ++calls;
      return Json(nullptr);
    });
    registry = table;
    bridge.emplace(registry, default_permissions(), platform);
  }

  // A page call from the main window; the reply, once it has been given.
  std::optional<Result<Json>> call(std::string name, Json args) {
    // The reply stays empty if the bridge never calls back, so tests check `reply &&` before
    // reading it.
    std::optional<Result<Json>> reply;
    bridge->handle_page_call(window, PageCall{std::move(name), std::move(args)},
                             [&reply](Result<Json> r) { reply.emplace(std::move(r)); });
    // The order matters: the worker step runs the handler, which posts the reply to the main
    // queue. Running the main queue first would leave the reply undelivered.
    platform->run_workers();
    platform->run_main_queue();
    return reply;
  }

  // This is declared before window because members are initialised in declaration order, and
  // window is taken from platform.
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  testing::FakeWindow& window = platform->add_window("main");
  std::shared_ptr<const commands::Registry> registry;
  std::optional<Bridge> bridge;
  // It stays 0 when a call is refused before any handler runs.
  int calls = 0;
};

TEST(Bridge, RunsCommandsOnAWorkerAndRepliesOnTheEventLoop) {
  Fixture f;
  std::optional<Result<Json>> reply;
  f.bridge->handle_page_call(f.window, PageCall{"ping_backend", {{"url", "http://127.0.0.1:1"}}},
                             [&reply](Result<Json> r) { reply.emplace(std::move(r)); });
  EXPECT_EQ(f.calls, 0) << "nothing runs on the calling (event-loop) thread";
  // An accepted call queues exactly one background task and nothing else.
  ASSERT_EQ(f.platform->background.size(), 1u);
  f.platform->run_workers();
  EXPECT_EQ(f.calls, 1);
  EXPECT_FALSE(reply) << "the reply waits for the event loop";
  f.platform->run_main_queue();
  // `reply && *reply` first checks that a reply arrived, then that the Result holds a value.
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(reply->value(), (Json{{"ok", true}, {"url", "http://127.0.0.1:1"}}));
}

// An object lacking url gives an error that names the field. An array instead of an object gives
// an arguments-level error with no field name.
TEST(Bridge, ArgumentErrorsReachThePageAsPlainText) {
  Fixture f;
  auto reply = f.call("ping_backend", Json::object());
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "invalid args `url` for command `ping_backend`: missing field `url`");
  reply = f.call("ping_backend", Json::array());
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "invalid args for command `ping_backend`: invalid type: sequence, expected a map");
}

TEST(Bridge, RefusesCallsOutsideTheAllowedSetBeforeAnythingRuns) {
  Fixture f;
  // The refused names include one in the registry, a plugin-style name, the empty name and a
  // window-prefixed name. All get the same text, and nothing is queued.
  for (const char* name : {"secret_command", "plugin:fs|read_file", "", "window:close"}) {
    auto reply = f.call(name, Json::object());
    ASSERT_TRUE(reply && !*reply) << name;
    EXPECT_EQ(reply->error(), "`" + std::string(name) + "` is not allowed for window `main`");
  }
  EXPECT_EQ(f.calls, 0);
  EXPECT_TRUE(f.platform->background.empty());

  // Permissions follow the window label: ping_backend is allowed for main but refused for other.
  // The reply is already set without running either queue, so refusal is synchronous.
  auto& other = f.platform->add_window("other");
  std::optional<Result<Json>> reply;
  f.bridge->handle_page_call(other, PageCall{"ping_backend", {{"url", "x"}}},
                             [&reply](Result<Json> r) { reply.emplace(std::move(r)); });
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "`ping_backend` is not allowed for window `other`");
}

// An int throw becomes the generic text, while a std::exception becomes the command name followed
// by its message.
TEST(Bridge, AHandlerThatThrowsStillAnswers) {
  Fixture f;
  auto reply = f.call("open_url", {{"url", "x"}});
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "open_url: the command failed unexpectedly");
  reply = f.call("capture_screenshot", Json::object());
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "capture_screenshot: boom");
}

TEST(Bridge, SetsTheWindowTitle) {
  Fixture f;
  auto reply = f.call("window:set_title", {{"title", "Chats · Zarnu"}});
  ASSERT_TRUE(reply && *reply);
  EXPECT_TRUE(reply->value().is_null());
  EXPECT_EQ(f.window.title, "Chats · Zarnu");

  reply = f.call("window:set_title", {{"title", 5}});
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(),
            "invalid args `title` for command `window:set_title`: invalid type: integer `5`, expected a string");
  reply = f.call("window:set_title", nullptr);
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "invalid args `title` for command `window:set_title`: missing field `title`");

  // Making the fake window's set_title fail passes its error text through unchanged and leaves the
  // earlier title in place.
  f.window.failing = {"set_title"};
  reply = f.call("window:set_title", {{"title", "x"}});
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "set_title failed");
  EXPECT_EQ(f.window.title, "Chats · Zarnu");
}

TEST(Bridge, CommandMessagesAndLateWindowAnswersReachThePageOnTheEventLoop) {
  auto registry = std::make_shared<commands::Registry>();
  // A handler that takes a CallContext can send messages to the page with tell_page. They are
  // delivered on the event loop, in order, before the reply.
  registry->add("upload_drop", [](const Json&, const commands::CallContext& context) -> Result<Json> {
    context.tell_page({{"kind", "upload"}, {"sent", 1}});
    context.tell_page({{"kind", "upload"}, {"sent", 2}});
    return Json::array();
  });
  auto platform = std::make_shared<FakePlatform>();
  auto& window = platform->add_window("main");
  Bridge bridge(registry, default_permissions(), platform);
  platform::PageReply later;
  // This window call is dispatched directly, with no background task. It receives a PageReply it
  // may keep and call later.
  bridge.add_window_call("capture_screenshot",
                         [&later](platform::Window&, const Json&, const platform::PageReply& reply) { later = reply; });

  std::vector<std::string> page;
  auto tell = [&page](const Json& message) { page.push_back(message.dump()); };
  auto answer = [&page](Result<Json> r) { page.push_back(r ? "reply " + r.value().dump() : "error " + r.error()); };
  bridge.handle_page_call(window, PageCall{"upload_drop", Json::object(), tell}, answer);
  platform->run_workers();
  EXPECT_TRUE(page.empty()) << "nothing reaches the page from the worker thread";
  platform->run_main_queue();
  EXPECT_EQ(page,
            (std::vector<std::string>{R"({"kind":"upload","sent":1})", R"({"kind":"upload","sent":2})", "reply []"}));

  page.clear();
  bridge.handle_page_call(window, PageCall{"capture_screenshot", Json::object(), tell}, answer);
  EXPECT_TRUE(platform->background.empty()) << "the window's own facility, not the command of that name";
  ASSERT_TRUE(later);
  // Calling the kept reply delivers straight to answer, without running the main queue.
  later(Json{{"local_path", "/x.png"}});
  EXPECT_EQ(page, (std::vector<std::string>{R"(reply {"local_path":"/x.png"})"}));
}

// invoke_once uses a real thread, not FakePlatform. It applies the same permission check as a call
// from the window labelled main.
TEST(InvokeOnce, RunsTheCommandOnAnotherThreadThroughTheSameChecks) {
  auto registry = std::make_shared<commands::Registry>();
  std::thread::id ran_on;
  registry->add("ping_backend", [&ran_on](const Json& args) -> Result<Json> {
    ran_on = std::this_thread::get_id();
    return args;
  });
  registry->add("secret_command", [](const Json&) -> Result<Json> { return Json(1); });

  auto result = invoke_once(registry, default_permissions(), "ping_backend", {{"url", "u"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result.value(), (Json{{"url", "u"}}));
  EXPECT_NE(ran_on, std::this_thread::get_id());

  result = invoke_once(registry, default_permissions(), "secret_command", Json::object());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "`secret_command` is not allowed for window `main`");
}

}  // namespace
}  // namespace zarnu::app
