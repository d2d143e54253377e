/*
 * Keeps schedules as "schedule" documents in the workspace store and turns due ones into chat
 * tasks. create and patch validate the request, then plan writes nextFiresAt and its epoch copy
 * _nextFireEpoch, which scan compares with the clock; a disabled schedule keeps both null. start
 * runs a thread that calls scan about once a second until stop. scan and run_now both go through
 * fire, which records the outcome in latestRun and runCount and leaves saving to its caller.
 * mutex_ guards stopping_, started_ and last_scan_at_, which health reads from request threads.
 */
#include "schedules/scheduler.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "common/api_error.h"
#include "common/clock.h"
#include "common/ids.h"
#include "schedules/cron.h"

namespace zarnu::server {
namespace {
std::time_t to_time_t(Clock::time_point t) { return Clock::to_time_t(t); }
}  // namespace

Scheduler::~Scheduler() { stop(); }

void Scheduler::start() {
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  // The worker reads stopping_ under the lock but releases it during scan, because scan takes
  // mutex_ itself at its end to record last_scan_at_.
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    std::string last_error;
    while (!stopping_) {
      lock.unlock();
      try {
        scan(Clock::now());
        last_error.clear();
      } catch (const std::exception& e) {
        // A full disk fails every scan until it has room: say so once, not every second.
        if (e.what() != last_error) std::cerr << "scheduler: " << e.what() << "\n";
        // Cleared by a successful scan, so the same message is printed again after a recovery and
        // a later relapse.
        last_error = e.what();
      }
      lock.lock();
      // Sleeps up to one second between scans; the predicate lets stop wake it at once and skips
      // the wait if stop came during the scan.
      cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; });
    }
  });
}

// May run twice, as the destructor calls it after an explicit stop: the thread is then no longer
// joinable and the join is skipped.
void Scheduler::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Both firing fields are cleared first, so a disabled schedule ends with none; validation comes
// before the enabled check, so a disabled schedule with a bad expression is still rejected.
void Scheduler::plan(Json& s, Clock::time_point now) {
  std::string trigger = text_of(s, "triggerType", "cron");
  s["triggerType"] = trigger;
  s["nextFiresAt"] = nullptr;
  s["_nextFireEpoch"] = nullptr;
  if (trigger == "cron") {
    std::string error;
    auto cron = CronExpr::parse(text_of(s, "cronExpr"), &error);
    if (!cron) throw bad_request("INVALID_CRON", error);
    auto next = cron->next_after(to_time_t(now));
    if (!next) throw bad_request("INVALID_CRON", "\"" + text_of(s, "cronExpr") + "\" never fires: no date matches it");
    if (!s.value("enabled", true)) return;
    s["nextFiresAt"] = iso_time(Clock::from_time_t(*next));
    s["_nextFireEpoch"] = static_cast<std::int64_t>(*next);
    return;
  }
  // Every trigger type other than "cron" is a one-shot at fireAt; a fireAt in the past is accepted
  // and makes the schedule due at the next scan.
  auto at = parse_iso(text_of(s, "fireAt"));
  if (!at) throw bad_request("INVALID_FIRE_AT", "fireAt must be an ISO 8601 date-time");
  if (!s.value("enabled", true)) return;
  s["nextFiresAt"] = iso_time(*at);
  s["_nextFireEpoch"] = static_cast<std::int64_t>(to_time_t(*at));
}

