// The team driven by a language model, against the OpenAI-compatible stand-in.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "model_support.h"

namespace zarnu::server::testing {
namespace {

// A port nothing listens on.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class ModelTeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
    project = api.first_project_id();
    use_model();
  }
  void use_model(const Json& extra = Json::object()) {
    Reply r = api.put("/workspace/model", stand_in_settings(standin, extra));
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  void script(const Json& s) { standin.set_script(standin::parse_script(s)); }
  std::string send(const std::string& text, Json extra = Json::object()) {
    extra["sessionId"] = session;
    extra["inputText"] = text;
    Reply r = api.post("/workspace/tasks", extra);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data().value("id", "");
  }
  Json task(const std::string& id) { return api.get("/workspace/tasks/" + id).data(); }
  // The task once it has ended, however it ended.
  Json finished(const std::string& id) {
    Json t;
    bool ended = eventually([&] {
      t = task(id);
      std::string s = t.value("status", "");
      return s == "COMPLETED" || s == "FAILED" || s == "CANCELLED";
    });
    EXPECT_TRUE(ended) << "task " << id << " is still " << t.value("status", "");
    return t;
  }
  Json events() { return api.get("/workspace/sessions/" + session + "/events?limit=200").data()["items"]; }
  Json event_of(const std::string& task_id, const std::string& type) {
    for (auto& e : events()) {
      if (e.value("taskId", "") == task_id && e["eventType"] == type) return e;
    }
    return nullptr;
  }
  Json trace_titled(const std::string& task_id, const std::string& title) {
    Json traces = api.get("/workspace/tasks/" + task_id + "/traces").data()["items"];
    for (auto& t : traces) {
      if (t["title"] == title) return t;
    }
    return nullptr;
  }

  standin::ModelStandIn standin;
  TestServer server{model_server_options()};
  ApiClient api{server.port()};
  std::string session, project;
};

TEST_F(ModelTeamTest, TheReplyStreamsIntoTheChatAndDocWorkBecomesAnOutput) {
  const std::string answer = "# Launch plan\n\nWeek one: tell the pilot customers. Week two: open it to everyone.";
  script({{"default", {{"answer", answer}, {"paceMs", 100}}}});
  std::string id = send("Draft a one-page launch plan for our new invoice feature", {{"workPackageKind", "doc"}});

  // A poll in the middle of the answer sees the reply growing.
  Json growing;
  ASSERT_TRUE(eventually([&] {
    growing = event_of(id, "AI_MESSAGE");
    return growing.is_object() && !growing["body"].get<std::string>().empty();
  }));
  EXPECT_EQ(growing.value("streaming", false), true);
  EXPECT_LT(growing["body"].get<std::string>().size(), answer.size());
  EXPECT_EQ(answer.rfind(growing["body"].get<std::string>(), 0), 0u);

  Json t = finished(id);
  ASSERT_EQ(t["status"], "COMPLETED") << t.dump();
  EXPECT_EQ(t["outputText"], answer);
  Json reply = event_of(id, "AI_MESSAGE");
  EXPECT_EQ(reply["body"], answer);
  EXPECT_FALSE(reply.contains("streaming"));
  EXPECT_EQ(reply["payload"]["status"], "COMPLETED");
  EXPECT_EQ(reply["actorLabel"], "Iris");  // the chat's first teammate takes unaddressed work
  EXPECT_EQ(reply["id"], growing["id"]);

  auto sent = standin.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].authorization, "Bearer sk-test-key");
  EXPECT_EQ(sent[0].body["model"], "standin-model");
  EXPECT_EQ(sent[0].body["stream"], true);
  EXPECT_NE(sent[0].body["messages"].back()["content"].get<std::string>().find("invoice feature"), std::string::npos);

  Json call = trace_titled(id, "Model call");
  ASSERT_TRUE(call.is_object());
  const Json& meta = call["metadata"];
  EXPECT_EQ(meta["model"], "standin-model");
  EXPECT_EQ(meta["usageReported"], true);
  EXPECT_EQ(meta["tokensOut"], standin::split_words(answer).size());  // the stand-in counts a token per word
  EXPECT_GT(meta["tokensIn"].get<int>(), 0);
  EXPECT_TRUE(meta["durationMs"].is_number());
  // The month's figure counts what the model reported, and nothing simulated.
  EXPECT_EQ(api.get("/workspace/usage/summary").data()["monthTokens"],
            meta["tokensIn"].get<int>() + meta["tokensOut"].get<int>());

  Json output = event_of(id, "ARTIFACT_CREATED");
  ASSERT_TRUE(output.is_object());
  httplib::Client plain("127.0.0.1", server.port());
  auto file = plain.Get("/workspace/artifacts/" + output["payload"]["artifactId"].get<std::string>() + "/download");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, answer);
}

