/*
 * Drives the workspace task API end to end against a TestServer. Each test posts a message to
 * /workspace/tasks, polls with eventually until the task reaches a status, and then reads back its
 * events, traces, approvals, handoffs and artifacts. TasksTest logs in as the QA user and sends
 * everything to that account's first session, on a fresh server for each test. The approval tests
 * walk WAITING_APPROVAL through approve or reject and retry. The restart test stops a server while
 * a task is in progress and checks that a second server on the same database file finishes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "test_client.h"

namespace zarnu::server::testing {
namespace {

class TasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
  }
  // Fills in the fixture's session and expects 201. On any other status it records a failure but
  // still returns the reply's data, so the test goes on.
  Json send(Json body) {
    body["sessionId"] = session;
    Reply r = api.post("/workspace/tasks", body);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data();
  }
  Json task(const std::string& id) { return api.get("/workspace/tasks/" + id).data(); }
  bool status_is(const std::string& id, const std::string& status) { return task(id)["status"] == status; }
  // Lists the session's events oldest first, up to 80 of them. The tests index them from 0 as the
  // user message, then the reply.
  Json events() { return api.get("/workspace/sessions/" + session + "/events?limit=80").data()["items"]; }
  Json traces(const std::string& id) { return api.get("/workspace/tasks/" + id + "/traces").data()["items"]; }
  // Collects key from each item, with an empty string where it is missing. This keeps the result
  // one-to-one with the JSON list, so an index found here also indexes the original list.
  static std::vector<std::string> types(const Json& list, const char* key) {
    std::vector<std::string> out;
    for (auto& e : list) out.push_back(e.value(key, std::string()));
    return out;
  }

  // server is declared before api, so it is constructed first and api can read its port. Swapping
  // the two would read the port of an unbuilt server.
  TestServer server;
  ApiClient api{server.port()};
  std::string session;
};

// The composer's body as the client sends it.
Json composer_body(const std::string& text) {
  // Takes the first 80 characters as the title; substr returns shorter text whole.
  return {{"title", text.substr(0, 80)},
          {"taskType", "CHAT"},
          {"inputText", text},
          {"artifactIds", Json::array()},
          {"mode", "FAST"},
          {"requireConfirmation", false},
          {"chatScope", "SESSION"},
          {"recipientMode", "ALL"},
          {"languageHint", {{"language", "en"}, {"confidence", 0.8}, {"source", "native-client"}}}};
}

TEST_F(TasksTest, MessageRunsFromQueueToAiReply) {
  Json created = send(composer_body("Summarize the supplier contract"));
  std::string id = created["id"];
  EXPECT_EQ(created["status"], "QUEUED");
  // eventually re-runs the lookup until it returns true or gives up. ASSERT stops the test if the
  // task never completes.
  ASSERT_TRUE(eventually([&] { return status_is(id, "COMPLETED"); }));

  Json t = task(id);
  EXPECT_FALSE(t["startedAt"].is_null());
  EXPECT_FALSE(t["finishedAt"].is_null());
  // The test expects the reply to quote the input text and to report a positive token count.
  EXPECT_NE(t["outputText"].get<std::string>().find("Summarize the supplier contract"), std::string::npos);
  EXPECT_GT(t["tokensUsed"].get<int>(), 0);

  Json evs = events();
  ASSERT_GE(evs.size(), 2u);
  EXPECT_EQ(evs[0]["eventType"], "USER_MESSAGE");
  EXPECT_EQ(evs[0]["body"], "Summarize the supplier contract");
  EXPECT_EQ(evs[0]["taskId"], id);
  EXPECT_FALSE(evs[0].contains("actorLabel"));  // the user is no teammate to be trained
  const Json& reply = evs[1];
  EXPECT_EQ(reply["eventType"], "AI_MESSAGE");
  EXPECT_EQ(reply["actorKind"], "AI_AGENT");
  EXPECT_EQ(reply["actorLabel"], "Iris");  // the chat's first teammate takes unaddressed work
  // The teammate recorded on the task must be the actor of the AI reply.
  EXPECT_EQ(t["sessionAgentId"], reply["actorId"]);
  EXPECT_FALSE(reply["body"].get<std::string>().empty());

  // Traces must open and close with a STATUS_CHANGE and contain at least one MODEL_EXECUTION in
  // between.
  auto trace_types = types(traces(id), "traceType");
  EXPECT_EQ(trace_types.front(), "STATUS_CHANGE");
  EXPECT_EQ(trace_types.back(), "STATUS_CHANGE");
  EXPECT_NE(std::find(trace_types.begin(), trace_types.end(), "MODEL_EXECUTION"), trace_types.end());

  Json listed = api.get("/workspace/sessions/" + session + "/tasks?limit=30&order=desc").data()["items"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_GT(api.get("/workspace/usage/summary").data()["monthTokens"].get<int>(), 0);
  EXPECT_EQ(api.get("/workspace/home").data()["recentTasks"][0]["id"], id);
}

TEST_F(TasksTest, MentionedTeammateAnswersAndDocWorkIsReviewedWithAnOutput) {
  Json agents = api.get("/workspace/sessions/" + session + "/session-agents").data()["items"];
  // Takes the chat's second teammate; the check on evs[1] below expects its label to be Rex.
  std::string rex = agents[1]["id"];
  Json body = composer_body("Draft an NDA for Acme");
  body["sessionAgentId"] = rex;
  body["workPackageKind"] = "doc";
  std::string id = send(body)["id"];
  ASSERT_TRUE(eventually([&] { return status_is(id, "COMPLETED"); }));
  EXPECT_EQ(task(id)["sessionAgentId"], rex);
  EXPECT_EQ(task(id)["routeSource"], "MENTION");

  Json evs = events();
  EXPECT_EQ(evs[1]["actorLabel"], "Rex");
  auto kinds = types(evs, "eventType");
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "AI_HANDOFF"), kinds.end());
  auto output = std::find(kinds.begin(), kinds.end(), "ARTIFACT_CREATED");
  ASSERT_NE(output, kinds.end());
  // kinds has one entry per event, so the iterator's offset in kinds is the same event's index in
  // evs.
  std::string artifact = evs[output - kinds.begin()]["payload"]["artifactId"];
  Json handoffs = api.get("/workspace/tasks/" + id + "/handoffs").data()["items"];
  ASSERT_EQ(handoffs.size(), 1u);
  EXPECT_EQ(handoffs[0]["fromSessionAgentId"], rex);

  // A client with no token: the artifact download is expected to answer 200 without the
  // Authorization header.
  httplib::Client plain("127.0.0.1", server.port());
  auto file = plain.Get("/workspace/artifacts/" + artifact + "/download");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_NE(file->body.find("Draft an NDA for Acme"), std::string::npos);
}

TEST_F(TasksTest, ConfirmationWaitsForApprovalThenCompletes) {
  Json body = composer_body("Send the signed contract to the customer");
  body["requireConfirmation"] = true;
  std::string id = send(body)["id"];
  ASSERT_TRUE(eventually([&] { return status_is(id, "WAITING_APPROVAL"); }));

  std::string project = api.first_project_id();
  Json approvals = api.get("/workspace/projects/" + project + "/action-approvals").data()["items"];
  ASSERT_EQ(approvals.size(), 1u);
  const Json& a = approvals[0];
  EXPECT_EQ(a["status"], "PENDING");
  EXPECT_EQ(a["taskId"], id);
  for (const char* key : {"riskLevel", "summary", "agentName", "professionLabel", "createdAt"}) {
    EXPECT_TRUE(a[key].is_string()) << key;
  }
  Json evs = events();
  auto kinds = types(evs, "eventType");
  // While the task waits for approval, no AI reply may exist yet, only the approval card.
  ASSERT_EQ(std::count(kinds.begin(), kinds.end(), "AI_MESSAGE"), 0);  // no reply before the decision
  auto req = std::find(kinds.begin(), kinds.end(), "APPROVAL_REQUESTED");
  ASSERT_NE(req, kinds.end());
  const Json& card = evs[req - kinds.begin()];
  EXPECT_EQ(card["approvalId"], a["id"]);
  EXPECT_EQ(card["payload"]["status"], "PENDING");

  // Approving moves the task on to completion. A later reject of the same approval is answered
  // with 409, since it has already been decided.
  Reply decided = api.request("POST", "/workspace/action-approvals/" + a["id"].get<std::string>() + "/approve");
  ASSERT_EQ(decided.status, 200) << decided.raw;
  EXPECT_EQ(decided.data()["status"], "APPROVED");
  ASSERT_TRUE(eventually([&] { return status_is(id, "COMPLETED"); }));
  Reply again = api.request("POST", "/workspace/action-approvals/" + a["id"].get<std::string>() + "/reject");
  EXPECT_EQ(again.status, 409);

  kinds = types(events(), "eventType");
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "AI_MESSAGE"), 1);
  auto trace_list = traces(id);
  std::vector<std::string> approval_states;
  // Keeps only ACTION_APPROVAL traces, in order. There must be one for the request and one for the
  // decision.
  for (auto& t : trace_list) {
    if (t["traceType"] == "ACTION_APPROVAL") approval_states.push_back(t["status"]);
  }
  EXPECT_EQ(approval_states, (std::vector<std::string>{"PENDING", "APPROVED"}));
}

TEST_F(TasksTest, RejectedApprovalCancelsAndRetryRunsAgain) {
  Json body = composer_body("Delete the old records");
  body["workPackageKind"] = "human_confirm";  // asks for confirmation by itself
  std::string id = send(body)["id"];
  ASSERT_TRUE(eventually([&] { return status_is(id, "WAITING_APPROVAL"); }));
  Json approvals = api.get("/workspace/projects/" + api.first_project_id() + "/action-approvals").data()["items"];
  ASSERT_EQ(
      api.request("POST", "/workspace/action-approvals/" + approvals[0]["id"].get<std::string>() + "/reject").status,
      200);
  // A reject cancels the task at once, so no polling is needed here.
  EXPECT_EQ(task(id)["status"], "CANCELLED");
  EXPECT_FALSE(task(id)["cancelledAt"].is_null());

  // Retrying a cancelled task queues it again, and it asks for approval again. A second retry
  // while it waits is refused with 409.
  Reply retried = api.post("/workspace/tasks/" + id + "/retry", Json::object());
  ASSERT_EQ(retried.status, 200) << retried.raw;
  EXPECT_EQ(retried.data()["status"], "QUEUED");
  ASSERT_TRUE(eventually([&] { return status_is(id, "WAITING_APPROVAL"); }));
  Reply busy = api.post("/workspace/tasks/" + id + "/retry", Json::object());
  EXPECT_EQ(busy.status, 409);
}

TEST_F(TasksTest, BrowserQaLeavesAReceiptAndToolResultsBecomeEvents) {
  // The "Page:" line of the text must show up as targetUrl in the browser-service receipt's trace
  // metadata.
  Json body = composer_body("/browser_qa Verify the login page\nPage: http://127.0.0.1:9/login\nMode: AI collection");
  body["workPackageKind"] = "browser_qa";
  std::string id = send(body)["id"];
  ASSERT_TRUE(eventually([&] { return status_is(id, "COMPLETED"); }));
  bool receipt = false;
  for (auto& t : traces(id)) {
    if (t.value("toolName", "") == "zarnu-browser-service" && t["metadata"]["browserService"] == true) {
      receipt = true;
      EXPECT_EQ(t["metadata"]["targetUrl"], "http://127.0.0.1:9/login");
    }
  }
  EXPECT_TRUE(receipt);

  Json result = {{"title", "Browser QA result receipt"},
                 {"text", "Login works"},
                 {"status", "SUCCESS"},
                 {"workPackageKind", "browser_qa"},
                 {"toolName", "zarnu-browser-service"},
                 {"source", "zarnu-browser-service"},
                 {"browserService", true},
                 {"sourceUrls", {"http://127.0.0.1:9/login"}},
                 {"screenshotUrls", Json::array()}};
  Reply posted = api.post("/workspace/sessions/" + session + "/tool-result", result);
  ASSERT_EQ(posted.status, 201) << posted.raw;
  EXPECT_EQ(posted.data()["taskId"], id);
  // The posted result is tied to the task with the same workPackageKind. It becomes the chat's
  // last event and the task's last trace, and an empty body is refused with 400.
  Json last = events().back();
  EXPECT_EQ(last["eventType"], "TOOL_RESULT");
  EXPECT_EQ(last["body"], "Login works");
  EXPECT_EQ(last["payload"]["sourceUrls"][0], "http://127.0.0.1:9/login");
  EXPECT_EQ(traces(id).back()["traceType"], "TOOL_RESULT");
  EXPECT_EQ(api.post("/workspace/sessions/" + session + "/tool-result", Json::object()).status, 400);

  // A receipt of a kind of work no task of the chat has is a chat event only.
  std::size_t traces_before = traces(id).size();
  Reply training = api.post("/workspace/sessions/" + session + "/tool-result",
                            {{"title", "Mia remembered this"}, {"workPackageKind", "memory_training"}});
  ASSERT_EQ(training.status, 201) << training.raw;
  EXPECT_TRUE(training.data()["taskId"].is_null());
  EXPECT_FALSE(events().back().contains("taskId"));
  EXPECT_EQ(traces(id).size(), traces_before);
}

TEST_F(TasksTest, BadTaskBodiesAreRefused) {
  struct Case {
    Json body;
    int status;
    const char* code;
  };
  // Each case pairs a body with the status and error code it must get. The last sends an array
  // instead of an object.
  for (const auto& c : std::vector<Case>{
           {{{"inputText", "no chat"}}, 400, "SESSION_REQUIRED"},
           {{{"sessionId", "ses_missing"}, {"inputText", "x"}}, 404, "NOT_FOUND"},
           {{{"sessionId", session}, {"inputText", 5}}, 400, "INVALID_BODY"},
           {{{"sessionId", session}, {"artifactIds", {"art_missing"}}}, 400, "INVALID_ARTIFACT"},
           {{{"sessionId", session}, {"sessionAgentId", "sag_other"}}, 400, "UNKNOWN_SESSION_AGENT"},
           {Json::array(), 400, "INVALID_BODY"},
       }) {
    Reply r = api.post("/workspace/tasks", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.code) << r.raw;
  }
}

TEST(TasksRestart, TasksInFlightResumeAfterRestart) {
  // The pid-named folder is emptied first so the first server starts on a new database.
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-restart-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Options o = TestServer::memory_options();
  o.memory = false;
  o.db_path = (dir / "zarnu.db").string();
  std::string id, token;
  {
    // With a delay of 600000 ms the task stays IN_PROGRESS when the first server is destroyed at
    // the end of this block.
    o.ai_delay_ms = 600000;  // the team stalls after its first step
    TestServer first(o);
    ApiClient api(first.port());
    api.login_qa();
    Reply r = api.post("/workspace/tasks", {{"sessionId", api.first_session_id()}, {"inputText", "Keep going"}});
    id = r.data()["id"];
    token = api.token;
    ASSERT_TRUE(eventually([&] { return api.get("/workspace/tasks/" + id).data()["status"] == "IN_PROGRESS"; }));
  }
  o.ai_delay_ms = 0;
  // The same database with no delay: the second server must carry the unfinished task on to
  // COMPLETED.
  TestServer second(o);
  ApiClient api(second.port());
  api.token = token;  // tokens survive the restart too
  ASSERT_TRUE(eventually([&] { return api.get("/workspace/tasks/" + id).data()["status"] == "COMPLETED"; }));
  // The folder is removed only if the assertion above passed.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarnu::server::testing
