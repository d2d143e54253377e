// The live stream: framing, ids, resuming, resets, limits, isolation between users, and what
// each write announces.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "common/clock.h"
#include "common/ids.h"
#include "sse_client.h"
#include "store/accounts.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

using namespace std::chrono_literals;

// A second (third, …) account with its own workspace, signed in without the slow password hash.
ApiClient other_user(TestServer& server, const std::string& name) {
  // The user goes straight into the store with an empty password field and gets a project, and its
  // tokens are issued directly, so no login runs.
  Store& store = server.app().workspace().store();
  User u{new_id("usr"), name + "@example.com", "", name, "", now_iso()};
  store.insert_user(u);
  server.app().workspace().create_project(u.id, "", "contract-review");
  IssuedTokens t = issue_tokens(store, u.id);
  ApiClient api(server.port());
  // Both the bearer and the CSRF token are set, so this client can write like a signed-in one.
  api.token = t.token;
  api.csrf = t.csrf_token;
  return api;
}

// True when every key of fields is in data with an equal value. Extra keys in data are ignored,
// and an empty fields object matches any event. A missing key reads as null, so a field expected
// to be null also matches its absence.
bool has(const Json& data, const Json& fields) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (data.value(it.key(), Json()) != it.value()) return false;
  }
  return true;
}

class LiveStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api.login_qa();
    session = api.first_session_id();
    project = api.first_project_id();
  }
  // On a fresh stream ready is the first event, which is why later loops over events() start at
  // index 1.
  std::unique_ptr<SseConnection> open(SseConnection::Headers headers = {}) {
    auto s = std::make_unique<SseConnection>(server.port(), api.token, std::move(headers));
    EXPECT_EQ(s->status(), 200) << s->body();
    EXPECT_TRUE(s->next("ready")) << "no ready event";
    return s;
  }
  // Adds a project memory item, which the stream announces as project-memory, and returns its id,
  // or an empty string if the reply has none.
  std::string remember(const std::string& text) {
    Reply r = api.post("/workspace/projects/" + project + "/memory-items", {{"content", text}});
    EXPECT_EQ(r.status, 201) << r.raw;
    return r.data().value("id", "");
  }
  // The next event after the first `from` with this name whose data carries `fields`.
  static std::optional<SseEvent> expect(SseConnection& s, const std::string& name, const Json& fields,
                                        std::size_t from = 0) {
    std::optional<SseEvent> found;
    // read_until keeps reading and calls the predicate again with every event so far until it
    // returns true. from lets a caller skip matches that arrived before its own write.
    s.read_until([&](const std::vector<SseEvent>& events) {
      for (std::size_t i = from; i < events.size() && !found; ++i) {
        if (events[i].event == name && has(events[i].json(), fields)) found = events[i];
      }
      return found.has_value();
    });
    return found;
  }

  TestServer server;
  ApiClient api{server.port()};
  std::string session, project;
};

TEST_F(LiveStreamTest, OpensWithACommentTheRetryAndTheLastIdAndIsNeverCompressed) {
  // The client offers several encodings, yet the stream must come back without Content-Encoding.
  SseConnection s(server.port(), api.token, {{"Accept-Encoding", "gzip, deflate, br"}});
  ASSERT_EQ(s.status(), 200);
  EXPECT_EQ(s.header("Content-Type"), "text/event-stream");
  EXPECT_EQ(s.header("Cache-Control"), "no-cache");
  EXPECT_EQ(s.header("X-Accel-Buffering"), "no");
  EXPECT_EQ(s.header("Content-Encoding"), "");
  auto ready = s.next("ready");
  ASSERT_TRUE(ready);
  ASSERT_FALSE(s.comments().empty());
  EXPECT_EQ(s.comments().front(), "connected");
  // retry is the reconnect delay in milliseconds that the event-stream format hands to the client.
  EXPECT_EQ(s.retry(), 1000);
  // The developer account's first workspace was announced as it was made, so the head is past 0.
  std::int64_t head =
      server.app().live().journal().head(server.app().workspace().store().token(token_hash(api.token))->user_id);
  EXPECT_GT(head, 0);
  // ready repeats the head both as its event id and as lastEventId in its data, so a client
  // resuming from ready misses nothing.
  EXPECT_EQ(ready->id, std::to_string(head));
  EXPECT_EQ(ready->json()["lastEventId"], head);
}

