/*
 * Tests a chat's teammates through the API, plus three helpers called directly without a server.
 * The areas covered are the agent catalogue, adding and archiving session agents, routing by
 * @mention, and how tuning saved in the chat memory changes what a teammate does. TeamTest logs in
 * as QA and takes the first session and project. send posts a chat task and waits until it
 * completes, so the trace checks that follow read a finished task. remember creates project memory
 * items, and save_style patches preferredStyle in the chat memory. mentioned_agent_id,
 * find_agent_entry and normalized_text are checked on hand-made JSON.
 */
#include <gtest/gtest.h>

#include <set>

#include "team/mentions.h"
#include "team/tuning.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

class TeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
    project = api.first_project_id();
  }
  Json agents() { return api.get("/workspace/sessions/" + session + "/session-agents").data()["items"]; }
  // Returns the id even when the task never completes; the EXPECT only records the failure.
  std::string send(const std::string& text) {
    Reply r = api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", text}, {"taskType", "CHAT"}});
    EXPECT_EQ(r.status, 201) << r.raw;
    std::string id = r.data().value("id", std::string());
    EXPECT_TRUE(eventually(
        [&] { return api.get("/workspace/tasks/" + id).data().value("status", std::string()) == "COMPLETED"; }));
    return id;
  }
  Json traces(const std::string& id) { return api.get("/workspace/tasks/" + id + "/traces").data()["items"]; }
  // Returns the first trace with the given title, or a null JSON value when none has it. Tests use
  // is_null to mean the tuning was not applied.
  Json trace_titled(const std::string& id, const std::string& title) {
    for (auto& t : traces(id)) {
      if (t.value("title", std::string()) == title) return t;
    }
    return nullptr;
  }
  void save_style(const Json& style) {
    Reply r = api.patch("/workspace/sessions/" + session + "/memory", {{"preferredStyle", style}});
    ASSERT_EQ(r.status, 200) << r.raw;
  }
  std::string remember(const std::string& title, Json extra = Json::object()) {
    extra["title"] = title;
    extra["content"] = title + " in detail";
    Reply r = api.post("/workspace/projects/" + project + "/memory-items", extra);
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data().value("id", std::string());
  }

  // server is declared before api, so it exists when api asks for its port.
  TestServer server;
  ApiClient api{server.port()};
  std::string session, project;
};

TEST_F(TeamTest, CatalogueEntriesAreV1InTheKnownCategories) {
  const std::set<std::string> known = {"sales",  "marketing", "operations", "product", "engineering",
                                       "design", "finance",   "compliance", "support"};
  Json items = api.get("/workspace/agent-catalog?stage=v1").data()["items"];
  // Requires at least 13 entries and unique ids; insert returns false as second for an id already
  // seen.
  ASSERT_GE(items.size(), 13u);  // more than a page of the team page
  std::set<std::string> ids;
  for (auto& e : items) {
    EXPECT_TRUE(known.count(e["category"].get<std::string>())) << e.dump();
    EXPECT_FALSE(e["label"]["en"].get<std::string>().empty());
    EXPECT_FALSE(e["label"]["zh"].get<std::string>().empty());
    EXPECT_TRUE(ids.insert(e["id"].get<std::string>()).second) << "duplicate " << e["id"];
  }
  EXPECT_TRUE(api.get("/workspace/agent-catalog?stage=v2").data()["items"].empty());
}