TEST_F(ModelTeamTest, AReplyCutInsideMultiByteCharactersArrivesWhole) {
  const std::string answer = "发布计划 ✓ 已经完成，下一步 🚀 上线";
  script({{"default", {{"answer", answer}, {"splitCharacters", true}, {"paceMs", 5}}}});
  std::string id = send("进度如何？");
  ASSERT_EQ(finished(id)["status"], "COMPLETED");
  EXPECT_EQ(event_of(id, "AI_MESSAGE")["body"], answer);
}

TEST_F(ModelTeamTest, InstructionsCarryTheTeammateItsTrainingAndTheGoalsAndLeaveForgottenMessagesOut) {
  script({{"turns", {{{"answer", "Noted: the launch is in May."}}}}, {"default", {{"answer", "Here is the email."}}}});
  std::string first = send("Remember the launch is in May");
  ASSERT_EQ(finished(first)["status"], "COMPLETED");
  std::string forgotten = event_of(first, "AI_MESSAGE")["id"];

  // Stored as the client stores them: the chat memory with each teammate's training and tuning,
  // the company profile and a pinned project memory.
  Json style = {
      {"agentTraining",
       {{"Iris",
         {{"agentName", "Iris"},
          {"confirmedFacts", {"用户要求长期记住：Customer prefers email"}},
          {"correctionNotes", {"用户纠正了这条旧判断：Budget is 10k"}},
          {"forgottenMessageIds", {forgotten}}}},
        {"Rex", {{"agentName", "Rex"}, {"correctionNotes", {"A note for Rex only"}}}}}},
      {"agentSkillContracts", {{"intake", {{"note", "Always end with next steps"}, {"skillPackageLabel", "Intake"}}}}}};
  ASSERT_EQ(api.patch("/workspace/sessions/" + session + "/memory", {{"summaryText", "Invoice feature launch"},
                                                                     {"confirmedFacts", {"Pilot customer: Acme"}},
                                                                     {"preferredStyle", style}})
                .status,
            200);
  Json profile = {{"vision", "Invoices that pay themselves"},
                  {"values", {"Clarity"}},
                  {"goals", {{{"id", "g1"}, {"title", "Ship invoices v2"}}}}};
  for (const Json& item : {Json{{"title", "Zarnu company profile"},
                                {"content", profile.dump()},
                                {"tags", {"zarnu-company-profile"}},
                                {"pinned", true}},
                           Json{{"title", "Pricing"}, {"content", "9 EUR per seat"}, {"pinned", true}}}) {
    ASSERT_EQ(api.post("/workspace/projects/" + project + "/memory-items", item).status, 201);
  }

  std::string second = send("Draft the launch email");
  ASSERT_EQ(finished(second)["status"], "COMPLETED");
  Json messages = standin.requests().back().body["messages"];
  ASSERT_GE(messages.size(), 2u);
  std::string system = messages[0]["content"];
  for (const char* needle : {"You are Iris", "Intake", "Rex (Risk)", "Invoice feature launch", "Pilot customer: Acme",
                             "Customer prefers email", "Budget is 10k", "Always end with next steps",
                             "Invoices that pay themselves", "Pricing: 9 EUR per seat"}) {
    EXPECT_NE(system.find(needle), std::string::npos) << needle << " is missing from:\n" << system;
  }
  EXPECT_EQ(system.find("A note for Rex only"), std::string::npos);
  EXPECT_EQ(system.find("\"vision\""), std::string::npos);  // the profile item is quoted as goals, not as JSON
  std::string rest;
  for (std::size_t i = 1; i < messages.size(); ++i) rest += messages[i]["content"].get<std::string>() + "\n";
  EXPECT_NE(rest.find("Remember the launch is in May"), std::string::npos);
  EXPECT_EQ(rest.find("Noted: the launch is in May."), std::string::npos);  // forgotten
  EXPECT_NE(messages.back()["content"].get<std::string>().find("Draft the launch email"), std::string::npos);
}