TEST_F(LiveStreamTest, AMessageAndTheTeamsWorkArriveInOrderWithIdsCountingUpByOne) {
  auto s = open();
  // Ids count per user, so each later event must carry ready's id plus its position after ready.
  std::int64_t ready_id = std::stoll(s->events().back().id);
  Reply sent = api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Draft the plan"}});
  ASSERT_EQ(sent.status, 201);
  std::string task = sent.data()["id"];
  ASSERT_TRUE(expect(*s, "task-status", {{"taskId", task}, {"status", "COMPLETED"}}));

  std::vector<std::string> seen;
  std::int64_t expected_id = ready_id;
  // Ids must have no gaps, so every notice journalled for this user during the task reached this
  // stream.
  for (std::size_t i = 1; i < s->events().size(); ++i) {
    const SseEvent& e = s->events()[i];
    EXPECT_EQ(e.id, std::to_string(++expected_id)) << e.event;
    Json data = e.json();
    ASSERT_TRUE(data.is_object()) << e.data;
    if (e.event == "chat-event") seen.push_back(e.event + " " + data["eventType"].get<std::string>());
    if (e.event == "task-status") seen.push_back(e.event + " " + data["status"].get<std::string>());
    if (e.event == "chat-event" || e.event == "task-status") {
      EXPECT_EQ(data["sessionId"], session);
    }
  }
  // Gives the index of the first matching entry, or seen.size() when missing, which the ASSERT_LT
  // below reports.
  auto at = [&](const std::string& what) { return std::find(seen.begin(), seen.end(), what) - seen.begin(); };
  std::vector<std::string> order = {"task-status QUEUED", "chat-event USER_MESSAGE", "task-status IN_PROGRESS",
                                    "chat-event AI_MESSAGE", "task-status COMPLETED"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_LT(at(order[i]), static_cast<long>(seen.size())) << order[i] << " missing";
    if (i) {
      EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];
    }
  }
  // task-audit has no fixed place relative to the others, so it is only looked for.
  EXPECT_TRUE(expect(*s, "task-audit", {{"taskId", task}}));
}

