// What the simulated team makes of the tasks that message and source actions create, and of
// links in plain messages.
#include <gtest/gtest.h>

#include "test_client.h"

namespace zarnu::server::testing {
namespace {

// Each test gets its own server and a client signed in as the QA user, with session set to that
// account's first session; create posts tasks into it and events_of reads their events back.
class MessageActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
  }
  // The body the client's message and source actions send.
  std::string create(const std::string& title, const std::string& input, Json hint, bool confirm = false) {
    // Every task is a CHAT in QUALITY mode addressed to all recipients of the session; only title,
    // input, hint and requireConfirmation vary between calls.
    Reply r = api.post("/workspace/tasks", {{"sessionId", session},
                                            {"taskType", "CHAT"},
                                            {"title", title},
                                            {"inputText", input},
                                            {"artifactIds", Json::array()},
                                            {"mode", "QUALITY"},
                                            {"requireConfirmation", confirm},
                                            {"chatScope", "SESSION"},
                                            {"recipientMode", "ALL"},
                                            {"workPackageHint", hint}});
    // Creation must answer 201; the reply's id is returned so callers can poll the task's status.
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data()["id"];
  }
  std::string status(const std::string& id) { return api.get("/workspace/tasks/" + id).data()["status"]; }
  // The task's events of one type.
  Json events_of(const std::string& task_id, const std::string& type) {
    Json out = Json::array();
    // The query asks for up to 80 of the session's events; the loop keeps those whose taskId and
    // eventType both match.
    Json events = api.get("/workspace/sessions/" + session + "/events?limit=80").data()["items"];
    for (auto& e : events) {
      if (e["taskId"] == task_id && e["eventType"] == type) out.push_back(e);
    }
    return out;
  }

  // server is declared before api so it is constructed first, since api's initializer reads
  // server.port().
  TestServer server;
  ApiClient api{server.port()};
  std::string session;
};

TEST_F(MessageActionsTest, PlanConfirmAndContinueRunAsTasksOfTheChat) {
  std::string plan = create("Follow up: Launch the spring campaign", "Launch the spring campaign",
                            {{"kind", "advance"}, {"intent", "turn_into_plan"}, {"sourceMessageId", "evt_1"}});
  std::string confirm = create("Needs confirmation: Pay the supplier", "Pay the supplier",
                               {{"kind", "confirmation"}, {"intent", "needs_confirmation"}}, true);
  std::string more = create("Continue: Draft the memo", "Draft the memo", {{"kind", "continue"}});

  // The plan and continue tasks need no confirmation, so both must reach COMPLETED; eventually
  // repeats the check.
  ASSERT_TRUE(eventually([&] { return status(plan) == "COMPLETED" && status(more) == "COMPLETED"; }));
  Json plans = events_of(plan, "AI_PLAN");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0]["actorKind"], "AI_AGENT");
  // rfind with position 0 returns 0 only when the plan text starts with this line.
  EXPECT_EQ(
      plans[0]["payload"]["planText"].get<std::string>().rfind("1. Confirm the goal: Launch the spring campaign", 0),
      0u);
  // A continue hint yields an answer but no plan, unlike the turn_into_plan hint.
  EXPECT_EQ(events_of(more, "AI_PLAN").size(), 0u);
  EXPECT_EQ(events_of(more, "AI_MESSAGE").size(), 1u);

  // A flagged message waits for a human before the teammate goes on.
  ASSERT_TRUE(eventually([&] { return status(confirm) == "WAITING_APPROVAL"; }));
  EXPECT_EQ(events_of(confirm, "APPROVAL_REQUESTED").size(), 1u);
  // The hint's kind is reported back on the task as workPackageKind.
  EXPECT_EQ(api.get("/workspace/tasks/" + confirm).data()["workPackageKind"], "confirmation");
}

TEST_F(MessageActionsTest, SourceActionsAndLinksLeaveSourceCards) {
  std::string summary =
      create("summarize: Q3 plan", "Summarize this source into a tight brief.\n\nQ3 plan\nhttps://docs.example.com/q3",
             {{"kind", "source-summarize"}, {"sourceId", "src_q3"}, {"sourceUrl", "https://docs.example.com/q3"}});
  // These three tasks carry no hint: two mention the same link and one has none, to test link
  // collection from plain messages.
  std::string first = create("Read this", "Please read https://docs.example.com/q3-plan/. Thanks", Json::object());
  std::string again = create("And again", "Again: https://docs.example.com/q3-plan/", Json::object());
  std::string plain = create("No link", "Nothing to collect here", Json::object());
  ASSERT_TRUE(eventually([&] {
    return status(summary) == "COMPLETED" && status(first) == "COMPLETED" && status(again) == "COMPLETED" &&
           status(plain) == "COMPLETED";
  }));

  Json notes = events_of(summary, "SOURCE_NOTE");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["payload"]["sourceId"], "src_q3");
  EXPECT_EQ(notes[0]["payload"]["sourceTitle"], "Q3 plan");
  EXPECT_EQ(notes[0]["payload"]["sourceUrl"], "https://docs.example.com/q3");
  // A source summary gives a note about the named source, not a newly collected source.
  EXPECT_EQ(events_of(summary, "SOURCE_COLLECTED").size(), 0u);

  Json found = events_of(first, "SOURCE_COLLECTED");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["payload"]["sourceUrl"], "https://docs.example.com/q3-plan/");
  EXPECT_EQ(found[0]["payload"]["sourceTitle"], "docs.example.com/q3-plan");
  // A second mention of the same URL reuses the first source's id instead of creating another.
  EXPECT_EQ(events_of(again, "SOURCE_COLLECTED")[0]["payload"]["sourceId"], found[0]["payload"]["sourceId"]);
  EXPECT_EQ(events_of(plain, "SOURCE_COLLECTED").size(), 0u);

  bool traced = false;
  Json traces = api.get("/workspace/tasks/" + first + "/traces").data()["items"];
  for (auto& t : traces) {
    // value() returns an empty string when toolName is absent, so traces without it simply don't
    // match.
    traced = traced || t.value("toolName", "") == "source-collector";
  }
  EXPECT_TRUE(traced);
}

}  // namespace
}  // namespace zarnu::server::testing
