// Which records announce what: the table behind every live notice.
#include "live/notices.h"

#include <gtest/gtest.h>

#include <optional>

namespace zarnu::server {
namespace {

// One notice a change must produce: its name and the subset of its data that is checked.
struct Expected {
  std::string name;
  Json fields;  // members the notice must carry with these values
};

// A labelled record change. No before means the record was just created, and no after means it was
// removed. expected lists the notices in the order they must come.
struct Case {
  const char* what;
  std::optional<Doc> before, after;
  std::vector<Expected> expected;
};

// Builds a record of the given kind and id owned by usr_1. A null parent gives a record with no
// parent, as the schedule cases use.
Doc doc(const char* kind, const char* id, const char* parent, Json body) {
  return Doc{id, kind, "usr_1", parent ? std::optional<std::string>(parent) : std::nullopt, "", std::move(body)};
}

// The body of a reply event in chat ses_1, marked as streaming or finished.
Json reply(const std::string& text, bool streaming) {
  return {{"eventType", "AI_MESSAGE"}, {"body", text}, {"streaming", streaming}, {"sessionId", "ses_1"}};
}

// A chat record with fixed baseline values. Top-level members given in changes replace the
// baseline ones, so each case alters only what it names.
Json chat(Json changes) {
  Json s = {{"title", "Ops"},
            {"pinned", false},
            {"status", "ACTIVE"},
            {"taskCount", 1},
            {"reportPolicy", "on_complete"},
            {"projectId", "prj_1"},
            {"updatedAt", "t1"},
            {"lastActivityAt", "t1"}};
  // Only an object is merged, so chat({}) returns the baseline unchanged.
  if (changes.is_object()) s.update(changes);
  return s;
}

TEST(LiveNotices, RecordChangesAnnounceWhatTheScreensShow) {
  // Appended streaming text becomes a reply-delta whose at is the old text's length in UTF-16
  // units: the emoji is two units and the accented letter one, so at is 3. Text that is not a
  // plain extension is announced as a changed chat-event instead. The change that ends streaming
  // adds a chat-event after its delta. A task's step or output, and a chat's clocks and task
  // count, announce nothing. A chat renamed and pinned at once gives two notices, renamed then
  // pinned.
  const std::vector<Case> cases = {
      {"words added to a streaming reply are only a delta, counted in UTF-16 units",
       doc("event", "evt_1", "ses_1", reply("😀é", true)),
       doc("event", "evt_1", "ses_1", reply("😀é and more", true)),
       {{"reply-delta", {{"sessionId", "ses_1"}, {"eventId", "evt_1"}, {"at", 3}, {"text", " and more"}}}}},
      {"the last words of a reply come with the change that ends it",
       doc("event", "evt_1", "ses_1", reply("Hi", true)),
       doc("event", "evt_1", "ses_1", reply("Hi all", false)),
       {{"reply-delta", {{"at", 2}, {"text", " all"}}}, {"chat-event", {{"eventId", "evt_1"}, {"change", "changed"}}}}},
      {"a streaming flag inside the payload counts too",
       doc("event", "evt_1", "ses_1", {{"body", "a"}, {"payload", {{"streaming", true}}}}),
       doc("event", "evt_1", "ses_1", {{"body", "ab"}, {"payload", {{"streaming", true}}}}),
       {{"reply-delta", {{"at", 1}, {"text", "b"}}}}},
      {"rewritten streaming text is read again, not patched",
       doc("event", "evt_1", "ses_1", reply("Hello", true)),
       doc("event", "evt_1", "ses_1", reply("Help", true)),
       {{"chat-event", {{"change", "changed"}}}}},
      {"a finished event that changes is read again",
       doc("event", "evt_1", "ses_1", {{"eventType", "APPROVAL_REQUESTED"}, {"payload", {{"status", "PENDING"}}}}),
       doc("event", "evt_1", "ses_1", {{"eventType", "APPROVAL_REQUESTED"}, {"payload", {{"status", "APPROVED"}}}}),
       {{"chat-event",
         {{"sessionId", "ses_1"}, {"eventId", "evt_1"}, {"eventType", "APPROVAL_REQUESTED"}, {"change", "changed"}}}}},
      {"a new event",
       std::nullopt,
       doc("event", "evt_2", "ses_1", {{"eventType", "USER_MESSAGE"}}),
       {{"chat-event", {{"eventType", "USER_MESSAGE"}, {"change", "added"}}}}},
      {"a new task",
       std::nullopt,
       doc("task", "tsk_1", "ses_1", {{"sessionId", "ses_1"}, {"status", "QUEUED"}}),
       {{"task-status", {{"sessionId", "ses_1"}, {"taskId", "tsk_1"}, {"status", "QUEUED"}}}}},
      {"a task's status",
       doc("task", "tsk_1", "ses_1", {{"sessionId", "ses_1"}, {"status", "QUEUED"}}),
       doc("task", "tsk_1", "ses_1", {{"sessionId", "ses_1"}, {"status", "IN_PROGRESS"}}),
       {{"task-status", {{"status", "IN_PROGRESS"}}}}},
      {"a task's step with the same status",
       doc("task", "tsk_1", "ses_1", {{"status", "IN_PROGRESS"}, {"_step", 1}, {"outputText", nullptr}}),
       doc("task", "tsk_1", "ses_1", {{"status", "IN_PROGRESS"}, {"_step", 2}, {"outputText", "done"}}),
       {}},
      {"a trace of a task",
       std::nullopt,
       doc("trace", "trc_1", "tsk_1", {{"taskId", "tsk_1"}}),
       {{"task-audit", {{"taskId", "tsk_1"}}}}},
      {"a chat's activity clock and task count",
       doc("session", "ses_1", "prj_1", chat({})),
       doc("session", "ses_1", "prj_1", chat({{"lastActivityAt", "t2"}, {"updatedAt", "t2"}, {"taskCount", 2}})),
       {}},
      {"a chat renamed and pinned at once",
       doc("session", "ses_1", "prj_1", chat({})),
       doc("session", "ses_1", "prj_1", chat({{"title", "Launch"}, {"pinned", true}})),
       {{"chat", {{"sessionId", "ses_1"}, {"projectId", "prj_1"}, {"change", "renamed"}}},
        {"chat", {{"change", "pinned"}}}}},
      {"a chat archived",
       doc("session", "ses_1", "prj_1", chat({})),
       doc("session", "ses_1", "prj_1", chat({{"status", "ARCHIVED"}})),
       {{"chat", {{"change", "archived"}}}}},
      {"a chat back from the archive",
       doc("session", "ses_1", "prj_1", chat({{"status", "ARCHIVED"}})),
       doc("session", "ses_1", "prj_1", chat({})),
       {{"chat", {{"change", "restored"}}}}},
      {"a chat's report policy",
       doc("session", "ses_1", "prj_1", chat({})),
       doc("session", "ses_1", "prj_1", chat({{"reportPolicy", "silent"}})),
       {{"chat", {{"change", "updated"}}}}},
      {"an approval raised",
       std::nullopt,
       doc("approval", "apr_1", "prj_1",
           {{"projectId", "prj_1"}, {"sessionId", "ses_1"}, {"taskId", "tsk_1"}, {"status", "PENDING"}}),
       {{"approval",
         {{"approvalId", "apr_1"},
          {"sessionId", "ses_1"},
          {"taskId", "tsk_1"},
          {"status", "PENDING"},
          {"change", "raised"}}}}},
      {"an approval decided",
       doc("approval", "apr_1", "prj_1", {{"status", "PENDING"}}),
       doc("approval", "apr_1", "prj_1", {{"status", "REJECTED"}}),
       {{"approval", {{"status", "REJECTED"}, {"change", "decided"}}}}},
      {"a teammate archived",
       doc("session_agent", "sag_1", "ses_1", {{"status", "ACTIVE"}}),
       doc("session_agent", "sag_1", "ses_1", {{"status", "ARCHIVED"}}),
       {{"teammate", {{"sessionId", "ses_1"}, {"sessionAgentId", "sag_1"}, {"change", "removed"}}}}},
      {"a schedule fired",
       doc("schedule", "sch_1", nullptr, {{"runCount", 0}}),
       doc("schedule", "sch_1", nullptr,
           {{"runCount", 1}, {"latestRun", {{"status", "TRIGGERED"}, {"workspaceTaskId", "tsk_9"}}}}),
       {{"schedule", {{"scheduleId", "sch_1"}, {"change", "fired"}, {"taskId", "tsk_9"}, {"runStatus", "TRIGGERED"}}}}},
      {"a project memory removed",
       doc("memory_item", "mem_1", "prj_1", {{"title", "x"}}),
       std::nullopt,
       {{"project-memory", {{"projectId", "prj_1"}, {"memoryId", "mem_1"}, {"change", "removed"}}}}},
      {"records no screen shows", std::nullopt, doc("oauth_state", "st_1", "gmail", {{"nonce", "n"}}), {}},
  };
  for (const Case& c : cases) {
    // Adds the case's label to every failure reported in this iteration.
    SCOPED_TRACE(c.what);
    // The change borrows pointers into the cases vector, which stays alive for the whole loop.
    DocChange change{c.before ? &*c.before : nullptr, c.after ? &*c.after : nullptr};
    auto notices = notices_for(change);
    // ASSERT_EQ returns from the whole test, so a wrong count also skips the later cases. Passing
    // it keeps the index loop below within both vectors.
    ASSERT_EQ(notices.size(), c.expected.size());
    for (std::size_t i = 0; i < notices.size(); ++i) {
      EXPECT_EQ(notices[i].name, c.expected[i].name);
      // Only the listed members are compared; a notice may carry more.
      for (auto it = c.expected[i].fields.begin(); it != c.expected[i].fields.end(); ++it) {
        // A member the notice lacks reads as null JSON, so it fails against the expected value,
        // and the message prints the key and the whole notice.
        EXPECT_EQ(notices[i].data.value(it.key(), Json()), it.value()) << it.key() << " in " << notices[i].data;
      }
    }
  }
}

}  // namespace
}  // namespace zarnu::server