TEST_F(ModelTeamTest, EachFailureEndsAsItShouldAndRetryWorksAfterIt) {
  const std::string url = standin.base_url();
  struct Case {
    const char* name;
    Json settings;
    Json script;
    const char* status;
    const char* code;
    std::string says;
    std::size_t requests;
    const char* partial;  // the words that arrived before the failure, kept in a closed reply
  };
  const std::string refused_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/v1";
  const std::vector<Case> cases = {
      {"refused",
       {{"baseUrl", refused_url}},
       Json::object(),
       "FAILED",
       "CONNECTION_REFUSED",
       "The model server at " + refused_url + " refused the connection. Is it running?",
       0,
       nullptr},
      {"unknown host",
       {{"baseUrl", "http://zarnu-no-such-host.invalid/v1"}},
       Json::object(),
       "FAILED",
       "NAME_NOT_FOUND",
       "zarnu-no-such-host.invalid was not found",
       0,
       nullptr},
      {"not TLS",
       {{"baseUrl", "https://127.0.0.1:" + std::to_string(standin.port()) + "/v1"}},
       Json::object(),
       "FAILED",
       "TLS_FAILURE",
       "The secure connection to the model server",
       0,
       nullptr},
      {"401",
       Json::object(),
       {{"requireKey", "another-key"}},
       "FAILED",
       "KEY_REFUSED",
       "The model server refused the API key (401).",
       1,
       nullptr},
      {"404 model",
       {{"model", "missing-model"}},
       Json::object(),
       "FAILED",
       "MODEL_NOT_OFFERED",
       "Model \"missing-model\" is not offered by " + url + " (offered: standin-model).",
       1,
       nullptr},
      {"429 then success",
       Json::object(),
       {{"turns", {{{"status", 429}, {"retryAfter", "0"}}, {{"answer", "Back again."}}}}},
       "COMPLETED",
       "",
       "",
       2,
       nullptr},
      {"500 three times",
       Json::object(),
       {{"turns", {{{"status", 500}}, {{"status", 500}}, {{"status", 500}}}}},
       "FAILED",
       "SERVER_ERROR",
       "failed (500)",
       3,
       nullptr},
      {"malformed chunk",
       Json::object(),
       {{"default", {{"answer", "one two three four"}, {"malformedAfterWords", 2}}}},
       "FAILED",
       "BAD_ANSWER",
       "could not understand",
       1,
       "one two"},
      {"stall",
       {{"wordGapTimeoutMs", 400}},
       {{"default", {{"answer", "one two three"}, {"stallAfterWords", 1}}}},
       "FAILED",
       "TIMEOUT",
       "stopped answering",
       1,
       "one"},
  };
  std::string last_failed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_model(c.settings);
    script(c.script);
    std::size_t before = standin.requests().size();
    std::string id = send(std::string("Case ") + c.name);
    Json t = finished(id);
    EXPECT_EQ(t["status"], c.status) << t.dump();
    EXPECT_EQ(standin.requests().size() - before, c.requests);
    if (std::string(c.status) != "FAILED") {
      EXPECT_TRUE(event_of(id, "TASK_FAILED").is_null());
      continue;
    }
    last_failed = id;
    EXPECT_EQ(t["errorCode"], c.code);
    Json notice = event_of(id, "TASK_FAILED");
    ASSERT_TRUE(notice.is_object());
    EXPECT_NE(notice["body"].get<std::string>().find(c.says), std::string::npos) << notice["body"];
    EXPECT_EQ(notice["payload"]["status"], "FAILED");  // the chat's task card shows the failure
    Json reply = event_of(id, "AI_MESSAGE");
    ASSERT_EQ(reply.is_object(), c.partial != nullptr);
    if (c.partial) {
      EXPECT_EQ(reply["body"], c.partial);
      EXPECT_FALSE(reply.contains("streaming"));
      EXPECT_EQ(reply["payload"]["status"], "FAILED");
    }
  }

  use_model();
  script({{"default", {{"answer", "All good now."}}}});
  ASSERT_EQ(api.post("/workspace/tasks/" + last_failed + "/retry", Json::object()).status, 200);
  Json retried = finished(last_failed);
  EXPECT_EQ(retried["status"], "COMPLETED");
  EXPECT_FALSE(retried.contains("errorCode"));
  EXPECT_EQ(retried["outputText"], "All good now.");
}

