/*
 * Drives the native commands through Registry::invoke, the way the page calls them, and tests
 * open_url directly with an opener that records its calls. The first test expects each malformed
 * argument set to fail with an exact text before any work starts. The second runs each command
 * once against a temporary file and a local test server. The OpenUrl tests check which addresses
 * reach the opener and that the opener's failure text is passed through.
 */
#include <gtest/gtest.h>

#include "open_url.h"
#include "registry.h"
#include "temp_dir.h"
#include "test_server.h"

namespace zarnu::commands {
namespace {

using testing::TempDir;
using testing::TestServer;

// register_native_commands is left in its default run mode, so the commands really act.
Registry native_registry() {
  Registry registry;
  register_native_commands(registry);
  return registry;
}

TEST(NativeCommands, ArgumentsAreCheckedBeforeTheCommandRuns) {
  const Registry registry = native_registry();
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  for (const auto& c : {
           // upload_drop checks its nested fields inside one argument, so those errors name the
           // field `args`. The rows also show the order of its checks: paths before backendUrl,
           // then ids, which must have one entry per path, no repeats and no empty entries.
           Case{"ping_backend", "{}", "invalid args `url` for command `ping_backend`: missing field `url`"},
           Case{"ping_backend", R"({"url":5})",
                "invalid args `url` for command `ping_backend`: invalid type: integer `5`, expected a string"},
           Case{"open_url", R"({"url":null})",
                "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
           Case{"read_dropped_file", R"({"maxBytes":3})",
                "invalid args `path` for command `read_dropped_file`: missing field `path`"},
           Case{"read_dropped_file", R"({"path":"/x","maxBytes":-1})",
                "invalid args `maxBytes` for command `read_dropped_file`: invalid type: integer `-1`, expected u64"},
           Case{"upload_drop", "{}", "invalid args `args` for command `upload_drop`: missing field `args`"},
           Case{"upload_drop", R"({"args":[]})",
                "invalid args `args` for command `upload_drop`: invalid type: sequence, expected a map"},
           Case{"upload_drop", R"({"args":{"backendUrl":"http://x"}})",
                "invalid args `args` for command `upload_drop`: missing field `paths`"},
           Case{"upload_drop", R"({"args":{"paths":"/a"}})",
                "invalid args `args` for command `upload_drop`: invalid type: string \"/a\", expected a sequence"},
           Case{"upload_drop", R"({"args":{"paths":[1],"backendUrl":"http://x"}})",
                "invalid args `args` for command `upload_drop`: invalid type: integer `1`, expected a string"},
           Case{"upload_drop", R"({"args":{"paths":[]}})",
                "invalid args `args` for command `upload_drop`: missing field `backendUrl`"},
           Case{"upload_drop", R"({"args":{"paths":[],"backendUrl":"http://x","projectId":7}})",
                "invalid args `args` for command `upload_drop`: invalid type: integer `7`, expected a string"},
           Case{"upload_drop", R"({"args":{"paths":["/a"],"backendUrl":"http://x","ids":"a"}})",
                "invalid args `args` for command `upload_drop`: invalid type: string \"a\", expected a sequence"},
           Case{"upload_drop", R"({"args":{"paths":["/a"],"backendUrl":"http://x","ids":[1]}})",
                "invalid args `args` for command `upload_drop`: invalid type: integer `1`, expected a string"},
           Case{"upload_drop", R"({"args":{"paths":["/a","/b"],"backendUrl":"http://x","ids":["a"]}})",
                "invalid args `args` for command `upload_drop`: `ids` must hold one id for each of `paths`"},
           Case{"upload_drop", R"({"args":{"paths":["/a","/b"],"backendUrl":"http://x","ids":["a","a"]}})",
                "invalid args `args` for command `upload_drop`: `ids` must not repeat"},
           Case{"upload_drop", R"({"args":{"paths":["/a"],"backendUrl":"http://x","ids":[""]}})",
                "invalid args `args` for command `upload_drop`: `ids` must not be empty"},
           Case{"cancel_upload", "{}", "invalid args `id` for command `cancel_upload`: missing field `id`"},
       }) {
    // Each case's arguments are parsed from text, so the types seen are the ones JSON parsing
    // gives.
    auto result = registry.invoke(c.command, Json::parse(c.args));
    ASSERT_FALSE(result) << c.command << " " << c.args;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(NativeCommands, RunThroughTheRegistry) {
  const Registry registry = native_registry();
  TempDir dir;
  TestServer server;
  // The server answers 503, and the ping still succeeds, because any status counts as an answer.
  server.reply_with({testing::Reply{503, "{}"}});

  // A trailing slash on the backend address is accepted.
  auto ping = registry.invoke("ping_backend", {{"url", server.url() + "/"}});
  ASSERT_TRUE(ping) << ping.error();
  EXPECT_EQ(ping.value()["ok"], false);
  EXPECT_EQ(ping.value()["status"], 503);

  auto path = dir.write("hello.txt", "hello");
  // A null maxBytes falls back to the default limit.
  auto text = registry.invoke("read_dropped_file", {{"path", path}, {"maxBytes", nullptr}});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), "hello");

  // projectId passes the type check as a string, but a value of only spaces then fails with its
  // own wording rather than the invalid-args form. A null sessionId is accepted.
  auto blank = registry.invoke("upload_drop", Json::parse(R"({"args":{"paths":[],"backendUrl":"http://x",
                                                          "projectId":"   ","sessionId":null}})"));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "projectId required for artifact upload");

  // Through the registry alone, capture_screenshot fails with a fixed text.
  auto screenshot = registry.invoke("capture_screenshot", Json::object());
  ASSERT_FALSE(screenshot);
  EXPECT_EQ(screenshot.error(), "screenshot: only the running app can take a screenshot");

  // The refusal names the scheme in backticks.
  auto refused = registry.invoke("open_url", {{"url", "file:///etc/passwd"}});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("`file`"), std::string::npos) << refused.error();
}

TEST(OpenUrl, HandsOnlyWebAndMailAddressesToTheSystem) {
  struct Case {
    const char* url;
    const char* refusal;  // nullptr: handed on unchanged
  };
  for (const auto& c : {
           // A space in the query and an upper-case scheme are both handed on, and the opener gets
           // the original text, not a lower-cased copy.
           Case{"https://example.com/a?b=c d", nullptr},
           Case{"HTTP://example.com", nullptr},
           Case{"mailto:team@example.com", nullptr},
           Case{"file:///etc/passwd",
                "refusing to open a `file` address: only http, https and mailto addresses are opened"},
           Case{"javascript:alert(1)",
                "refusing to open a `javascript` address: only http, https and mailto addresses are opened"},
           Case{"Vnc+SSH://host",
                "refusing to open a `vnc+ssh` address: only http, https and mailto addresses are opened"},
           Case{"/usr/bin/xterm",
                "refusing to open an address without a scheme: only http, https and mailto addresses are opened"},
           Case{"-e foo",
                "refusing to open an address without a scheme: only http, https and mailto addresses are opened"},
       }) {
    // Every call to the opener is recorded, so a refusal must leave this list empty, showing
    // nothing reached the system.
    std::vector<std::string> opened;
    auto result = open_url(c.url, [&opened](const std::string& url) {
      opened.push_back(url);
      return Result<Unit>(Unit{});
    });
    if (c.refusal) {
      ASSERT_FALSE(result) << c.url;
      EXPECT_EQ(result.error(), c.refusal);
      EXPECT_TRUE(opened.empty());
    } else {
      ASSERT_TRUE(result) << c.url << ": " << result.error();
      EXPECT_EQ(opened, std::vector<std::string>{c.url});
    }
  }
}

TEST(OpenUrl, PassesTheHandlersFailureOn) {
  // The opener's failure text comes back word for word.
  auto result = open_url("https://example.com",
                         [](const std::string&) { return Result<Unit>::failure("Operation not supported"); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Operation not supported");
}

}  // namespace
}  // namespace zarnu::commands