TEST_F(LiveStreamTest, EveryWriteAScreenShowsIsAnnounced) {
  auto s = open();
  // "$sessionId" and the like stand for the ids the notices named so far.
  std::map<std::string, std::string> ids = {{"$projectId", project}};
  // Replaces every occurrence of each known placeholder; a placeholder not yet known stays in the
  // text unchanged.
  auto resolve = [&](std::string text) {
    for (const auto& [name, id] : ids) {
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) text.replace(at, name.size(), id);
    }
    return text;
  };
  struct Step {
    const char* what;
    const char* method;  // UPLOAD: a file; empty: nothing, it came with the step before
    const char* path;
    Json body;
    const char* name;
    Json fields;
  };
  // clang-format off
  const std::vector<Step> steps = {
      {"new chat", "POST", "/workspace/sessions", {{"title", "Go"}}, "chat", {{"change", "created"}}},
      {"rename", "PATCH", "/workspace/sessions/$sessionId", {{"title", "Launch"}}, "chat", {{"change", "renamed"}}},
      {"pin", "PATCH", "/workspace/sessions/$sessionId", {{"pinned", true}}, "chat", {{"change", "pinned"}}},
      {"teammate", "POST", "/workspace/sessions/$sessionId/session-agents", {{"name", "Quinn"}},
       "teammate", {{"change", "added"}}},
      {"chat memory", "PATCH", "/workspace/sessions/$sessionId/memory", {{"summaryText", "Launch first"}},
       "chat-memory", Json::object()},
      {"workflow", "PATCH", "/workspace/sessions/$sessionId/workflow-config",
       {{"workflowNodes", {{{"key", "a"}, {"type", "AI"}}}}}, "workflow", Json::object()},
      {"tool result", "POST", "/workspace/sessions/$sessionId/tool-result", {{"title", "Checked"}},
       "chat-event", {{"eventType", "TOOL_RESULT"}, {"change", "added"}}},
      {"project memory", "POST", "/workspace/projects/$projectId/memory-items", {{"content", "May"}},
       "project-memory", {{"change", "added"}}},
      {"project memory edited", "PATCH", "/workspace/memory-items/$memoryId", {{"content", "June"}},
       "project-memory", {{"change", "changed"}}},
      {"project memory deleted", "DELETE", "/workspace/memory-items/$memoryId", nullptr,
       "project-memory", {{"change", "removed"}}},
      {"upload", "UPLOAD", "/workspace/artifacts/upload", nullptr, "output", {{"change", "added"}}},
      {"approval raised", "POST", "/workspace/tasks",
       {{"sessionId", "$sessionId"}, {"inputText", "Go"}, {"requireConfirmation", true}},
       "approval", {{"status", "PENDING"}, {"change", "raised"}}},
      {"approval decided", "POST", "/workspace/action-approvals/$approvalId/approve", Json::object(),
       "approval", {{"status", "APPROVED"}, {"change", "decided"}}},
      {"approval card updated", "", "", nullptr,
       "chat-event", {{"eventType", "APPROVAL_REQUESTED"}, {"change", "changed"}}},
      {"schedule", "POST", "/schedules",
       {{"cronExpr", "0 9 * * 1"}, {"promptText", "Weekly"}, {"sessionId", "$sessionId"}},
       "schedule", {{"change", "created"}}},
      {"schedule fired", "POST", "/schedules/$scheduleId/run-now", Json::object(),
       "schedule", {{"change", "fired"}, {"runStatus", "TRIGGERED"}}},
      {"archive", "PATCH", "/workspace/sessions/$sessionId", {{"status", "ARCHIVED"}}, "chat", {{"change", "archived"}}},
      {"delete", "DELETE", "/workspace/sessions/$sessionId", nullptr, "chat", {{"change", "deleted"}}},
  };
  // clang-format on
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Events already read are skipped, so a step's match has to come from its own write.
    std::size_t from = s->events().size();
    std::string method = step.method, path = resolve(step.path);
    // Placeholders in bodies are resolved by dumping the body to text and parsing it back. Null
    // bodies stay null, so no body is sent.
    Json body = step.body.is_null() ? step.body : Json::parse(resolve(step.body.dump()));
    if (method == "UPLOAD") {
      // The upload goes through the raw HTTP client as a multipart form, with the auth and CSRF
      // headers set by hand.
      httplib::MultipartFormDataItems form = {{"file", "hello", "note.txt", "text/plain"},
                                              {"projectId", project, "", ""},
                                              {"sessionId", ids["$sessionId"], "", ""}};
      auto r = api.http.Post(path, {{"Authorization", "Bearer " + api.token}, {"X-CSRF-Token", api.csrf}}, form);
      EXPECT_TRUE(r && r->status == 201);
    } else if (!method.empty()) {
      Reply r = api.request(method, path, body.is_null() ? std::nullopt : std::optional<Json>(body));
      EXPECT_LT(r.status, 300) << r.raw;
    } else {
      from = 0;  // it came with the step before
    }
    // Every notice of this chat names it; the chat in use is the one made first.
    Json fields = step.fields;
    // Project memory and schedule notices are not required to name the chat; every other notice
    // is, once a chat exists.
    if (ids.count("$sessionId") && std::string(step.name) != "project-memory" && std::string(step.name) != "schedule")
      fields["sessionId"] = ids["$sessionId"];
    auto found = expect(*s, step.name, fields, from);
    ASSERT_TRUE(found) << step.name << " " << fields;
    Json named = found->json();
    for (auto& [key, value] : named.items()) {
      // Every string field ending in Id becomes a placeholder the first time it appears, and a
      // known name is never overwritten.
      if (key.size() > 2 && key.compare(key.size() - 2, 2, "Id") == 0 && value.is_string() && !ids.count("$" + key))
        ids["$" + key] = value;
    }
  }
}

