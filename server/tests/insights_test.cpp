/*
 * Drives a test server through its HTTP API to check the workspace's summary views. These are
 * output counts since an instant, per-teammate growth, company goals quoted in plans, and pending
 * approvals on the home screen. The fixture signs in the QA account and records its first session
 * and project. Its run() helper posts a task and polls until the task is COMPLETED, so each count
 * is read only after the work it counts has finished. Each test builds a fresh server, so every
 * count starts from that account's initial state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/clock.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

class InsightsTest : public ::testing::Test {
 protected:
  // Each test gets its own server, so the first session and project are the ones the QA login
  // starts with.
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
    project = api.first_project_id();
  }
  // Sends a message and waits until the team has finished it.
  std::string run(const std::string& text, const std::string& kind = "", const std::string& agent = "") {
    // Kind and agent are sent only when given, which leaves the server to pick them otherwise; the
    // growth test relies on unaddressed work going to the first teammate.
    Json body = {{"sessionId", session}, {"inputText", text}};
    if (!kind.empty()) body["workPackageKind"] = kind;
    if (!agent.empty()) body["sessionAgentId"] = agent;
    Reply r = api.post("/workspace/tasks", body);
    EXPECT_EQ(r.status, 201) << r.raw;
    std::string id = r.data()["id"];
    // If the task never completes, the expectation fails but run still returns the id, so later
    // calls go on against an unfinished task.
    EXPECT_TRUE(eventually([&] { return api.get("/workspace/tasks/" + id).data()["status"] == "COMPLETED"; }));
    return id;
  }
  Json agents() { return api.get("/workspace/sessions/" + session + "/session-agents").data()["items"]; }
  // Finds a growth or agent item by agentId and returns a null Json when none matches, which the
  // archive check tests with is_null.
  static Json entry_of(const Json& items, const std::string& agent_id) {
    for (const auto& it : items) {
      if (it["agentId"] == agent_id) return it;
    }
    return nullptr;
  }

  TestServer server;
  ApiClient api{server.port()};
  std::string session, project;
};

TEST_F(InsightsTest, OutputsSinceAMomentAreCountedByKind) {
  // The start lies a minute in the past so all four tasks created next fall after it.
  std::string start = iso_time(Clock::now() - std::chrono::minutes(1));
  run("Draft the onboarding guide", "doc");
  run("Fix the login redirect", "code");
  // Of the four tasks, one is a doc by kind, one is a commit by kind, one is an email inferred
  // from its text alone, and the summary task falls in none of the three counts checked.
  run("Draft an email about this.");
  run("Summarize the contract");
  Json counts = api.get("/workspace/outputs/summary?since=" + start).data();
  EXPECT_EQ(counts["docs"], 1);
  EXPECT_EQ(counts["commits"], 1);
  EXPECT_EQ(counts["emails"], 1);

  // An instant an hour ahead excludes every task, showing that since is a lower bound.
  std::string later = iso_time(Clock::now() + std::chrono::hours(1));
  Json none = api.get("/workspace/outputs/summary?since=" + later).data();
  EXPECT_EQ(none["docs"], 0);
  EXPECT_EQ(none["commits"], 0);
  EXPECT_EQ(none["emails"], 0);
  // Without a moment the count starts at midnight UTC, which these tasks are after.
  EXPECT_EQ(api.get("/workspace/outputs/summary").data()["commits"], 1);

  // since must be ISO time; a word is answered with 400 and the INVALID_QUERY code.
  Reply bad = api.get("/workspace/outputs/summary?since=yesterday");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "INVALID_QUERY");
  // The call with false as its last argument must get 401, so the summary route needs sign-in.
  EXPECT_EQ(api.request("GET", "/workspace/outputs/summary", std::nullopt, {}, false).status, 401);
}

TEST_F(InsightsTest, GrowthCountsEachTeammatesFinishedTasksAndTraining) {
  Json team = agents();
  // The test relies on the session's agent order: index 0 is the teammate that takes unaddressed
  // work.
  std::string iris = team[0]["id"], rex = team[1]["id"], sana = team[2]["id"];
  std::string start = iso_time(Clock::now() - std::chrono::minutes(1));
  run("Check the indemnity clause");        // the first teammate takes unaddressed work
  run("Rate the liability risk", "", rex);  // a mention goes to that teammate
  // A correction of Sana's reply, as the message menu writes it.
  Reply trained =
      api.post("/workspace/sessions/" + session + "/tool-result", {{"title", "Sana received a correction"},
                                                                   {"text", "Use the short form"},
                                                                   {"workPackageKind", "memory_training"},
                                                                   {"sessionAgentId", "Sana"},
                                                                   {"targetAgentName", "Sana"},
                                                                   {"toolName", "zarnu-agent-memory-domain"},
                                                                   {"status", "SUCCESS"}});
  ASSERT_EQ(trained.status, 201) << trained.raw;

  Json items = api.get("/workspace/team/growth?since=" + start).data()["items"];
  // Growth lists every active teammate, including those whose counts are zero.
  ASSERT_EQ(items.size(), team.size());
  Json a = entry_of(items, iris), r = entry_of(items, rex), s = entry_of(items, sana);
  // Besides counts, each entry carries the teammate's base agent and profession ids.
  EXPECT_EQ(a["baseAgentId"], "intake");
  EXPECT_EQ(a["professionId"], "contract-review");
  EXPECT_EQ(a["finishedTasks"], 1);
  EXPECT_EQ(a["trainingEvents"], 0);
  EXPECT_EQ(r["finishedTasks"], 1);
  EXPECT_EQ(s["finishedTasks"], 0);
  EXPECT_EQ(s["trainingEvents"], 1);

  std::string later = iso_time(Clock::now() + std::chrono::hours(1));
  Json none = api.get("/workspace/team/growth?since=" + later).data()["items"];
  ASSERT_EQ(none.size(), team.size());
  for (const auto& it : none) {
    EXPECT_EQ(it["finishedTasks"], 0);
    EXPECT_EQ(it["trainingEvents"], 0);
  }
  // An archived teammate is no longer listed.
  ASSERT_EQ(api.patch("/workspace/session-agents/" + sana, {{"status", "ARCHIVED"}}).status, 200);
  // Without since, the archived teammate is missing from the list, so entry_of returns null.
  EXPECT_TRUE(entry_of(api.get("/workspace/team/growth").data()["items"], sana).is_null());
}

TEST_F(InsightsTest, TheTeamQuotesTheCompanyGoalsOnceTheyAreSet) {
  // Keeps only the traces of one task that carry the company-goals title.
  auto goal_traces = [&](const std::string& task) {
    Json out = Json::array();
    Json all = api.get("/workspace/tasks/" + task + "/traces").data()["items"];
    for (auto& t : all) {
      if (t["title"] == "Plan follows the company goals") out.push_back(t);
    }
    return out;
  };
  // Before any profile is saved, planning produces no goal trace.
  EXPECT_TRUE(goal_traces(run("Plan the quarter")).empty());

  // Stored the way the goals drawer saves them: a pinned decision in project memory.
  Json profile = {{"vision", "Contracts reviewed same day · 合同当天审完"},
                  {"mission", "Catch risky clauses early"},
                  {"values", {"Chat-first"}},
                  {"priorities", {{{"id", "p1"}, {"title", "Ship the clause library"}, {"status", "now"}}}},
                  {"goals", {{{"id", "g1"}, {"title", "Cut review time"}, {"metric", "under 4 hours"}}}}};
  // The profile JSON, pretty-printed, is both the content and the summary of a pinned,
  // project-visible DECISION item with two tags and top importance.
  Reply saved =
      api.post("/workspace/projects/" + project + "/memory-items", {{"title", "Zarnu company profile"},
                                                                    {"content", profile.dump(2)},
                                                                    {"summaryText", profile.dump(2)},
                                                                    {"memoryType", "DECISION"},
                                                                    {"visibility", "PROJECT"},
                                                                    {"tags", {"zarnu", "zarnu-company-profile"}},
                                                                    {"pinned", true},
                                                                    {"importanceScore", 5}});
  ASSERT_EQ(saved.status, 201) << saved.raw;
  Json found = api.get("/workspace/projects/" + project + "/memory-items?q=Zarnu+company+profile&limit=20").data();
  ASSERT_EQ(found["items"].size(), 1u);
  // Content survives the memory API unchanged: parsing it back gives the same JSON, non-ASCII text
  // included.
  EXPECT_EQ(Json::parse(found["items"][0]["content"].get<std::string>()), profile);

  Json traces = goal_traces(run("Plan the next quarter"));
  ASSERT_EQ(traces.size(), 1u);
  std::string quote = traces[0]["outputSummary"];
  // Each part is a labelled piece of the trace summary: priorities appear under "Priorities now",
  // and a goal's metric follows its title in parentheses.
  for (const char* part : {"Vision: Contracts reviewed same day · 合同当天审完", "Mission: Catch risky clauses early",
                           "Priorities now: Ship the clause library", "Goals: Cut review time (under 4 hours)"}) {
    EXPECT_NE(quote.find(part), std::string::npos) << part << " in " << quote;
  }

  // Edited goals are what the next plan quotes.
  profile["mission"] = "Answer every contract question within a day";
  std::string item = found["items"][0]["id"];
  // Only the content is patched, and the very next plan must quote the new mission.
  ASSERT_EQ(api.patch("/workspace/memory-items/" + item, {{"content", profile.dump(2)}}).status, 200);
  // This indexes [0] without a size check and relies on exactly one goal trace, as in the run
  // before.
  quote = goal_traces(run("Plan the launch"))[0]["outputSummary"];
  EXPECT_NE(quote.find("Mission: Answer every contract question within a day"), std::string::npos) << quote;
}

TEST_F(InsightsTest, HomeCountsPendingApprovalsAndDecidedOnesStayListed) {
  // run() would wait for COMPLETED, so these tasks are posted directly with requireConfirmation,
  // which makes each one raise an approval.
  for (const char* text : {"Send the offer", "Pay the invoice"}) {
    Reply r =
        api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", text}, {"requireConfirmation", true}});
    ASSERT_EQ(r.status, 201);
  }
  auto approvals = [&] { return api.get("/workspace/projects/" + project + "/action-approvals").data()["items"]; };
  // The approvals appear after the posts return, so the list is polled until both are there.
  ASSERT_TRUE(eventually([&] { return approvals().size() == 2; }));
  EXPECT_EQ(api.get("/workspace/home").data()["pendingApprovals"], 2);
  std::string first = approvals()[0]["id"];
  // Approving one lowers the home count to one, while the approval list still holds both.
  ASSERT_EQ(api.request("POST", "/workspace/action-approvals/" + first + "/approve").status, 200);
  Json home = api.get("/workspace/home").data();
  EXPECT_EQ(home["pendingApprovals"], 1);
  Json listed = approvals();
  ASSERT_EQ(listed.size(), 2u);
  // Sorting removes any dependence on the order in which the list returns them.
  std::vector<std::string> states = {listed[0]["status"], listed[1]["status"]};
  std::sort(states.begin(), states.end());
  EXPECT_EQ(states, (std::vector<std::string>{"APPROVED", "PENDING"}));
  // Both confirmation tasks count toward this month's usage and show among the home screen's
  // recent tasks.
  EXPECT_EQ(api.get("/workspace/usage/summary").data()["monthTasks"], 2);
  EXPECT_EQ(home["recentTasks"].size(), 2u);
}

}  // namespace
}  // namespace zarnu::server::testing
