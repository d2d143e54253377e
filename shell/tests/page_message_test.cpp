/*
 * Tests read_page_message, which accepts raw page text only when it is a JSON object carrying the
 * page's token string and an integer id; anything else is dropped with no reply, since there is no
 * id to answer.
 */
#include "page_message.h"

#include <gtest/gtest.h>

namespace zarnu::platform {
namespace {

TEST(PageMessage, OnlyMessagesWithThePagesTokenAndAnIdAreAnswered) {
  const std::string token = "t0ken";
  const char* dropped[] = {
      "",
      "not json",
      "[1,2]",
      R"({"id":1,"name":"open_url"})",
      R"({"token":"other","id":1,"name":"open_url"})",
      R"({"token":5,"id":1,"name":"open_url"})",
      R"({"token":"t0ken","name":"open_url"})",
      R"({"token":"t0ken","id":"1","name":"open_url"})",
      R"({"token":"t0ken","id":1.5,"name":"open_url"})",
  };
  for (const char* text : dropped) EXPECT_FALSE(read_page_message(text, token)) << text;

  // A valid message yields the id and the call's name and arguments.
  auto call = read_page_message(R"({"token":"t0ken","id":7,"name":"open_url","args":{"url":"https://a"}})", token);
  ASSERT_TRUE(call && call->call);
  EXPECT_EQ(call->id, 7);
  EXPECT_EQ(call->call.value().name, "open_url");
  EXPECT_EQ(call->call.value().args, (Json{{"url", "https://a"}}));

  auto bare = read_page_message(R"({"token":"t0ken","id":8,"name":"capture_screenshot"})", token);
  ASSERT_TRUE(bare && bare->call);
  // Missing args become an empty object.
  EXPECT_EQ(bare->call.value().args, Json::object());

  // With a valid token and id but a null name, the message is still read so the error can be
  // answered under that id.
  auto nameless = read_page_message(R"({"token":"t0ken","id":9,"name":null})", token);
  ASSERT_TRUE(nameless);
  EXPECT_EQ(nameless->id, 9);
  ASSERT_FALSE(nameless->call);
  EXPECT_EQ(nameless->call.error(), "a call needs a command name");
}

}  // namespace
}  // namespace zarnu::platform
