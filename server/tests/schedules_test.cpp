// Scheduled hand-offs fired by the running scheduler worker, with the server clock moved
// forward instead of waiting for the firing minute.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

// The every-minute cron expression means a 61-second clock shift passes at least one firing
// minute; run_scheduler must be on or the worker never starts.
TEST(SchedulesWorker, FiresADueScheduleIntoItsChat) {
  Options options = TestServer::memory_options();
  options.run_scheduler = true;
  TestServer server(options);
  ApiClient api(server.port());
  api.login_qa();
  std::string session = api.first_session_id();

  Reply created =
      api.post("/schedules", {{"cronExpr", "* * * * *"}, {"promptText", "Minute check"}, {"sessionId", session}});
  ASSERT_EQ(created.status, 201) << created.raw;
  EXPECT_FALSE(created.data()["nextFiresAt"].is_null());

  Clock::set_offset(std::chrono::seconds(61));
  auto fired = [&] {
    Json events = api.get("/workspace/sessions/" + session + "/events?limit=80").data()["items"];
    for (auto& e : events) {
      // Event type, actor label and body must all match to count as the scheduled message.
      if (e["eventType"] == "USER_MESSAGE" && e["actorLabel"] == "Schedule" && e["body"] == "Minute check") return true;
    }
    return false;
  };
  bool seen = eventually(fired);
  // The offset is reset before ASSERT_TRUE, since a failing assert returns at once and would leave
  // the clock shifted for later tests.
  Clock::set_offset(std::chrono::seconds(0));
  ASSERT_TRUE(seen);
  Json schedule = api.get("/schedules").data()["schedules"][0];
  EXPECT_EQ(schedule["latestRun"]["status"], "TRIGGERED");
  EXPECT_EQ(api.get("/schedules/health").data()["worker"]["started"], true);
}

TEST(SchedulesWorker, ClockOffsetOption) {
  struct Case {
    const char* value;
    bool ok;
    int seconds;
  };
  // Whole numbers of either sign are expected to parse; "1.5", "soon" and "999999999" are expected
  // to yield an error text.
  for (const Case& c : {Case{"120", true, 120}, Case{"-3600", true, -3600}, Case{"1.5", false, 0},
                        Case{"soon", false, 0}, Case{"999999999", false, 0}}) {
    Options o;
    std::string error = parse_options({"--clock-offset", c.value}, o);
    // An empty error text means the option was accepted; the stored value is checked only then.
    EXPECT_EQ(error.empty(), c.ok) << c.value << ": " << error;
    if (c.ok) {
      EXPECT_EQ(o.clock_offset_seconds, c.seconds);
    }
  }
}

}  // namespace
}  // namespace zarnu::server::testing