TEST_F(ModelTeamTest, AConversationTooLongIsShortenedOnceAndSaidSo) {
  use_model({{"contextTokens", 1024}});
  script({{"default", {{"answer", "Fine."}}}});
  for (int i = 0; i < 4; ++i) {
    std::string id = send("Background " + std::to_string(i) + ": " + std::string(600, 'a' + i));
    ASSERT_EQ(finished(id)["status"], "COMPLETED");
  }
  script({{"turns", {{{"contextError", true}}, {{"answer", "Short and sweet."}}}}});
  std::size_t before = standin.requests().size();
  std::string id = send("Sum it up");
  ASSERT_EQ(finished(id)["status"], "COMPLETED");
  auto sent = standin.requests();
  ASSERT_EQ(sent.size() - before, 2u);
  EXPECT_LT(sent.back().body["messages"].dump().size(), sent[sent.size() - 2].body["messages"].dump().size());
  EXPECT_EQ(event_of(id, "AI_MESSAGE")["body"], "Short and sweet.");
  EXPECT_EQ(trace_titled(id, "Model call")["metadata"]["shortened"], true);
  bool said = false;
  for (auto& e : events()) {
    said = said || e["body"] == "The conversation is longer than the model's context; shortened and tried again";
  }
  EXPECT_TRUE(said);

  script({{"turns", {{{"contextError", true}}, {{"contextError", true}}}}});
  Json refused = finished(send("Once more"));
  EXPECT_EQ(refused["status"], "FAILED");
  EXPECT_EQ(refused["errorCode"], "CONTEXT_TOO_LONG");
}