TEST_F(LiveStreamTest, AReconnectGetsExactlyWhatItMissedByHeaderOrQuery) {
  auto s = open();
  remember("one");
  remember("two");
  // Waits for the second project-memory event; events[1] is then the first one, after ready at
  // index 0.
  auto second = s->next("project-memory", 2);
  ASSERT_TRUE(second);
  std::string first_id = s->events()[1].id;
  s->close();
  // Written while disconnected, so only a resume can deliver it.
  remember("three");
  std::int64_t first = std::stoll(first_id);

  // The same resume is tried once with the Last-Event-ID header and once with the lastEventId
  // query parameter.
  for (bool by_header : {true, false}) {
    SCOPED_TRACE(by_header ? "Last-Event-ID" : "lastEventId");
    auto again = by_header ? std::make_unique<SseConnection>(server.port(), api.token,
                                                             SseConnection::Headers{{"Last-Event-ID", first_id}})
                           : std::make_unique<SseConnection>(server.port(), api.token, SseConnection::Headers{},
                                                             "/workspace/stream?lastEventId=" + first_id);
    ASSERT_TRUE(again->next("ready"));
    const auto& events = again->events();
    // Resuming from the first write replays exactly the second and third writes, then ready, which
    // carries the third write's id as the head.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, std::to_string(first + 1));
    EXPECT_EQ(events[0].id, second->id);
    EXPECT_EQ(events[1].event, "project-memory");
    EXPECT_EQ(events[1].id, std::to_string(first + 2));
    EXPECT_EQ(events[2].event, "ready");
    EXPECT_EQ(events[2].id, events[1].id);
  }
}