Json Scheduler::create(const std::string& owner, const Json& body) {
  if (!body.is_object()) throw bad_request("INVALID_BODY", "schedule body must be an object");
  std::string prompt = text_of(body, "promptText");
  if (prompt.find_first_not_of(" \t\r\n") == std::string::npos)
    throw bad_request("PROMPT_REQUIRED", "promptText is required");
  if (body.contains("enabled") && !body["enabled"].is_boolean())
    throw bad_request("INVALID_BODY", "enabled must be a flag");
  Store& store = workspace_.store();
  return store.transaction([&] {
    std::string now = now_iso();
    Json s = {{"id", new_id("sch")},
              {"triggerType", text_of(body, "triggerType", "cron")},
              {"cronExpr", text_of(body, "cronExpr")},
              {"fireAt", body.contains("fireAt") && body["fireAt"].is_string() ? body["fireAt"] : Json(nullptr)},
              {"promptText", prompt},
              {"enabled", body.value("enabled", true)},
              {"latestRun", nullptr},
              {"runCount", 0},
              {"createdAt", now},
              {"updatedAt", now}};
    // Empty strings are not stored, so an absent key and "" both mean no target; the project and
    // the session must belong to owner.
    for (const char* key : {"projectId", "sessionId", "agentId"}) {
      std::string v = text_of(body, key);
      if (!v.empty()) s[key] = v;
    }
    if (s.contains("projectId")) workspace_.require("project", s["projectId"], owner);
    if (s.contains("sessionId")) workspace_.require_session(s["sessionId"], owner);
    plan(s, Clock::now());
    store.insert(Doc{s["id"], "schedule", owner, std::nullopt, "", s});
    return public_view(s);
  });
}

Json Scheduler::patch(const std::string& owner, const std::string& id, const Json& body) {
  if (!body.is_object()) throw bad_request("INVALID_BODY", "schedule patch must be an object");
  Store& store = workspace_.store();
  return store.transaction([&] {
    Doc doc = workspace_.require("schedule", id, owner);
    Json& s = doc.body;
    for (const char* key : {"triggerType", "cronExpr", "fireAt", "promptText", "projectId", "sessionId", "agentId"}) {
      if (!body.contains(key)) continue;
      if (!body[key].is_string() && !body[key].is_null())
        throw bad_request("INVALID_BODY", std::string(key) + " must be a text");
      s[key] = body[key];
    }
    if (body.contains("enabled")) {
      if (!body["enabled"].is_boolean()) throw bad_request("INVALID_BODY", "enabled must be a flag");
      s["enabled"] = body["enabled"];
    }
    // The prompt is checked on the merged record, so a patch without promptText passes as long as
    // the stored prompt is not blank.
    if (text_of(s, "promptText").find_first_not_of(" \t\r\n") == std::string::npos) {
      throw bad_request("PROMPT_REQUIRED", "promptText is required");
    }
    if (!text_of(s, "sessionId").empty()) workspace_.require_session(s["sessionId"], owner);
    // Timing is recomputed from now on every patch, even one that only changes the prompt;
    // re-enabling a one-shot whose fireAt has passed makes it due at the next scan.
    plan(s, Clock::now());
    s["updatedAt"] = now_iso();
    store.update(doc);
    return public_view(s);
  });
}

void Scheduler::remove(const std::string& owner, const std::string& id) {
  Store& store = workspace_.store();
  store.transaction([&] {
    workspace_.require("schedule", id, owner);
    store.remove(id);
  });
}

// Builds the run without saving the schedule; the caller stores doc afterwards. Only ApiError is
// turned into a FAILED run with its code, and runCount and lastFiredAt advance for failed runs
// too.
Json Scheduler::fire(Doc& doc, const Json& overrides, Clock::time_point now) {
  Store& store = workspace_.store();
  Json& s = doc.body;
  // A non-empty override wins over the schedule's own value; an empty one falls back to it.
  auto pick = [&](const char* key) {
    std::string v = text_of(overrides, key);
    return v.empty() ? text_of(s, key) : v;
  };
  std::string session_id = pick("sessionId");
  std::string project_id = pick("projectId");
  Json run = {{"id", new_id("run")}, {"firedAt", iso_time(now)}};
  try {
    // Deleted chats, and with a project the chats of other projects, are skipped. The first
    // remaining chat is taken, and a later one replaces it only if its title lacks the "DM · "
    // prefix, so the pick is the first group chat, else the first DM.
    if (session_id.empty()) {
      // No chat given: the first group chat of the project, else of the workspace.
      for (auto& candidate : store.list("session", doc.owner, std::nullopt)) {
        const Json& b = candidate.body;
        if (text_of(b, "status") == "DELETED") continue;
        if (!project_id.empty() && text_of(b, "projectId") != project_id) continue;
        if (session_id.empty() || text_of(b, "title").rfind("DM · ", 0) != 0) {
          bool group = text_of(b, "title").rfind("DM · ", 0) != 0;
          session_id = candidate.id;
          if (group) break;
        }
      }
    }
    if (session_id.empty()) throw ApiError(409, "NO_TARGET_CHAT", "no chat to hand the scheduled work to");
    // The task title carries at most the first 60 bytes of the prompt; the full prompt goes into
    // inputText.
    Json request = {{"sessionId", session_id},
                    {"title", "Scheduled: " + text_of(s, "promptText").substr(0, 60)},
                    {"inputText", text_of(s, "promptText")},
                    {"taskType", "CHAT"},
                    {"scheduleId", s["id"]}};
    std::string agent = pick("agentId");
    // An agent is attached only when it is a session_agent of the chosen chat; any other id is
    // dropped without failing the run.
    if (!agent.empty()) {
      auto a = store.get(agent);
      if (a && a->kind == "session_agent" && a->parent == session_id) request["sessionAgentId"] = agent;
    }
    Json task = workspace_.create_task(doc.owner, request, "SCHEDULE");
    run["status"] = "TRIGGERED";
    run["workspaceTaskId"] = task["id"];
  } catch (const ApiError& e) {
    run["status"] = "FAILED";
    run["error"] = e.code;
    run["message"] = e.what();
  }
  s["latestRun"] = run;
  s["runCount"] = s.value("runCount", 0) + 1;
  s["lastFiredAt"] = iso_time(now);
  return run;
}