TEST_F(ModelTeamTest, AnAtMentionHandsAFollowUpToThatTeammateAtMostThreeDeep) {
  script({{"turns",
           {{{"answer", "The terms look fine. @Rex please check the risks."}},
            {{"answer", "Two risks found. @Sana can you summarise?"}},
            {{"answer", "Summary done. @Connie please confirm."}},
            {{"answer", "Confirmed. @Iris over to you."}}}},
          {"default", {{"answer", "This should not be asked."}}}});
  std::string id = send("Review the supplier contract");
  std::vector<std::string> speakers;
  ASSERT_TRUE(eventually([&] {
    speakers.clear();
    for (auto& e : events()) {
      if (e["eventType"] == "AI_MESSAGE" && !e.contains("streaming")) speakers.push_back(e["actorLabel"]);
    }
    return speakers.size() >= 4;
  }));
  Json tasks = api.get("/workspace/sessions/" + session + "/tasks?limit=30&order=asc").data()["items"];
  ASSERT_EQ(tasks.size(), 4u);
  for (auto& t : tasks) EXPECT_EQ(finished(t["id"])["status"], "COMPLETED");
  EXPECT_EQ(speakers, (std::vector<std::string>{"Iris", "Rex", "Sana", "Connie"}));
  EXPECT_EQ(standin.requests().size(), 4u);  // Connie's mention of Iris is one hand-off too many

  Json handoffs = api.get("/workspace/tasks/" + id + "/handoffs").data()["items"];
  ASSERT_EQ(handoffs.size(), 1u);
  EXPECT_EQ(handoffs[0]["toTaskId"], tasks[1]["id"]);
  EXPECT_EQ(tasks[1]["sessionAgentId"], handoffs[0]["toSessionAgentId"]);
  EXPECT_EQ(tasks[1]["routeSource"], "HANDOFF");
  Json card = event_of(id, "AI_HANDOFF");
  EXPECT_EQ(card["payload"]["toAgentName"], "Rex");
  // Rex is asked with Iris's words and the chat so far.
  Json rex_messages = standin.requests()[1].body["messages"];
  EXPECT_NE(rex_messages[0]["content"].get<std::string>().find("You are Rex"), std::string::npos);
  EXPECT_NE(rex_messages.back()["content"].get<std::string>().find("Iris handed this to you"), std::string::npos);
  EXPECT_NE(rex_messages.dump().find("Review the supplier contract"), std::string::npos);
}

TEST_F(ModelTeamTest, RetryingOrStoppingATaskEndsItsCallAndSoDoesStoppingTheServer) {
  use_model({{"wordGapTimeoutMs", 600000}});
  script(
      {{"turns", {{{"answer", "I am thinking about"}, {"stallAfterWords", 3}}}}, {"default", {{"answer", "Done."}}}});
  std::string id = send("Plan the offsite");
  ASSERT_TRUE(eventually([&] {
    Json e = event_of(id, "AI_MESSAGE");
    return e.is_object() && e["body"] == "I am thinking";
  }));
  Reply retried = api.post("/workspace/tasks/" + id + "/retry", Json::object());
  ASSERT_EQ(retried.status, 200) << retried.raw;
  EXPECT_EQ(finished(id)["status"], "COMPLETED");
  EXPECT_EQ(standin.requests().size(), 2u);
  // The stopped call closes the reply it had begun.
  std::vector<std::string> replies;
  ASSERT_TRUE(eventually([&] {
    replies.clear();
    for (auto& e : events()) {
      if (e["eventType"] == "AI_MESSAGE" && !e.contains("streaming")) replies.push_back(e["payload"]["status"]);
    }
    return replies.size() == 2;
  }));
  EXPECT_EQ(replies, (std::vector<std::string>{"CANCELLED", "COMPLETED"}));

  script({{"default", {{"answer", "I am thinking about"}, {"stallAfterWords", 3}}}});
  std::string stopped = send("Plan the retreat");
  ASSERT_TRUE(eventually([&] { return event_of(stopped, "AI_MESSAGE").is_object(); }));
  Reply cancelled = api.del("/workspace/tasks/" + stopped);
  ASSERT_EQ(cancelled.status, 200) << cancelled.raw;
  EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
  ASSERT_TRUE(eventually([&] { return !event_of(stopped, "AI_MESSAGE").contains("streaming"); }));
  EXPECT_EQ(task(stopped)["status"], "CANCELLED");
  EXPECT_EQ(api.del("/workspace/tasks/" + stopped).status, 409);

  // A call in flight does not hold up stopping the server: it ends at once, not at its timeout.
  send("Plan the party");
  ASSERT_TRUE(eventually([&] { return standin.requests().size() == 4; }));
  auto started = std::chrono::steady_clock::now();
  server.app().stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(ModelRestart, AReplyCutByAStopOfTheServerIsAskedAgainAfterTheRestart) {
  standin::ModelStandIn standin{standin::parse_script(
      {{"turns", {{{"answer", "Half of it"}, {"stallAfterWords", 1}}}}, {"default", {{"answer", "All of it."}}}})};
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-model-restart-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Options o = model_server_options();
  o.memory = false;
  o.db_path = (dir / "zarnu.db").string();
  std::string id, session, token, csrf;
  auto replies = [&](ApiClient& api) {
    Json out = Json::array();
    Json events = api.get("/workspace/sessions/" + session + "/events").data()["items"];
    for (auto& e : events) {
      if (e["eventType"] == "AI_MESSAGE") out.push_back(e);
    }
    return out;
  };
  {
    TestServer first(o);
    ApiClient api(first.port());
    api.login_qa();
    ASSERT_EQ(api.put("/workspace/model", stand_in_settings(standin, {{"wordGapTimeoutMs", 600000}})).status, 200);
    session = api.first_session_id();
    id = api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Write it all"}}).data()["id"];
    ASSERT_TRUE(eventually([&] { return replies(api).size() == 1; }));
    token = api.token;
    csrf = api.csrf;
  }
  TestServer second(o);
  ApiClient api(second.port());
  api.token = token;
  api.csrf = csrf;
  ASSERT_TRUE(eventually([&] { return api.get("/workspace/tasks/" + id).data()["status"] == "COMPLETED"; }));
  Json answers = replies(api);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["body"], "Half");
  EXPECT_EQ(answers[0]["payload"]["status"], "INTERRUPTED");
  EXPECT_FALSE(answers[0].contains("streaming"));
  EXPECT_EQ(answers[1]["body"], "All of it.");
  EXPECT_EQ(standin.requests().size(), 2u);
  std::filesystem::remove_all(dir);
}