TEST(LiveStreamRestart, IdsContinueAndAReconnectCatchesUpAcrossARestart) {
  // A fresh on-disk database lets the journal outlive the first server, and the random suffix
  // keeps separate runs apart.
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-live-" + random_hex(6));
  std::filesystem::create_directories(dir);
  Options options = TestServer::memory_options();
  options.memory = false;
  options.db_path = (dir / "zarnu.db").string();
  std::string token, project, last_seen;
  std::int64_t before_stop = 0;
  {
    TestServer server(options);
    ApiClient api(server.port());
    api.login_qa();
    token = api.token;
    project = api.first_project_id();
    SseConnection s(server.port(), token);
    auto ready = s.next("ready");
    ASSERT_TRUE(ready);
    last_seen = ready->id;
    api.post("/workspace/projects/" + project + "/memory-items", {{"content", "before the restart"}});
    auto written = s.next("project-memory");
    ASSERT_TRUE(written);
    before_stop = std::stoll(written->id);
  }
  {
    // Second server on the same file: it writes before connecting, and resuming from the old ready
    // id must replay both writes under consecutive ids across the restart.
    TestServer server(options);
    ApiClient api(server.port());
    api.login_qa();
    api.post("/workspace/projects/" + project + "/memory-items", {{"content", "after the restart"}});
    SseConnection s(server.port(), api.token, {{"Last-Event-ID", last_seen}});
    ASSERT_TRUE(s.next("ready"));
    std::vector<std::string> ids;
    for (const auto& e : s.events()) {
      if (e.event == "project-memory") ids.push_back(e.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{std::to_string(before_stop), std::to_string(before_stop + 1)}));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(LiveStreamTest, ResetsForIdsPastTheKeptWindowOrNeverGiven) {
  auto s = open();
  remember("old one");
  remember("old two");
  ASSERT_TRUE(s->next("project-memory", 2));
  std::string oldest = s->events()[1].id, newer = s->events()[2].id;
  s->close();
  // A day and more later the journal has dropped both.
  server.app().live().journal().prune(Clock::now() + std::chrono::hours(25));
  remember("today");

  struct Case {
    const char* what;
    std::string last_id;
    const char* reason;  // nullptr: resumes
  };
  // Resuming from oldest needs a pruned entry, so it resets as expired. newer was pruned too, but
  // resuming from it needs only today's entry, which is kept, so it resumes. An id past the head,
  // or one that is not a number, resets as unknown.
  for (const Case& c : {Case{"pruned", oldest, "expired"}, Case{"the one before today's", newer, nullptr},
                        Case{"from the future", "99999999", "unknown"}, Case{"not ours", "evt-7", "unknown"}}) {
    SCOPED_TRACE(c.what);
    SseConnection again(server.port(), api.token, {{"Last-Event-ID", c.last_id}});
    ASSERT_TRUE(again.next("ready"));
    const SseEvent& first = again.events().front();
    const SseEvent& ready = again.events().back();
    if (c.reason) {
      EXPECT_EQ(first.event, "reset");
      EXPECT_EQ(first.json()["reason"], c.reason);
      EXPECT_EQ(first.id, ready.id);  // from the head on
      EXPECT_EQ(again.events().size(), 2u);
    } else {
      EXPECT_EQ(first.event, "project-memory");
      // The resume delivers the one missed write and then ready.
      EXPECT_EQ(again.events().size(), 2u);
    }
  }
}

TEST_F(LiveStreamTest, AUserMayHoldEightStreamsAndTheNinthIsRefused) {
  std::vector<std::unique_ptr<SseConnection>> streams;
  // Eight streams per user is the cap. A ninth from the same token gets 429 with TOO_MANY_STREAMS,
  // while a different user can still open one.
  for (int i = 0; i < 8; ++i) streams.push_back(open());
  SseConnection ninth(server.port(), api.token);
  EXPECT_EQ(ninth.status(), 429);
  Json body = Json::parse(ninth.body(), nullptr, false);
  EXPECT_EQ(body["success"], false);
  EXPECT_EQ(body["error"], "TOO_MANY_STREAMS");

  ApiClient someone_else = other_user(server, "robin");
  SseConnection theirs(server.port(), someone_else.token);
  EXPECT_EQ(theirs.status(), 200);

  // A stream whose reader hung up frees its place well before a heartbeat (15 s) could fail.
  streams.back()->close();
  // Polls every 50 ms for up to five seconds until a new stream from this user is accepted again.
  auto until = std::chrono::steady_clock::now() + 5s;
  bool reopened = false;
  while (!reopened && std::chrono::steady_clock::now() < until) {
    reopened = SseConnection(server.port(), api.token).status() == 200;
    if (!reopened) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(reopened);
}

TEST(LiveStreamLimits, TheServerHoldsNoMoreStreamsThanItKeepsThreadsFor) {
  Options options = TestServer::memory_options();
  // The server-wide cap of two sits below the per-user cap. A third stream is refused with 503
  // STREAMS_BUSY even though its user holds only one, while ordinary routes still answer.
  options.live.limits.total = 2;
  TestServer server(options);
  ApiClient api(server.port());
  api.login_qa();
  ApiClient other = other_user(server, "sam");
  SseConnection first(server.port(), api.token), second(server.port(), other.token);
  ASSERT_EQ(first.status(), 200);
  ASSERT_EQ(second.status(), 200);
  SseConnection third(server.port(), api.token);
  EXPECT_EQ(third.status(), 503);
  EXPECT_EQ(Json::parse(third.body(), nullptr, false).value("error", ""), "STREAMS_BUSY");
  EXPECT_EQ(api.get("/workspace/projects").status, 200);
}

TEST_F(LiveStreamTest, FiftyOpenStreamsLeaveOrdinaryRequestsAnswered) {
  struct Credentials {
    std::string token, csrf;
  };
  std::vector<Credentials> users = {{api.token, api.csrf}};
  // Seven users in all. Round robin over 50 streams gives user 0 eight, exactly the per-user cap,
  // and the others seven each (50 = 7 × 7 + 1).
  for (int i = 1; i < 7; ++i) {
    ApiClient user = other_user(server, "user" + std::to_string(i));
    users.push_back({user.token, user.csrf});
  }
  std::vector<std::unique_ptr<SseConnection>> streams;
  std::vector<std::size_t> owner;
  for (int i = 0; i < 50; ++i) {
    owner.push_back(static_cast<std::size_t>(i) % users.size());
    streams.push_back(std::make_unique<SseConnection>(server.port(), users[owner.back()].token));
    ASSERT_EQ(streams.back()->status(), 200) << i;
    ASSERT_TRUE(streams.back()->next("ready")) << i;
  }

  // Ordinary requests from several clients at once, each answered (a starved one would time out).
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> clients;
  for (std::size_t u = 0; u < users.size(); ++u) {
    // Each thread builds its own client and alternates calls: even iterations post a memory item
    // and odd ones list sessions, five of each.
    clients.emplace_back([&, u] {
      ApiClient client(server.port());
      client.token = users[u].token;
      client.csrf = users[u].csrf;
      client.http.set_read_timeout(20);
      for (int i = 0; i < 10; ++i) {
        Reply r = i % 2 ? client.get("/workspace/sessions?limit=80&slim=true&withTotal=false")
                        : client.post("/workspace/projects/" + client.first_project_id() + "/memory-items",
                                      {{"content", "note " + std::to_string(i)}});
        (r.status >= 200 && r.status < 300 ? answered : failed)++;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(answered.load(), static_cast<int>(users.size()) * 10);

  // Every stream still follows its own user's writes.
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Each user posted five memory items, so every stream must see a project-memory notice caused
    // by its own user.
    EXPECT_TRUE(streams[i]->next("project-memory")) << "stream " << i << " of user " << owner[i];
  }
}

TEST_F(LiveStreamTest, NoNoticeOfOneUserReachesAnother) {
  ApiClient other = other_user(server, "kim");
  std::string other_project = other.first_project_id();
  SseConnection mine(server.port(), api.token), theirs(server.port(), other.token);
  ASSERT_TRUE(mine.next("ready"));
  ASSERT_TRUE(theirs.next("ready"));

  Reply sent = api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "Mine only"}});
  ASSERT_TRUE(expect(mine, "task-status", {{"taskId", sent.data()["id"]}, {"status", "COMPLETED"}}));
  other.post("/workspace/projects/" + other_project + "/memory-items", {{"content", "theirs"}});
  // theirs holds only ready until its user writes. The first user's task must add nothing to it,
  // so the next event must be its own memory notice and only two events may exist.
  auto first_news = theirs.read_until([](const auto& events) { return events.size() > 1; });
  ASSERT_TRUE(first_news);
  const SseEvent& e = theirs.events()[1];
  EXPECT_EQ(e.event, "project-memory");
  EXPECT_EQ(e.json()["projectId"], other_project);
  EXPECT_EQ(theirs.events().size(), 2u);
  // Everything the other account was ever told is its own, under ids of its own counted from 1.
  SseConnection probe(server.port(), other.token, {{"Last-Event-ID", "0"}});
  ASSERT_TRUE(probe.next("ready"));
  const auto& all = probe.events();
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].id, std::to_string(i + 1));
    EXPECT_EQ(all[i].data.find(session), std::string::npos) << all[i].data;
    EXPECT_EQ(all[i].data.find(project), std::string::npos) << all[i].data;
  }
  // The final ready carries the memory notice's id, so that notice is this user's head.
  EXPECT_EQ(all.back().id, e.id);
}