TEST_F(TeamTest, AddingACatalogueAgentTwiceKeepsOneTeammateAndRemovalArchivesIt) {
  Json penny = {{"name", "Penny"},
                {"roleTitle", "Prospect researcher"},
                {"baseAgentId", "sales-prospector"},
                {"responsibility", "Finds leads"},
                {"skillPackageIds", {"sales-prospector-core"}}};
  Reply first = api.post("/workspace/sessions/" + session + "/session-agents", penny);
  ASSERT_EQ(first.status, 201) << first.raw;
  // Adding the same catalogue agent again answers 200 with the existing id instead of making a
  // second teammate.
  Reply again = api.post("/workspace/sessions/" + session + "/session-agents", penny);
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.data()["id"], first.data()["id"]);
  EXPECT_EQ(agents().size(), 5u);

  std::string id = first.data()["id"];
  ASSERT_EQ(api.patch("/workspace/session-agents/" + id, {{"status", "ARCHIVED"}}).status, 200);
  Json members = api.get("/workspace/members").data()["items"];
  for (auto& m : members) EXPECT_NE(m["id"], id) << "an archived teammate is no workspace member";
  // Once archived, adding brings a fresh teammate.
  Reply fresh = api.post("/workspace/sessions/" + session + "/session-agents", penny);
  EXPECT_EQ(fresh.status, 201);
  EXPECT_NE(fresh.data()["id"], id);
}

TEST_F(TeamTest, AnAtMentionInTheTextRoutesTheTaskToThatTeammate) {
  std::string id = send("@Rex please check clause 7");
  Json task = api.get("/workspace/tasks/" + id).data();
  std::string rex;
  for (auto& a : agents()) {
    if (a["name"] == "Rex") rex = a["id"];
  }
  EXPECT_EQ(task["sessionAgentId"], rex);
  EXPECT_EQ(task["mentionedAgentId"], rex);
  EXPECT_EQ(task["routeSource"], "MENTION");
}

TEST(Mentions, FindTheLongestTeammateNameAfterAnAt) {
  std::vector<Json> team = {
      {{"id", "a1"}, {"name", "Rex"}}, {{"id", "a2"}, {"name", "Rex Junior"}}, {{"id", "a3"}, {"name", "Sana"}}};
  // Each case gives the text and the expected id, with an empty string for none. The longest name
  // wins ("@Rex Junior" gives a2), case does not matter, and the name must end where the word ends
  // ("@Rexford" gives none). An @ inside a word or followed by a space mentions no one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@Rex look", "a1"},       {"ask @rex, then", "a1"}, {"@Rex Junior go", "a2"}, {"@Rexford look", ""},
      {"mail rex@acme.com", ""}, {"@Sana", "a3"},          {"no mention here", ""},  {"@ Rex", ""},
      {"line\n@Sana: hi", "a3"},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(mentioned_agent_id(team, text), id) << text;
}

TEST_F(TeamTest, ASavedGrowthProfileSetsHowManyProjectMemoriesTheTeammateRetrieves) {
  std::string plain = send("@Rex before any tuning");
  EXPECT_TRUE(trace_titled(plain, "Project memory retrieved").is_null());

  // Of five items, the rejected one is never retrieved, leaving 4. With depth 3, the item tagged
  // "Tone" comes first, since it matches the preferred "tone" regardless of case, and the pinned
  // one second. The third id is not checked.
  remember("Old decision", {{"importanceScore", 1}});
  std::string pinned = remember("Pinned rule", {{"pinned", true}});
  std::string tagged = remember("Tone guide", {{"tags", {"Tone"}}});
  remember("Glossary", {{"importanceScore", 4}});
  remember("Rejected idea", {{"approvalStatus", "REJECTED"}, {"importanceScore", 9}});
  // Filed under the teammate's catalogue id; the other keys of the chat memory stay as they were.
  save_style({{"agentTraining", {{"Rex", {{"summaryText", "trained"}}}}},
              {"agentGrowthProfiles",
               {{"risk",
                 {{"agentId", "risk"},
                  {"agentName", "Rex"},
                  {"perspectiveLabel", "Rex remembers how to work with me"},
                  {"preferredTags", {"tone"}},
                  {"maxProjectMemoryItems", 3},
                  {"useSessionMemory", false},
                  {"useProjectMemory", true},
                  {"pinnedOnly", false}}}}}});

  std::string id = send("@Rex review the renewal");
  Json trace = trace_titled(id, "Project memory retrieved");
  ASSERT_FALSE(trace.is_null()) << traces(id).dump();
  EXPECT_EQ(trace["traceType"], "MEMORY_SYNC");
  EXPECT_EQ(trace["metadata"]["retrievedCount"], 3);
  EXPECT_EQ(trace["metadata"]["maxProjectMemoryItems"], 3);
  Json ids = trace["metadata"]["memoryItemIds"];
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], tagged);  // preferred tags first, then pinned
  EXPECT_EQ(ids[1], pinned);
  const std::string summary = trace["outputSummary"];
  EXPECT_NE(summary.find("3 of 4 project memories retrieved (growth profile depth 3, tags first: tone)"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("Private chat memory is off"), std::string::npos) << summary;

  // Only pinned memories, or no project memory at all.
  save_style({{"agentGrowthProfiles", {{"risk", {{"maxProjectMemoryItems", 10}, {"pinnedOnly", true}}}}}});
  EXPECT_EQ(trace_titled(send("@Rex again"), "Project memory retrieved")["metadata"]["retrievedCount"], 1);
  save_style({{"agentGrowthProfiles", {{"risk", {{"useProjectMemory", false}}}}}});
  EXPECT_EQ(trace_titled(send("@Rex once more"), "Project memory retrieved")["metadata"]["retrievedCount"], 0);

  // Another teammate is not affected by Rex's profile.
  EXPECT_TRUE(trace_titled(send("@Sana summarise"), "Project memory retrieved").is_null());
}