// A server killed (in a child process, at the moment the reply's first words are being
// recorded) leaves no reply that streams for ever: after the restart every reply has ended.
TEST(ModelRestart, AServerKilledAsTheReplyBeginsLeavesNoReplyStreaming) {
  standin::ModelStandIn standin{standin::parse_script({{"default", {{"answer", "All of it."}}}})};
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-model-kill-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Options o = model_server_options();
  o.memory = false;
  o.db_path = (dir / "zarnu.db").string();
  std::string session, token, csrf;
  {
    TestServer first(o);
    ApiClient api(first.port());
    api.login_qa();
    ASSERT_EQ(api.put("/workspace/model", stand_in_settings(standin)).status, 200);
    session = api.first_session_id();
    token = api.token;
    csrf = api.csrf;
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TestServer doomed(o);
    doomed.app().workspace().store().set_change_observer([](const DocChange& change) {
      const Doc* task = change.after;
      if (task && task->kind == "task" && task->body.value("_model", Json::object()).contains("eventId")) ::_exit(0);
    });
    ApiClient api(doomed.port());
    api.token = token;
    api.csrf = csrf;
    api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Write it all"}});
    std::this_thread::sleep_for(std::chrono::seconds(30));
    ::_exit(1);  // the reply never began
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  TestServer second(o);
  ApiClient api(second.port());
  api.token = token;
  api.csrf = csrf;
  Json tasks;
  ASSERT_TRUE(eventually([&] {
    tasks = api.get("/workspace/sessions/" + session + "/tasks").data()["items"];
    return tasks.size() == 1 && tasks[0]["status"] == "COMPLETED";
  })) << tasks.dump();
  Json events = api.get("/workspace/sessions/" + session + "/events").data()["items"];
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) {
    if (e["eventType"] != "AI_MESSAGE") continue;
    EXPECT_FALSE(e.value("streaming", false)) << e.dump();
    EXPECT_NE(e["payload"].value("status", ""), "IN_PROGRESS") << e.dump();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarnu::server::testing
