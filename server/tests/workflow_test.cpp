/*
 * End-to-end tests of per-chat workflows against an in-memory server: each test saves a workflow
 * configuration for the first chat of the QA workspace, creates a task in it and polls until the
 * task waits or finishes. Before each test the fixture signs in, picks the first chat and project
 * and lists the chat's agents; its helpers read one task and the project's pending action
 * approvals.
 */
#include <gtest/gtest.h>

#include "test_client.h"

namespace zarnu::server::testing {
namespace {

class WorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
    project = api.first_project_id();
    // The agents are what the first test maps its AI steps to.
    Json listed = api.get("/workspace/sessions/" + session + "/session-agents").data();
    for (auto& a : listed["items"]) agents.push_back(a);
  }
  Json task(const std::string& id) { return api.get("/workspace/tasks/" + id).data(); }
  Json approvals() { return api.get("/workspace/projects/" + project + "/action-approvals").data()["items"]; }

  // server is declared before api, so it is constructed first and api can take its port.
  TestServer server;
  ApiClient api{server.port()};
  std::string session, project;
  std::vector<Json> agents;
};

// Two AI steps and a human step, as the workflow editor saves them.
TEST_F(WorkflowTest, NewWorkRunsTheAiStepsAndStopsAtTheHumanStep) {
  // Two agents are needed, one for each AI step.
  ASSERT_GE(agents.size(), 2u);
  std::string owner = api.get("/auth/me").data()["user"]["id"];
  // Nodes name agents through agentKey, and agentKeyMap ties those keys to the chat's agent ids;
  // the edges chain draft to check to review.
  Json config = {{"entryNodeKey", "draft"},
                 {"workflowRules", Json::array()},
                 {"workflowNodes",
                  {{{"key", "draft"}, {"type", "AI"}, {"label", "Draft · 起草"}, {"agentKey", "k_draft"}},
                   {{"key", "check"}, {"type", "AI"}, {"label", "Check"}, {"agentKey", "k_check"}},
                   {{"key", "review"},
                    {"type", "HUMAN_GATE"},
                    {"label", "Review"},
                    {"targetUserIds", {owner}},
                    {"targetLabels", {"Local developer"}},
                    {"approvalTitle", "Needs human: Local developer · Review"}}}},
                 {"workflowEdges",
                  {{{"fromNodeKey", "draft"}, {"toNodeKey", "check"}, {"instruction", "Continue to next step"}},
                   {{"fromNodeKey", "check"}, {"toNodeKey", "review"}, {"instruction", "Continue to next step"}}}},
                 {"agentKeyMap", {{"k_draft", agents[0]["id"]}, {"k_check", agents[1]["id"]}}},
                 {"approvalPolicy", {{"mode", "RISKY_ONLY"}}}};
  Reply saved = api.patch("/workspace/sessions/" + session + "/workflow-config", config);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.data()["isCustomized"], true);

  std::string id =
      api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Prepare the renewal"}}).data()["id"];
  // WAITING_APPROVAL here means both AI steps ran and the run stopped at the human gate.
  ASSERT_TRUE(eventually([&] { return task(id)["status"] == "WAITING_APPROVAL"; }));
  EXPECT_EQ(task(id)["sessionAgentId"], agents[0]["id"]);  // the entry step's teammate owns it

  std::vector<std::string> steps;
  Json traces = api.get("/workspace/tasks/" + id + "/traces").data();
  for (auto& t : traces["items"]) {
    // Only traces whose metadata flags a workflow step count; each is expected to read agent name,
    // " · ", then the step label, with "Draft · 起草" expected to appear as just "Draft".
    if (t["metadata"].is_object() && t["metadata"].value("workflowStep", false)) {
      steps.push_back(t["title"]);
    }
  }
  EXPECT_EQ(steps, (std::vector<std::string>{agents[0]["name"].get<std::string>() + " · Draft",
                                             agents[1]["name"].get<std::string>() + " · Check"}));

  Json pending = approvals();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["title"], "Needs human: Local developer · Review");
  EXPECT_EQ(pending[0]["workflowNodeKey"], "review");
  EXPECT_EQ(pending[0]["targetUserIds"], Json::array({owner}));
  // The summary is expected to be the approval title, a colon, then the task's input text.
  EXPECT_EQ(pending[0]["summary"], "Needs human: Local developer · Review: Prepare the renewal");
  bool card = false;
  Json events = api.get("/workspace/sessions/" + session + "/events?limit=80").data();
  // When several approval events match the task, the last one decides whether the card is right.
  for (auto& e : events["items"]) {
    if (e["eventType"] == "APPROVAL_REQUESTED" && e["taskId"] == id) {
      card = e["title"] == "Needs human: Local developer · Review" && e["approvalId"] == pending[0]["id"];
    }
  }
  EXPECT_TRUE(card);

  std::string approval = pending[0]["id"];
  // Approving the gate lets the run go on to completion.
  ASSERT_EQ(api.post("/workspace/action-approvals/" + approval + "/approve", Json::object()).status, 200);
  EXPECT_TRUE(eventually([&] { return task(id)["status"] == "COMPLETED"; }));
}

// A chat without a human step runs straight through, and a message that asks for confirmation
// keeps its own wording.
TEST_F(WorkflowTest, WithoutAHumanStepNothingWaits) {
  // A single AI node with no agentKey, no edges and no entry key.
  Reply saved = api.patch("/workspace/sessions/" + session + "/workflow-config",
                          {{"workflowNodes", {{{"key", "only"}, {"type", "AI"}, {"label", "Only"}}}}});
  ASSERT_EQ(saved.status, 200) << saved.raw;
  std::string id = api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Go"}}).data()["id"];
  EXPECT_TRUE(eventually([&] { return task(id)["status"] == "COMPLETED"; }));

  std::string asked =
      api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Pay it"}, {"requireConfirmation", true}})
          .data()["id"];
  // The task asks for confirmation itself, so it waits although the workflow has no human step.
  ASSERT_TRUE(eventually([&] { return task(asked)["status"] == "WAITING_APPROVAL"; }));
  Json pending = approvals();
  // Exactly one approval is expected, since the first task finished without asking for any.
  ASSERT_EQ(pending.size(), 1u);
  // The missing workflowNodeKey shows the approval came from the confirmation request rather than
  // a workflow step.
  EXPECT_FALSE(pending[0].contains("workflowNodeKey"));
  EXPECT_NE(pending[0]["summary"].get<std::string>().find("Confirm before"), std::string::npos);
}

}  // namespace
}  // namespace zarnu::server::testing
