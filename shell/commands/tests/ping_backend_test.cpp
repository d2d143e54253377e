/*
 * Tests ping_backend against a local TestServer. ok follows the 200–299 range, and the request is
 * a GET of /health whatever trailing slashes the address had. No Authorization or Cookie header is
 * sent. The result arrives once the headers are in, even while the body is held back, and bad
 * addresses or a closed port fail with a non-empty text.
 */
#include "ping_backend.h"

#include <gtest/gtest.h>

#include "test_server.h"

namespace zarnu::commands {
namespace {

using testing::Reply;
using testing::TestServer;

TEST(PingBackend, ReportsTheStatusOfHealth) {
  struct Case {
    int status;
    bool ok;
  };
  for (auto [status, ok] :
       {Case{200, true}, Case{204, true}, Case{299, true}, Case{503, false}, Case{404, false}, Case{301, false}}) {
    TestServer server;
    server.reply_with({Reply{status, "{\"status\":\"ok\"}", "application/json"}});
    auto result = ping_backend(server.url());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value()["ok"], ok) << status;
    EXPECT_EQ(result.value()["status"], status);
    EXPECT_TRUE(result.value()["latency_ms"].is_number_integer());
    EXPECT_GE(result.value()["latency_ms"].get<std::int64_t>(), 0);
    // The serialised JSON starts with "ok" because Json is ordered_json.
    EXPECT_EQ(result.value().dump().substr(0, 6), "{\"ok\":") << "keys keep their documented order";
  }
}

TEST(PingBackend, ChecksTheAddressWithoutTrailingSlashes) {
  TestServer server;
  // "", "/" and "///" must all reach the same /health path, which the checks on the recorded
  // requests below confirm.
  for (std::string suffix : {"", "/", "///"}) {
    ASSERT_TRUE(ping_backend(server.url() + suffix));
  }
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/health");
    EXPECT_FALSE(request.headers.count("Authorization"));
    EXPECT_FALSE(request.headers.count("Cookie"));
  }
}

TEST(PingBackend, ResolvesOnceTheHeadersArriveWithoutWaitingForTheBody) {
  TestServer server;
  // On "/stall" the server holds back the body, and stalled_body_released shows the ping did not
  // wait for it.
  auto result = ping_backend(server.url() + "/stall");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value()["status"], 200);
  EXPECT_FALSE(server.stalled_body_released()) << "the answer body was still held back when the ping resolved";
}

TEST(PingBackend, FailsWithTheClientTextWhenNothingAnswers) {
  // The cases are a malformed address, one without a scheme, an ftp address, an empty string and a
  // port nothing listens on.
  for (const std::string& url :
       {std::string("not a url"), std::string("localhost:8080"), std::string("ftp://127.0.0.1/"), std::string(""),
        "http://127.0.0.1:" + std::to_string(testing::closed_port())}) {
    auto result = ping_backend(url);
    ASSERT_FALSE(result) << url;
    EXPECT_FALSE(result.error().empty());
  }
}

}  // namespace
}  // namespace zarnu::commands
