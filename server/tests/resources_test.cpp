/*
 * Runs end-to-end requests against a fresh in-process TestServer through ApiClient and plain HTTP
 * clients. The fixture logs in and takes the first project and chat ids before each test. Its
 * upload helper builds the multipart form that the artifact upload route reads. The tests cover
 * artifact upload and download, chat listing, archiving and direct chats, and workflow and
 * approval templates. They also cover project memory items, revision-guarded chat memory writes,
 * the agent catalogue, connectors and cron schedules. Work the server does in the background, such
 * as running tasks, is waited for by polling with eventually.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/clock.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  // Each test gets a new fixture and so a new server, and these ids belong to it alone.
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
    project = api.first_project_id();
  }
  // Sends file, projectId and role INPUT as form fields, with sessionId only when one is given. An
  // empty string still sends the field, which differs from leaving it out.
  httplib::Result upload(const std::string& name, const std::string& bytes, const std::string& mime,
                         const std::optional<std::string>& session_id, bool auth = true) {
    httplib::MultipartFormDataItems parts = {
        {"file", bytes, name, mime}, {"projectId", project, "", ""}, {"role", "INPUT", "", ""}};
    if (session_id) parts.push_back({"sessionId", *session_id, "", ""});
    httplib::Headers headers;
    // With auth false both the bearer token and the CSRF header are left out, so the request is
    // anonymous.
    if (auth) headers = {{"Authorization", "Bearer " + api.token}, {"X-CSRF-Token", api.csrf}};
    return api.http.Post("/workspace/artifacts/upload", headers, parts);
  }

  // server is declared before api so it is constructed first and api can take its port.
  TestServer server;
  ApiClient api{server.port()};
  std::string session, project;
};

TEST_F(ResourcesTest, UploadThenDownloadGivesTheSameBytes) {
  // The literal holds an embedded NUL and a high byte. Building the string with sizeof minus one
  // keeps all of them and drops only the terminating NUL, whereas a C-string constructor would
  // stop at the first NUL.
  const char raw[] = "PNG\0\x01\x02\xff binary";
  std::string bytes(raw, sizeof raw - 1);
  // The name carries a directory part and quotes. Only the last path segment is stored, with its
  // quotes kept.
  auto res = upload("dir/Photo \"1\".PNG", bytes, "image/png", session);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201) << res->body;
  Json data = Json::parse(res->body)["data"];
  std::string id = data["id"];
  EXPECT_EQ(id.rfind("art_", 0), 0u);
  EXPECT_EQ(id.size(), 4u + 32u);  // 128 random bits
  EXPECT_EQ(data["name"], "Photo \"1\".PNG");
  EXPECT_EQ(data["sessionId"], session);
  EXPECT_EQ(data["sizeBytes"], bytes.size());
  EXPECT_EQ(data["metadataJson"]["contentKind"], "image");

  httplib::Client browser("127.0.0.1", server.port());  // no token, like the system browser
  // The download is fetched with no credentials at all and must still answer 200 with the same
  // bytes, sent as an attachment.
  auto file = browser.Get("/workspace/artifacts/" + id + "/download");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, bytes);
  EXPECT_EQ(file->get_header_value("Content-Type"), "image/png");
  EXPECT_NE(file->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
  EXPECT_EQ(browser.Get("/workspace/artifacts/art_00000000000000000000000000000000/download")->status, 404);

  // Filtering by this chat and project finds just the one upload, and an unknown chat id finds
  // nothing.
  Json listed = api.get("/workspace/artifacts?limit=30&sessionId=" + session + "&projectId=" + project).data()["items"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_TRUE(api.get("/workspace/artifacts?limit=30&sessionId=ses_other").data()["items"].empty());

  // The uploaded id is what the composer attaches; the teammate reads it.
  Reply sent = api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Look"}, {"artifactIds", {id}}});
  ASSERT_EQ(sent.status, 201) << sent.raw;
}

TEST_F(ResourcesTest, UploadRefusals) {
  // An upload without projectId is refused with 400.
  auto no_project =
      api.http.Post("/workspace/artifacts/upload",
                    httplib::Headers{{"Authorization", "Bearer " + api.token}, {"X-CSRF-Token", api.csrf}},
                    httplib::MultipartFormDataItems{{"file", "x", "a.txt", "text/plain"}});
  ASSERT_TRUE(no_project);
  EXPECT_EQ(no_project->status, 400);
  auto anonymous = upload("a.txt", "x", "text/plain", std::nullopt, false);
  EXPECT_EQ(anonymous->status, 401);
  auto bad_session = upload("a.txt", "x", "text/plain", std::string("ses_missing"));
  EXPECT_EQ(bad_session->status, 404);
  // An empty sessionId is accepted and stored as null. The text ends in a newline, so hello and
  // world count as 2 lines and no third is added.
  auto empty_session = upload("notes", "hello\nworld\n", "text/plain", std::string(""));
  ASSERT_EQ(empty_session->status, 201) << empty_session->body;
  Json data = Json::parse(empty_session->body)["data"];
  EXPECT_TRUE(data["sessionId"].is_null());
  EXPECT_EQ(data["metadataJson"]["analysisSummary"], "Text file, 2 lines");
}

TEST_F(ResourcesTest, UploadKeepsQuotesInFileNamesAsTheDesktopAppEscapesThem) {
  // The desktop app writes a quote in a file name as \" and a backslash as \\.
  const std::pair<std::string, std::string> cases[] = {
      {R"(Photo \"1\".PNG)", R"(Photo "1".PNG)"},
      {R"(\"quoted\" notes.txt)", R"("quoted" notes.txt)"},
      {R"(line\rbreak.txt)", "linebreak.txt"},
  };
  for (const auto& [sent, stored] : cases) {
    // The multipart body is written by hand so the filename goes out exactly as the desktop app
    // escapes it. The boundary matches the one in the Content-Type passed below, and the closing
    // boundary ends with two dashes.
    std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + sent +
                       "\"\r\nContent-Type: text/plain\r\n\r\nhi\r\n--b0undary\r\n"
                       "Content-Disposition: form-data; name=\"projectId\"\r\n\r\n" +
                       project + "\r\n--b0undary--\r\n";
    auto res = api.http.Post("/workspace/artifacts/upload",
                             {{"Authorization", "Bearer " + api.token}, {"X-CSRF-Token", api.csrf}}, body,
                             "multipart/form-data; boundary=b0undary");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    // Escaped quotes come back as plain quotes, and the backslash-r sequence is gone from the
    // stored name altogether.
    EXPECT_EQ(Json::parse(res->body)["data"]["name"], stored) << sent;
  }
}

TEST(ResourcesLimits, OversizedUploadIs413WithAnEnvelope) {
  Options o = TestServer::memory_options();
  o.max_upload_bytes = 1024;
  // The server is built with a 1024-byte upload limit and is then sent a 4096-byte file.
  TestServer server(o);
  ApiClient api(server.port());
  api.login_qa();
  std::string project = api.first_project_id();
  auto res = api.http.Post(
      "/workspace/artifacts/upload",
      httplib::Headers{{"Authorization", "Bearer " + api.token}, {"X-CSRF-Token", api.csrf}},
      httplib::MultipartFormDataItems{{"file", std::string(4096, 'a'), "big.bin", "application/octet-stream"},
                                      {"projectId", project, "", ""}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  // The refusal still has a JSON body, with success false.
  EXPECT_EQ(Json::parse(res->body)["success"], false);
}

TEST_F(ResourcesTest, SessionsListPatchDeleteAndDirectChats) {
  Reply created =
      api.post("/workspace/sessions", {{"projectId", project}, {"title", "Template session"}, {"sessionMode", "CHAT"}});
  ASSERT_EQ(created.status, 201);
  std::string id = created.data()["id"];
  Reply patched =
      api.patch("/workspace/sessions/" + id,
                {{"title", "Renamed"}, {"pinned", true}, {"reportPolicy", "silent"}, {"governanceLevel", "strict"}});
  ASSERT_EQ(patched.status, 200) << patched.raw;
  EXPECT_EQ(patched.data()["reportPolicy"], "silent");
  Json list = api.get("/workspace/sessions?limit=80&slim=true&withTotal=true").data();
  // The renamed chat comes first because it is pinned; a total of 2 counts it and the fixture's
  // own chat.
  EXPECT_EQ(list["items"][0]["id"], id);  // pinned first
  EXPECT_EQ(list["total"], 2);
  // Each body is invalid in one field: an unknown policy, a blank title, a non-boolean pin or an
  // unknown status.
  for (const Json& bad :
       {Json{{"reportPolicy", "loud"}}, Json{{"title", "  "}}, Json{{"pinned", "yes"}}, Json{{"status", "GONE"}}}) {
    EXPECT_EQ(api.patch("/workspace/sessions/" + id, bad).status, 400) << bad.dump();
  }
  ASSERT_EQ(api.patch("/workspace/sessions/" + id, {{"status", "ARCHIVED"}}).status, 200);
  // Archived chats leave the default list but stay under includeArchived. DELETED removes the chat
  // from both, and its own URL then answers 404.
  EXPECT_EQ(api.get("/workspace/sessions?limit=80").data()["items"].size(), 1u);  // archived leaves the list
  EXPECT_EQ(api.get("/workspace/sessions?limit=80&includeArchived=true").data()["items"].size(), 2u);
  ASSERT_EQ(api.patch("/workspace/sessions/" + id, {{"status", "DELETED"}}).status, 200);
  EXPECT_EQ(api.get("/workspace/sessions?limit=80&includeArchived=true").data()["items"].size(), 1u);
  EXPECT_EQ(api.get("/workspace/sessions/" + id).status, 404);

  Json dm_body = {
      {"projectId", project}, {"memberId", "risk"}, {"name", "Rex"}, {"roleTitle", "Risk"}, {"responsibility", "Risk"}};
  Reply dm = api.post("/workspace/direct-session", dm_body);
  ASSERT_EQ(dm.status, 201) << dm.raw;
  // A direct chat is titled after the member's name and uses the new teammate as its default
  // agent.
  EXPECT_EQ(dm.data()["session"]["title"], "DM · Rex");
  EXPECT_EQ(dm.data()["session"]["defaultAgentId"], dm.data()["agent"]["id"]);
  EXPECT_EQ(dm.data()["agent"]["baseAgentId"], "risk");
  // Posting the same body again returns the existing direct chat rather than a second one.
  Reply again = api.post("/workspace/direct-session", dm_body);
  EXPECT_EQ(again.data()["session"]["id"], dm.data()["session"]["id"]);

  std::string agent = dm.data()["agent"]["id"];
  EXPECT_EQ(api.patch("/workspace/session-agents/" + agent, {{"status", "ARCHIVED"}}).data()["status"], "ARCHIVED");
  Reply added =
      api.post("/workspace/sessions/" + session + "/session-agents", {{"name", "Penny"},
                                                                      {"roleTitle", "Prospect researcher"},
                                                                      {"baseAgentId", "sales-prospector"},
                                                                      {"responsibility", "Leads"},
                                                                      {"skillPackageIds", {"sales-prospector-core"}}});
  ASSERT_EQ(added.status, 201);
  Json summary = api.get("/workspace/agent-library/summary?sessionId=" + session).data();
  EXPECT_EQ(summary["joinedAiCount"], 5);
  Json members = api.get("/workspace/members").data()["items"];
  EXPECT_EQ(members[0]["kind"], "HUMAN");
  EXPECT_EQ(members.size(), 1u + 5u);  // the archived DM teammate is gone
}

TEST_F(ResourcesTest, WorkflowTemplatesAndMemory) {
  std::set<std::string> ids;
  Json collaboration = api.get("/workspace/collaboration-templates").data()["items"];
  for (auto& t : collaboration) ids.insert(t["id"].get<std::string>());
  // These four templates must be among those offered; others may be too.
  for (const char* id : {"contract-risk-ladder", "proposal-delivery-team", "sales-strike-team", "merchant-ops-loop"}) {
    EXPECT_TRUE(ids.count(id)) << id;
  }
  EXPECT_FALSE(api.get("/workspace/templates").data()["items"].empty());
  EXPECT_FALSE(api.get("/workspace/approval-strategy-templates").data()["items"].empty());

  Json wf = api.get("/workspace/sessions/" + session + "/workflow-config").data();
  // A chat starts with no custom workflow.
  EXPECT_EQ(wf["isCustomized"], false);
  EXPECT_TRUE(wf["workflowNodes"].empty());
  // replaceExisting true lets the template overwrite the workflow. The result is a chain of four
  // nodes joined by three edges, starting at intake and ending in a human gate.
  Reply applied = api.post("/workspace/sessions/" + session + "/collaboration-template/apply",
                           {{"templateId", "contract-risk-ladder"}, {"replaceExisting", true}});
  ASSERT_EQ(applied.status, 200) << applied.raw;
  wf = api.get("/workspace/sessions/" + session + "/workflow-config").data();
  ASSERT_EQ(wf["workflowNodes"].size(), 4u);
  EXPECT_EQ(wf["entryNodeKey"], "intake");
  EXPECT_EQ(wf["workflowNodes"][3]["type"], "HUMAN_GATE");
  EXPECT_EQ(wf["workflowEdges"].size(), 3u);
  // Once a workflow is set, applying another without replaceExisting is refused with 409.
  EXPECT_EQ(api.post("/workspace/sessions/" + session + "/collaboration-template/apply",
                     {{"templateId", "merchant-ops-loop"}, {"replaceExisting", false}})
                .status,
            409);
  EXPECT_EQ(
      api.post("/workspace/sessions/" + session + "/collaboration-template/apply", {{"templateId", "nope"}}).status,
      404);
  // Two nodes with the same key make the workflow invalid.
  EXPECT_EQ(api.patch("/workspace/sessions/" + session + "/workflow-config",
                      {{"workflowNodes", {{{"key", "a"}, {"type", "AI"}}, {{"key", "a"}, {"type", "AI"}}}}})
                .status,
            400);
  EXPECT_EQ(
      api.post("/workspace/sessions/" + session + "/approval-strategy-template/apply", {{"templateId", "autopilot"}})
          .data()["approvalPolicy"]["templateId"],
      "autopilot");

  // A human step in the workflow makes every message wait for a person.
  std::string task =
      api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Check clause 7"}}).data()["id"];
  // Tasks run in the background, so the status is polled until the gate from the applied template
  // holds the task. The task then records WORKFLOW as its route source.
  EXPECT_TRUE(eventually([&] { return api.get("/workspace/tasks/" + task).data()["status"] == "WAITING_APPROVAL"; }));
  EXPECT_EQ(api.get("/workspace/tasks/" + task).data()["routeSource"], "WORKFLOW");

  Json mem = {{"summaryText", "Be brief"},
              {"confirmedFacts", {"NDA signed"}},
              {"openQuestions", Json::array()},
              {"preferredStyle", {{"agents", {{"x", 1}}}}}};
  // Nested members of preferredStyle are stored as sent and read back.
  ASSERT_EQ(api.patch("/workspace/sessions/" + session + "/memory", mem).status, 200);
  EXPECT_EQ(api.get("/workspace/sessions/" + session + "/memory").data()["preferredStyle"]["agents"]["x"], 1);
  // confirmedFacts given as a string instead of an array is refused.
  EXPECT_EQ(api.patch("/workspace/sessions/" + session + "/memory", {{"confirmedFacts", "no"}}).status, 400);

  std::string base = "/workspace/projects/" + project + "/memory-items";
  Reply item = api.post(base, {{"title", "Zarnu company profile"},
                               {"content", "{\"vision\":\"x\"}"},
                               {"summaryText", "{}"},
                               {"memoryType", "DECISION"},
                               {"visibility", "PROJECT"},
                               {"tags", {"zarnu", "zarnu-company-profile"}},
                               {"pinned", true},
                               {"importanceScore", 5}});
  ASSERT_EQ(item.status, 201) << item.raw;
  // An item with content but no title is accepted, while a title without content is refused.
  ASSERT_EQ(api.post(base, {{"content", "Private note"}, {"visibility", "PRIVATE"}}).status, 201);
  EXPECT_EQ(api.post(base, {{"title", "only a title"}}).status, 400);
  // The search finds only the matching item, but the summary counts all items of the project: 2 in
  // total, 1 pinned and 1 private.
  Json found = api.get(base + "?q=Zarnu+company+profile&limit=20").data();
  ASSERT_EQ(found["items"].size(), 1u);
  EXPECT_EQ(found["summary"]["total"], 2);
  EXPECT_EQ(found["summary"]["pinned"], 1);
  EXPECT_EQ(found["summary"]["privateCount"], 1);
  EXPECT_EQ(api.get(base + "?limit=30&visibility=PRIVATE").data()["items"].size(), 1u);
  std::string item_id = item.data()["id"];
  EXPECT_EQ(api.patch("/workspace/memory-items/" + item_id, {{"content", "{\"vision\":\"y\"}"}}).data()["content"],
            "{\"vision\":\"y\"}");
  // A second delete of the same item reports it as missing.
  EXPECT_EQ(api.del("/workspace/memory-items/" + item_id).status, 200);
  EXPECT_EQ(api.del("/workspace/memory-items/" + item_id).status, 404);
}

// Read-change-write of the chat memory: a writer holding an older revision is refused, so two
// writers adding their own entries at the same time lose neither.
TEST_F(ResourcesTest, ChatMemoryWritersLoseNothing) {
  const std::string path = "/workspace/sessions/" + session + "/memory";
  Reply first = api.get(path);
  ASSERT_EQ(first.status, 200);
  // A chat memory never written starts at revision 0, and its ETag is that number in quotes.
  EXPECT_EQ(first.data()["revision"], 0);
  ASSERT_EQ(first.headers.count("ETag"), 1u);
  EXPECT_EQ(first.headers.find("ETag")->second, "\"0\"");

  // Each attempt reads the memory, adds its own key under agentTraining and sends the read
  // revision as If-Match. A write that lost the race gets 412 MEMORY_CHANGED and starts again from
  // a fresh read. After 50 attempts without success the test fails.
  auto add_entry = [&](ApiClient& client, const std::string& key) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      Reply read = client.get(path);
      Json style = read.data()["preferredStyle"];
      style["agentTraining"][key] = {{"agentName", key}};
      std::string tag = "\"" + std::to_string(read.data()["revision"].get<long long>()) + "\"";
      Reply wrote = client.request("PATCH", path, Json{{"preferredStyle", style}}, {{"If-Match", tag}});
      if (wrote.status == 200) return;
      EXPECT_EQ(wrote.status, 412) << wrote.raw;
      EXPECT_EQ(wrote.error(), "MEMORY_CHANGED");
    }
    ADD_FAILURE() << key << " never got written";
  };
  // A second client with its own login, so the two threads never share a client.
  ApiClient other{server.port()};
  other.login_qa();
  // Each thread writes fifteen entries while the other writes too.
  std::thread a([&] {
    for (int i = 0; i < 15; ++i) add_entry(api, "a" + std::to_string(i));
  });
  std::thread b([&] {
    for (int i = 0; i < 15; ++i) add_entry(other, "b" + std::to_string(i));
  });
  a.join();
  b.join();
  Json training = api.get(path).data()["preferredStyle"]["agentTraining"];
  // All 30 keys survive, and the revision is 30: each accepted write raised it by one, and each
  // refused write left it alone.
  EXPECT_EQ(training.size(), 30u) << training.dump();
  EXPECT_EQ(api.get(path).data()["revision"], 30);

  // A stale or foreign tag is refused and changes nothing; no tag, or "*", writes as before.
  EXPECT_EQ(api.request("PATCH", path, Json{{"summaryText", "x"}}, {{"If-Match", "\"3\""}}).status, 412);
  EXPECT_EQ(api.request("PATCH", path, Json{{"summaryText", "x"}}, {{"If-Match", "\"abc\""}}).status, 412);
  // Neither refused write changed the summary.
  EXPECT_EQ(api.get(path).data()["summaryText"], "");
  // The * tag matches any revision, so this write lands as revision 31. The next patch sends no
  // If-Match and gives 32.
  EXPECT_EQ(api.request("PATCH", path, Json{{"summaryText", "x"}}, {{"If-Match", "*"}}).status, 200);
  EXPECT_EQ(api.patch(path, {{"summaryText", "y"}}).data()["revision"], 32);
}

TEST_F(ResourcesTest, OutputSavedToMemoryKnowsItsMemoryUntilDeleted) {
  auto res = upload("notes.txt", "one\ntwo\n", "text/plain", session);
  ASSERT_TRUE(res && res->status == 201);
  std::string artifact = Json::parse(res->body)["data"]["id"];
  // Reads memoryItemId from the metadata of the first listed artifact in the chat, or an empty
  // string when that member is absent.
  auto memory_item_of = [&] {
    Json items = api.get("/workspace/artifacts?limit=30&sessionId=" + session).data()["items"];
    return items[0]["metadataJson"].value("memoryItemId", std::string());
  };

  // A memory item made from an artifact gets source type ARTIFACT, and the item's id is written
  // into the artifact's metadata.
  Reply saved = api.post("/workspace/projects/" + project + "/memory-items",
                         {{"content", "Output: notes.txt"}, {"sourceArtifactId", artifact}});
  ASSERT_EQ(saved.status, 201) << saved.raw;
  std::string memory = saved.data()["id"];
  EXPECT_EQ(saved.data()["sourceType"], "ARTIFACT");
  EXPECT_EQ(memory_item_of(), memory);

  // Deleting the memory item also removes that link from the artifact.
  EXPECT_EQ(api.del("/workspace/memory-items/" + memory).status, 200);
  EXPECT_EQ(memory_item_of(), "");
}

TEST_F(ResourcesTest, CatalogueConnectorsAndSchedules) {
  Json catalog = api.get("/workspace/agent-catalog?stage=v1").data()["items"];
  std::set<std::string> categories;
  for (auto& a : catalog) {
    categories.insert(a["category"].get<std::string>());
    EXPECT_TRUE(a["label"]["en"].is_string());
    EXPECT_TRUE(a["label"]["zh"].is_string());
  }
  // The v1 catalogue covers exactly these nine categories, and every entry has English and Chinese
  // labels.
  EXPECT_EQ(categories, (std::set<std::string>{"sales", "marketing", "operations", "product", "engineering", "design",
                                               "finance", "compliance", "support"}));

  // Five providers are listed, the first one not configured, and the user has no connections yet.
  Json providers = api.get("/connectors/providers").data();
  EXPECT_EQ(providers["providers"].size(), 5u);
  EXPECT_EQ(providers["providers"][0]["configured"], false);
  EXPECT_TRUE(api.get("/connectors/my-connections").data()["connections"].empty());
  EXPECT_EQ(api.post("/connectors/oauth/start", {{"provider", "gmail"}, {"returnUrl", "zarnu://app"}}).status, 409);

  // A minute of 61 is out of range: the code is INVALID_CRON, and the message names the field and
  // its value.
  Reply bad = api.post("/schedules", {{"triggerType", "cron"}, {"cronExpr", "61 * * * *"}, {"promptText", "x"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "INVALID_CRON");
  EXPECT_NE(bad.body["message"].get<std::string>().find("minute field \"61\""), std::string::npos) << bad.raw;
  // February never has a 30th, so this pattern can never fire and is refused too; this body also
  // has no triggerType.
  Reply never = api.post("/schedules", {{"cronExpr", "0 0 30 2 *"}, {"promptText", "x"}});
  EXPECT_EQ(never.error(), "INVALID_CRON");
  EXPECT_NE(never.raw.find("never fires"), std::string::npos) << never.raw;
  Reply created = api.post("/schedules", {{"triggerType", "cron"},
                                          {"cronExpr", "0 9 * * *"},
                                          {"promptText", "Morning brief"},
                                          {"projectId", project},
                                          {"sessionId", session},
                                          {"enabled", true}});
  ASSERT_EQ(created.status, 201) << created.raw;
  std::string id = created.data()["id"];
  Json listed = api.get("/schedules").data();
  ASSERT_EQ(listed["schedules"].size(), 1u);
  std::string next = listed["schedules"][0]["nextFiresAt"];
  // Characters from offset 11 are the time after the date and the T, so a daily schedule at 09:00
  // must next fire at 09:00 UTC.
  EXPECT_EQ(next.substr(11), "09:00:00.000Z");

  // run-now starts a task at once and records it as the latest run.
  Reply run = api.post("/schedules/" + id + "/run-now", Json::object());
  ASSERT_EQ(run.status, 200) << run.raw;
  std::string task = run.data()["run"]["workspaceTaskId"];
  EXPECT_EQ(run.data()["latestRun"]["workspaceTaskId"], task);
  EXPECT_TRUE(eventually([&] { return api.get("/workspace/tasks/" + task).data()["status"] == "COMPLETED"; }));
  EXPECT_EQ(api.get("/schedules").data()["schedules"][0]["latestRun"]["workspaceTaskId"], task);

  // The worker fires due schedules: scan as if the next firing time had come.
  auto due = parse_iso(next);
  // Scanning at exactly the next firing time fires the schedule. A new task becomes the latest
  // run, nextFiresAt moves later, and runCount is 2 with the manual run counted.
  server.app().scheduler().scan(*due);
  Json after = api.get("/schedules").data()["schedules"][0];
  EXPECT_NE(after["latestRun"]["workspaceTaskId"], task);
  // ISO timestamps of one format compare in time order as strings.
  EXPECT_GT(after["nextFiresAt"].get<std::string>(), next);
  EXPECT_EQ(after["runCount"], 2);
  Json health = api.get("/schedules/health").data();
  // The scanned time is reported as the worker's last scan.
  EXPECT_EQ(health["worker"]["lastScanAt"], iso_time(*due));

  // A disabled schedule has no next firing time.
  EXPECT_EQ(api.patch("/schedules/" + id, {{"enabled", false}}).data()["nextFiresAt"], nullptr);
  EXPECT_EQ(api.del("/schedules/" + id).status, 200);
  EXPECT_TRUE(api.get("/schedules").data()["schedules"].empty());
}

TEST_F(ResourcesTest, NewProjectComesWithItsGroupChat) {
  // A new project comes with exactly one chat with a default title and a first teammate already in
  // it.
  Reply p = api.post("/workspace/projects", {{"professionIds", {"marketing"}}});
  ASSERT_EQ(p.status, 201) << p.raw;
  ASSERT_EQ(p.data()["sessions"].size(), 1u);
  EXPECT_EQ(p.data()["sessions"][0]["title"], "Operations command room");
  Json agents = api.get("/workspace/sessions/" + p.data()["sessions"][0]["id"].get<std::string>() + "/session-agents")
                    .data()["items"];
  EXPECT_EQ(agents[0]["name"], "Mara");
}

}  // namespace
}  // namespace zarnu::server::testing