TEST_F(LiveStreamTest, AStreamedReplyGrowsWordByWord) {
  auto s = open();
  Workspace& workspace = server.app().workspace();
  std::string user = workspace.store().token(token_hash(api.token))->user_id;
  // The model team's one path for a reply's words: created with the first, grown, finished.
  std::string id =
      workspace.append_reply_text(user, session, "", "Draft:", false, Json{{"eventType", "AI_MESSAGE"}})["id"]
          .get<std::string>();
  for (const char* words : {" one", " two", " 三"}) workspace.append_reply_text(user, session, id, words, false);
  workspace.append_reply_text(user, session, id, "", true);
  // Text that grows elsewhere is announced the same way.
  server.app().live().publish_reply_delta(user, session, "evt_other", 0, "Hi");

  ASSERT_TRUE(expect(*s, "reply-delta", {{"eventId", "evt_other"}}));
  std::vector<std::string> seen;
  for (const auto& e : s->events()) {
    Json d = e.json();
    if (d.value("eventId", "") != id && d.value("eventId", "") != "evt_other") continue;
    if (e.event == "reply-delta")
      seen.push_back((d["eventId"] == id ? "reply" : "other") + std::string("@") + std::to_string(d["at"].get<int>()) +
                     ":" + d["text"].get<std::string>());
    if (e.event == "chat-event") seen.push_back(d["change"].get<std::string>());
  }
  // Creating the event announces added, with its starting text. Each growth is a reply-delta
  // carrying its start offset: "Draft:" is 6 long, so " one" starts at 6, " two" at 10 and " 三" at
  // 14. Finishing announces changed.
  EXPECT_EQ(seen, (std::vector<std::string>{"added", "reply@6: one", "reply@10: two", "reply@14: 三", "changed",
                                            "other@0:Hi"}));
}

TEST_F(LiveStreamTest, AWriteThatRollsBackAnnouncesNothing) {
  Store& store = server.app().workspace().store();
  std::string user = store.token(token_hash(api.token))->user_id;
  std::int64_t head = server.app().live().journal().head(user);
  // The event is inserted inside a transaction that then throws. The head and the entries after it
  // must stay unchanged, so a notice is journalled only when its write commits.
  EXPECT_THROW(store.transaction([&] {
    store.insert(Doc{"evt_lost", "event", user, session, "", {{"eventType", "AI_MESSAGE"}, {"body", "never"}}});
    throw std::runtime_error("the write fails after the event");
  }),
               std::runtime_error);
  EXPECT_EQ(server.app().live().journal().head(user), head);
  EXPECT_TRUE(server.app().live().journal().after(user, head, 10).empty());
}

