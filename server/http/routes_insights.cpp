// Figures the boss brief and the team growth page show, counted from the workspace's own
// records: what the team delivered since a moment, and what each teammate finished or was
// trained on since a moment. The client picks the moment (its local midnight, the start of
// its week), so "today" and "this week" follow the user's clock.
#include <algorithm>
#include <cctype>
#include <map>

#include "common/clock.h"
#include "http/routes.h"

namespace zarnu::server {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The "since" query: an ISO 8601 time; absent means `fallback`.
Clock::time_point since_of(RequestContext& ctx, Clock::time_point fallback) {
  std::string text = ctx.query("since");
  if (text.empty()) return fallback;
  auto parsed = parse_iso(text);
  if (!parsed) throw bad_request("INVALID_QUERY", "since must be an ISO 8601 time");
  return *parsed;
}

bool at_or_after(const Json& record, const char* key, Clock::time_point since) {
  auto t = parse_iso(text_of(record, key));
  return t && *t >= since;
}

bool completed_since(const Json& task, Clock::time_point since) {
  return text_of(task, "status") == "COMPLETED" && at_or_after(task, "finishedAt", since);
}

bool mentions_email(const Json& task) {
  std::string text = lower(text_of(task, "title") + "\n" + text_of(task, "inputText"));
  return text.find("email") != std::string::npos || text.find("e-mail") != std::string::npos ||
         text.find("邮件") != std::string::npos;
}

Clock::time_point start_of_utc_day(Clock::time_point t) {
  auto day = std::chrono::floor<std::chrono::days>(t);
  return Clock::time_point(day);
}

// Documents are the outputs the team wrote; commits its finished code work; e-mails the
// finished requests for an e-mail draft.
Json outputs_summary(RequestContext& ctx) {
  auto since = since_of(ctx, start_of_utc_day(Clock::now()));
  int docs = 0, commits = 0, emails = 0;
  for (auto& d : ctx.store().list("artifact", ctx.user_id, std::nullopt)) {
    if (text_of(d.body, "role") == "OUTPUT" && at_or_after(d.body, "createdAt", since)) ++docs;
  }
  for (auto& d : ctx.store().list("task", ctx.user_id, std::nullopt)) {
    if (!completed_since(d.body, since)) continue;
    std::string kind = text_of(d.body, "workPackageKind");
    if (kind == "code") {
      ++commits;
    } else if (kind != "doc" && kind != "document" && mentions_email(d.body)) {
      ++emails;
    }
  }
  return {{"since", iso_time(since)}, {"docs", docs}, {"commits", commits}, {"emails", emails}};
}

// One entry per teammate of a chat that is not deleted: its finished tasks and the training
// results written for it (corrections, forget signals, remembered notes, growth settings).
Json team_growth(RequestContext& ctx) {
  auto since = since_of(ctx, Clock::now() - std::chrono::days(7));
  Store& store = ctx.store();
  std::map<std::string, int> finished;
  for (auto& d : store.list("task", ctx.user_id, std::nullopt)) {
    if (completed_since(d.body, since)) ++finished[text_of(d.body, "sessionAgentId")];
  }
  // Training results name the teammate by id, else by the name it carries in the chat.
  std::map<std::string, std::vector<Json>> training_by_session;
  for (auto& d : store.list("event", ctx.user_id, std::nullopt)) {
    const Json& e = d.body;
    if (text_of(e, "eventType") != "TOOL_RESULT" || !at_or_after(e, "createdAt", since)) continue;
    const Json& payload = e.contains("payload") ? e["payload"] : Json::object();
    if (text_of(payload, "workPackageKind") != "memory_training") continue;
    training_by_session[text_of(e, "sessionId")].push_back(payload);
  }
  std::map<std::string, std::string> profession_of;
  Json items = Json::array();
  for (auto& d : store.list("session_agent", ctx.user_id, std::nullopt)) {
    const Json& a = d.body;
    if (text_of(a, "status") == "ARCHIVED") continue;
    std::string session_id = text_of(a, "sessionId");
    auto session = store.get(session_id);
    if (!session || text_of(session->body, "status") == "DELETED") continue;
    std::string project_id = text_of(a, "projectId");
    if (!profession_of.contains(project_id)) {
      auto project = store.get(project_id);
      profession_of[project_id] = project ? profession_of_project(project->body).id : "";
    }
    std::string name = lower(text_of(a, "name"));
    int training = 0;
    for (const auto& p : training_by_session[session_id]) {
      std::string named = text_of(p, "sessionAgentId");
      if (named == d.id || lower(named) == name || lower(text_of(p, "targetAgentName")) == name) ++training;
    }
    items.push_back({{"agentId", d.id},
                     {"baseAgentId", a.value("baseAgentId", Json(nullptr))},
                     {"name", a["name"]},
                     {"sessionId", session_id},
                     {"projectId", project_id},
                     {"professionId", profession_of[project_id]},
                     {"finishedTasks", finished[d.id]},
                     {"trainingEvents", training}});
  }
  return {{"since", iso_time(since)}, {"items", items}};
}

}  // namespace

void register_insight_routes(Router& r) {
  r.add("GET", "/workspace/outputs/summary", Access::Bearer, outputs_summary);
  r.add("GET", "/workspace/team/growth", Access::Bearer, team_growth);
}

}  // namespace zarnu::server