void Scheduler::scan(Clock::time_point now) {
  Store& store = workspace_.store();
  std::int64_t now_epoch = static_cast<std::int64_t>(to_time_t(now));
  // Unlike plan, a missing enabled counts as off here, and a record whose _nextFireEpoch is null
  // or not an integer is never due.
  auto due = [&](const Json& s) {
    return s.value("enabled", false) && s["_nextFireEpoch"].is_number_integer() &&
           s["_nextFireEpoch"].get<std::int64_t>() <= now_epoch;
  };
  // A scan with nothing due writes nothing, so it needs no write transaction (and does not fail
  // while the data folder is read-only).
  auto schedules = store.list_all("schedule");
  if (std::any_of(schedules.begin(), schedules.end(), [&](const Doc& doc) { return due(doc.body); })) {
    store.transaction([&] {
      // Listed again inside the transaction, so each document is fired from its stored copy at
      // that point rather than from the earlier read.
      for (auto& doc : store.list_all("schedule")) {
        Json& s = doc.body;
        if (!due(s)) continue;
        fire(doc, Json::object(), now);
        if (text_of(s, "triggerType") != "cron") s["enabled"] = false;
        // A stored expression that no longer parses or never fires disables the schedule instead
        // of failing every later scan.
        try {
          plan(s, now);
        } catch (const ApiError&) {
          s["enabled"] = false;
        }
        store.update(doc);
      }
    });
  }
  std::lock_guard lock(mutex_);
  last_scan_at_ = iso_time(now);
}

Json Scheduler::run_now(const std::string& owner, const std::string& id, const Json& body) {
  Store& store = workspace_.store();
  return store.transaction([&] {
    Doc doc = workspace_.require("schedule", id, owner);
    // Fires at once with the request body as overrides; enabled and the next firing time stay as
    // they were.
    Json run = fire(doc, body.is_object() ? body : Json::object(), Clock::now());
    store.update(doc);
    return Json{{"schedule", public_view(doc.body)}, {"run", run}, {"latestRun", run}};
  });
}

Json Scheduler::list(const std::string& owner) {
  Json items = Json::array();
  // Newest first; the same array is returned under both schedules and items.
  for (auto& d : workspace_.store().list("schedule", owner, std::nullopt, true)) items.push_back(public_view(d.body));
  return {{"schedules", items}, {"items", items}, {"storageReady", true}};
}

Json Scheduler::health() {
  std::lock_guard lock(mutex_);
  return {{"storageReady", true},
          {"worker",
           {{"enabled", true},
            {"started", started_},
            {"waitingForTables", false},
            {"lastScanAt", last_scan_at_.empty() ? Json(nullptr) : Json(last_scan_at_)}}}};
}

}  // namespace zarnu::server