TEST_F(LiveStreamTest, UsesTheSignInAndOriginRulesOfEveryRouteAndHealthSaysSo) {
  // health reports whether the stream route is enabled.
  EXPECT_EQ(api.get("/health").data()["stream"], true);

  SseConnection anonymous(server.port(), "");
  EXPECT_EQ(anonymous.status(), 401);
  EXPECT_NE(anonymous.body().find("\"success\":false"), std::string::npos);
  SseConnection forged(server.port(), "not-a-token");
  EXPECT_EQ(forged.status(), 401);

  // A preflight from the app origin must list Last-Event-ID among the allowed headers, so a resume
  // by header is permitted.
  Reply preflight = api.request("OPTIONS", "/workspace/stream", std::nullopt,
                                {{"Origin", "zarnu://app"},
                                 {"Access-Control-Request-Method", "GET"},
                                 {"Access-Control-Request-Headers", "authorization, last-event-id"}});
  EXPECT_EQ(preflight.status, 204);
  std::string allowed;
  for (const auto& [k, v] : preflight.headers) {
    if (k == "Access-Control-Allow-Headers") allowed = v;
  }
  EXPECT_NE(allowed.find("Last-Event-ID"), std::string::npos) << allowed;

  SseConnection from_app(server.port(), api.token, {{"Origin", "zarnu://app"}});
  EXPECT_EQ(from_app.header("Access-Control-Allow-Origin"), "zarnu://app");
  EXPECT_EQ(from_app.header("Access-Control-Allow-Credentials"), "true");
  // An origin outside the allowed set gets no Allow-Origin header.
  SseConnection from_elsewhere(server.port(), api.token, {{"Origin", "https://evil.example"}});
  EXPECT_EQ(from_elsewhere.header("Access-Control-Allow-Origin"), "");
}

TEST(LiveStreamOff, WithoutTheStreamHealthSaysSoAndTheRouteIsNotFound) {
  Options options = TestServer::memory_options();
  // parse_options returns empty text when the flags are accepted.
  ASSERT_EQ(parse_options({"--no-stream"}, options), "");
  TestServer server(options);
  ApiClient api(server.port());
  api.login_qa();
  EXPECT_EQ(api.get("/health").data()["stream"], false);
  SseConnection s(server.port(), api.token);
  EXPECT_EQ(s.status(), 404);
  // Changes are still journalled: a server started later with the stream resumes from them.
  Reply sent = api.post("/workspace/tasks", {{"sessionId", api.first_session_id()}, {"inputText", "Hello"}});
  EXPECT_EQ(sent.status, 201) << sent.raw;
  std::string user = server.app().workspace().store().token(token_hash(api.token))->user_id;
  // The journal head still moves past 0 for this user while no stream can be opened.
  EXPECT_GT(server.app().live().journal().head(user), 0);
}

TEST(LiveStreamHeartbeat, AQuietStreamSendsACommentEachBeat) {
  Options options = TestServer::memory_options();
  // A 200 ms beat makes four comments arrive well within the five-second wait.
  options.live.heartbeat = 200ms;
  TestServer server(options);
  ApiClient api(server.port());
  api.login_qa();
  SseConnection s(server.port(), api.token);
  ASSERT_TRUE(s.next("ready"));
  s.read_until([&](const auto&) { return s.comments().size() >= 4; }, 5s);
  EXPECT_GE(s.comments().size(), 4u);
  // Comment 0 is "connected"; every one after it is a keep-alive.
  for (std::size_t i = 1; i < s.comments().size(); ++i) EXPECT_EQ(s.comments()[i], "keep-alive");
}

TEST(LiveStreamStop, StoppingTheServerEndsOpenStreams) {
  auto server = std::make_unique<TestServer>();
  ApiClient api(server->port());
  api.login_qa();
  SseConnection s(server->port(), api.token);
  ASSERT_TRUE(s.next("ready"));
  // stop runs on its own thread while this one waits for the stream to reach its end.
  std::thread stopper([&] { server->app().stop(); });
  // Well inside the 15 s heartbeat: the stream was told to end, not left to notice by itself.
  EXPECT_TRUE(s.read_to_end(5s));
  stopper.join();
}

}  // namespace
}  // namespace zarnu::server::testing