TEST_F(TeamTest, ASkillContractIsQuotedInTheTracesOfTheTeammatesReplies) {
  // Filed under a key of its own, found by the name it carries.
  save_style({{"agentSkillContracts",
               {{"legacy-entry",
                 {{"agentName", "Rex"},
                  {"skillPackageId", "contract review-role-contract"},
                  {"skillPackageLabel", "Risk · 风险"},
                  {"note", "Always cite the clause number"}}}}}});
  std::string id = send("@Rex check the liability cap");
  Json trace = trace_titled(id, "Skill contract applied");
  ASSERT_FALSE(trace.is_null()) << traces(id).dump();
  EXPECT_EQ(trace["outputSummary"],
            "Rex replies under the tuned SKILL.md (Risk · 风险): \"Always cite the clause number\"");
  EXPECT_EQ(trace["metadata"]["skillPackageId"], "contract review-role-contract");
  // The contract names Rex only, so Iris's reply carries no such trace.
  EXPECT_TRUE(trace_titled(send("@Iris intake this"), "Skill contract applied").is_null());
}

TEST(Tuning, EntriesAreFoundByExactKeyThenByTheNamesTheyCarry) {
  // The "risk" key matches exactly. "intake" has no key, so the lookup falls back to names and
  // finds "Rex-notes". Sana is matched through the agentName field, whatever the case. The string
  // entry "bad" and an array map never match.
  Json map = {{"Rex-notes", {{"n", 1}}}, {"risk", {{"n", 2}}}, {"other", {{"agentName", "Sana"}}}, {"bad", "text"}};
  EXPECT_EQ(find_agent_entry(map, {"risk", "Rex"})["n"], 2);
  EXPECT_EQ(find_agent_entry(map, {"intake", "Rex"})["n"], 1);
  EXPECT_EQ(find_agent_entry(map, {"summary", "sana"})["agentName"], "Sana");
  EXPECT_TRUE(find_agent_entry(map, {"confirm", "Connie"}).is_null());
  EXPECT_TRUE(find_agent_entry(Json::array(), {"risk"}).is_null());
  // Lowercases, turns the hyphen into a space, drops "·" and "!", collapses the spaces and trims
  // the ends.
  EXPECT_EQ(normalized_text("  Contract-Review · 合同审查! "), "contract review 合同审查");
}

}  // namespace
}  // namespace zarnu::server::testing
