/*
 * Tests the page's notify call end to end through the bridge: the fixture registers
 * notify_from_page as a window call, sends page calls from a fake window and keeps the reply. A
 * notification is shown only while the window is hidden, unfocused or unable to report its focus,
 * and the reply tells the page whether it was shown. Activating a shown notification brings the
 * window up and sends the page a message with the notification's id. Argument errors, platform
 * failures and permission refusals all come back to the page as error text.
 */
#include "notifications.h"

#include <gtest/gtest.h>

#include <optional>

#include "bridge.h"
#include "fake_platform.h"

namespace zarnu::app {
namespace {

using platform::Json;
using platform::PageCall;
using testing::FakePlatform;

// The page of the main window calling "window:notify" through the bridge, as the shell wires it.
struct Fixture {
  Fixture() {
    // The bridge is built here rather than in a member initializer; platform and window are
    // already initialised when the constructor body runs, since their default initializers run
    // first.
    bridge.emplace(std::make_shared<commands::Registry>(), default_permissions(), platform);
    // The lambda keeps this, so the fixture must stay where it was constructed for the call to
    // reach its platform.
    bridge->add_window_call(std::string(notify_call), [this](platform::Window& w, const Json& args) {
      return notify_from_page(*platform, w, args);
    });
  }

  // The reply is filled only if the callback runs before handle_page_call returns, so an empty
  // optional means no answer came on the spot; without from, the call comes from the main window.
  std::optional<Result<Json>> notify(Json args, platform::Window* from = nullptr) {
    std::optional<Result<Json>> reply;
    bridge->handle_page_call(from ? *from : window, PageCall{std::string(notify_call), std::move(args)},
                             [&reply](Result<Json> r) { reply.emplace(std::move(r)); });
    return reply;
  }

  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  // Declared after platform so the window is added to an already built fake.
  testing::FakeWindow& window = platform->add_window("main");
  std::optional<Bridge> bridge;
};

const Json approval = {{"id", "approval:apr_1"}, {"title", "Send the offer"}, {"body", "Iris · Contract Review"}};

TEST(Notifications, ShownOnlyWhileTheWindowIsHiddenOrUnfocused) {
  struct Case {
    bool visible, active, shown;
  };
  // Visible and active means the window is already in view, so nothing is shown and the reply says
  // shown false; the other two cases show one notification carrying the page's id, title and body.
  for (auto c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, true}}) {
    Fixture f;
    f.window.visible = c.visible;
    f.window.active = c.active;
    auto reply = f.notify(approval);
    ASSERT_TRUE(reply && *reply) << "answered at once, on the event loop";
    EXPECT_EQ(reply->value(), (Json{{"shown", c.shown}})) << c.visible << c.active;
    ASSERT_EQ(f.platform->notifications.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(f.platform->notifications[0].id, "approval:apr_1");
      EXPECT_EQ(f.platform->notifications[0].title, "Send the offer");
      EXPECT_EQ(f.platform->notifications[0].body, "Iris · Contract Review");
    }
  }
}

TEST(Notifications, AWindowThatCannotSayWhereItStandsStillNotifies) {
  Fixture f;
  f.window.visible = true;
  f.window.active = true;
  // A failing focus query counts as not focused, so the notification is still shown.
  f.window.failing = {"is_active"};
  auto reply = f.notify(approval);
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(reply->value(), (Json{{"shown", true}}));
}

TEST(Notifications, ActivationBringsTheWindowUpAndTellsThePage) {
  Fixture f;
  ASSERT_TRUE(f.notify(approval)->ok());
  // Sending a notification installs the platform's activation handler, which is why it is checked
  // before being called.
  ASSERT_TRUE(f.platform->notification_activated);
  f.platform->log.clear();
  f.platform->notification_activated("approval:apr_1");
  // Activation brings the window up with show, restore and focus, and only then tells the page.
  EXPECT_EQ(f.platform->log, (testing::Log{"main.show", "main.restore", "main.focus", "main.send_to_page"}));
  EXPECT_TRUE(f.window.visible);
  ASSERT_EQ(f.window.page_messages.size(), 1u);
  EXPECT_EQ(f.window.page_messages[0],
            (Json{{"kind", "notification"}, {"id", "approval:apr_1"}, {"action", "activated"}}));

  // The window may be gone by the time the user clicks.
  f.platform->windows.clear();
  f.platform->log.clear();
  f.platform->notification_activated("approval:apr_1");
  // The handler looks the window up when called, so with no window it logs nothing.
  EXPECT_TRUE(f.platform->log.empty());
}

TEST(Notifications, LongTextsAreCutAtACharacterAndTheBodyIsOptional) {
  Fixture f;
  std::string long_title;
  // 130 copies of a three-byte character; the title is cut to 120 characters, not 120 bytes, and
  // an ellipsis is appended.
  for (int i = 0; i < 130; ++i) long_title += "审";
  ASSERT_TRUE(f.notify({{"id", "a"}, {"title", long_title}})->ok());
  ASSERT_TRUE(f.notify({{"id", "b"}, {"title", "x"}, {"body", nullptr}})->ok());
  const auto& shown = f.platform->notifications;
  ASSERT_EQ(shown.size(), 2u);
  std::string expected;
  for (int i = 0; i < 120; ++i) expected += "审";
  EXPECT_EQ(shown[0].title, expected + "…");
  // A missing body and a null body both become empty.
  EXPECT_EQ(shown[0].body, "");
  EXPECT_EQ(shown[1].body, "");
}

TEST(Notifications, BadArgumentsAndRefusalsReachThePageAsText) {
  struct Case {
    Json args;
    std::string error;
  };
  // Type and presence errors name the field and the command; a title of only spaces counts as
  // empty; ids of 0 and 201 bytes both fall outside the 1 to 200 byte range.
  const std::vector<Case> cases = {
      {{{"title", "t"}}, "invalid args `id` for command `window:notify`: missing field `id`"},
      {{{"id", "a"}}, "invalid args `title` for command `window:notify`: missing field `title`"},
      {{{"id", "a"}, {"title", "t"}, {"body", 5}},
       "invalid args `body` for command `window:notify`: invalid type: integer `5`, expected a string"},
      {{{"id", "a"}, {"title", "  "}}, "window:notify: the title is empty"},
      {{{"id", ""}, {"title", "t"}}, "window:notify: the id must hold 1 to 200 bytes"},
      {{{"id", std::string(201, 'x')}, {"title", "t"}}, "window:notify: the id must hold 1 to 200 bytes"},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto reply = f.notify(c.args);
    ASSERT_TRUE(reply && !*reply) << c.args.dump();
    EXPECT_EQ(reply->error(), c.error);
    EXPECT_TRUE(f.platform->notifications.empty());
  }

  Fixture f;
  f.platform->notifications_fail = true;
  auto failed = f.notify(approval);
  ASSERT_TRUE(failed && !*failed);
  // A platform failure reaches the page prefixed with the call name.
  EXPECT_EQ(failed->error(), "window:notify: no notification server");

  // Only the main window holds the permission.
  auto& other = f.platform->add_window("other");
  f.platform->notifications_fail = false;
  auto refused = f.notify(approval, &other);
  ASSERT_TRUE(refused && !*refused);
  // The refusal comes from the bridge's permission check before notify_from_page runs, so nothing
  // is shown.
  EXPECT_EQ(refused->error(), "`window:notify` is not allowed for window `other`");
  EXPECT_TRUE(f.platform->notifications.empty());
}

}  // namespace
}  // namespace zarnu::app
