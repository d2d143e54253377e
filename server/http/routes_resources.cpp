/*
 * Serves the signed-in user's workspace: the bootstrap and home views, projects, project memory
 * items, team members and the agent library, monthly usage, and schedules handed to the scheduler
 * service. Store lists and require calls are scoped to ctx.user_id, and handlers that work on a
 * record under an id check it with ws().require first. Memory writes run apply_memory_fields to
 * lay the body over an item, then check_memory_text; creation, patching and deletion of memory
 * items each run in one store transaction with their artifact-link bookkeeping.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "common/clock.h"
#include "common/ids.h"
#include "http/routes.h"
#include "store/artifact_links.h"

namespace zarnu::server {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

Json projects_of(RequestContext& ctx) {
  Json out = Json::array();
  for (auto& d : ctx.store().list("project", ctx.user_id, std::nullopt)) out.push_back(public_view(d.body));
  return out;
}

Json bootstrap(RequestContext& ctx) {
  auto user = ctx.store().user_by_id(ctx.user_id);
  Json projects = projects_of(ctx);
  return {{"user",
           {{"id", ctx.user_id},
            {"name", user ? user->name : "User"},
            {"email", user && !user->email.empty() ? Json(user->email) : Json(nullptr)}}},
          {"projects", projects},
          {"currentProjectId", projects.empty() ? Json(nullptr) : projects[0]["id"]}};
}

Json create_project(RequestContext& ctx) {
  Json body = object_body(ctx);
  std::string profession = "contract-review";
  // The first entry that is a text naming a known profession wins; other entries are skipped, and
  // with no valid one the project keeps "contract-review".
  if (body.contains("professionIds")) {
    if (!body["professionIds"].is_array()) throw bad_request("INVALID_BODY", "professionIds must be a list");
    for (auto& p : body["professionIds"]) {
      if (p.is_string() && find_profession(p.get<std::string>())) {
        profession = p.get<std::string>();
        break;
      }
    }
  }
  // Trimming happens before the 200-byte check, so surrounding spaces do not count; an empty name
  // is passed on as it is.
  std::string name = trimmed(optional_text(body, "name").value_or(""));
  if (name.size() > 200) throw bad_request("NAME_TOO_LONG", "name is limited to 200 bytes");
  ctx.status = 201;
  return ctx.ws().create_project(ctx.user_id, name, profession);
}

// ---- project memory --------------------------------------------------------------------

const char* const kMemoryTypes[] = {"FACT", "PREFERENCE", "CONSTRAINT", "DECISION", "RISK", "GLOSSARY", "CUSTOM"};

// Only keys present in the body are applied, so one function serves creation, over the defaults,
// and patching, over the stored item; absent or null text keys keep the earlier value.
void apply_memory_fields(Json& item, const Json& body) {
  for (const char* key : {"title", "content", "summaryText", "sourceSessionId", "sourceTaskId", "sourceArtifactId"}) {
    if (auto v = optional_text(body, key)) item[key] = *v;
  }
  if (auto t = optional_text(body, "memoryType")) {
    std::string up = *t;
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
    // Matched case-insensitively; an unknown type is stored as CUSTOM rather than refused, e.g.
    // "risk" becomes "RISK" and "note" becomes "CUSTOM".
    item["memoryType"] =
        std::find(std::begin(kMemoryTypes), std::end(kMemoryTypes), up) != std::end(kMemoryTypes) ? up : "CUSTOM";
  }
  if (auto v = optional_text(body, "visibility")) {
    std::string up = *v;
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
    // Any value other than "private" in some case becomes PROJECT.
    item["visibility"] = up == "PRIVATE" ? "PRIVATE" : "PROJECT";
  }
  if (body.contains("tags")) {
    if (!body["tags"].is_array()) throw bad_request("INVALID_BODY", "tags must be a list");
    Json tags = Json::array();
    for (auto& t : body["tags"]) {
      // Non-text tags are dropped without an error: ["a", 1, "b"] becomes ["a", "b"].
      if (t.is_string()) tags.push_back(t);
    }
    item["tags"] = tags;
  }
  if (body.contains("pinned")) {
    if (!body["pinned"].is_boolean()) throw bad_request("INVALID_BODY", "pinned must be a flag");
    item["pinned"] = body["pinned"];
  }
  if (body.contains("importanceScore") && !body["importanceScore"].is_null()) {
    if (!body["importanceScore"].is_number()) throw bad_request("INVALID_BODY", "importanceScore must be a number");
    item["importanceScore"] = body["importanceScore"];
  }
  if (body.contains("metadata")) item["metadata"] = body["metadata"];
  if (auto a = optional_text(body, "approvalStatus")) item["approvalStatus"] = *a;
  // Worked out from the merged item: an artifact id wins over a task id, and with neither the
  // earlier sourceType stays (MANUAL on creation).
  if (!text_of(item, "sourceArtifactId").empty()) {
    item["sourceType"] = "ARTIFACT";
  } else if (!text_of(item, "sourceTaskId").empty()) {
    item["sourceType"] = "TASK_OUTPUT";
  }
}

// Runs on the merged item, so a patch that blanks content passes only while summaryText still has
// text.
void check_memory_text(const Json& item) {
  if (trimmed(text_of(item, "content")).empty() && trimmed(text_of(item, "summaryText")).empty()) {
    throw bad_request("MEMORY_CONTENT_REQUIRED", "A memory item needs content or summaryText");
  }
}

Json list_memory(RequestContext& ctx) {
  ctx.ws().require("project", ctx.param(0), ctx.user_id);
  int limit = ctx.query_int("limit", 30, 1, 500);
  std::string q = lower(trimmed(ctx.query("q")));
  std::string visibility = ctx.query("visibility");
  std::transform(visibility.begin(), visibility.end(), visibility.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  auto docs = ctx.store().list("memory_item", ctx.user_id, ctx.param(0), true);
  // The summary counts every memory item of the project before the visibility and q filters, so
  // its totals do not change with the search.
  Json summary = {{"total", 0},   {"pinned", 0}, {"synced", 0},   {"privateCount", 0},
                  {"pending", 0}, {"draft", 0},  {"rejected", 0}, {"approved", 0}};
  std::vector<Json> matched;
  for (auto& d : docs) {
    const Json& m = d.body;
    summary["total"] = summary["total"].get<int>() + 1;
    if (m.value("pinned", false)) summary["pinned"] = summary["pinned"].get<int>() + 1;
    if (text_of(m, "visibility") == "PRIVATE") summary["privateCount"] = summary["privateCount"].get<int>() + 1;
    if (!text_of(m, "sourceSessionId").empty()) summary["synced"] = summary["synced"].get<int>() + 1;
    // A missing approvalStatus counts as approved; the lowercased status picks its counter, and a
    // status with no counter is counted only in the total.
    std::string approval = lower(text_of(m, "approvalStatus", "APPROVED"));
    if (summary.contains(approval)) summary[approval] = summary[approval].get<int>() + 1;
    if (!visibility.empty() && text_of(m, "visibility") != visibility) continue;
    if (!q.empty()) {
      std::string hay = lower(text_of(m, "title") + "\n" + text_of(m, "content") + "\n" + text_of(m, "summaryText"));
      for (auto& t : m.value("tags", Json::array())) {
        if (t.is_string()) hay += "\n" + lower(t.get<std::string>());
      }
      if (hay.find(q) == std::string::npos) continue;
    }
    matched.push_back(public_view(m));
  }
  std::stable_sort(matched.begin(), matched.end(),
                   [](const Json& a, const Json& b) { return a.value("pinned", false) && !b.value("pinned", false); });
  if (matched.size() > static_cast<std::size_t>(limit)) matched.resize(static_cast<std::size_t>(limit));
  return {{"items", matched}, {"summary", summary}};
}

Json create_memory(RequestContext& ctx) {
  Json body = object_body(ctx);
  ctx.ws().require("project", ctx.param(0), ctx.user_id);
  std::string now = now_iso();
  Json item = {{"id", new_id("mem")},
               {"projectId", ctx.param(0)},
               {"title", ""},
               {"content", ""},
               {"summaryText", ""},
               {"memoryType", "FACT"},
               {"visibility", "PROJECT"},
               {"sourceType", "MANUAL"},
               {"sourceSessionId", nullptr},
               {"sourceTaskId", nullptr},
               {"sourceArtifactId", nullptr},
               {"tags", Json::array()},
               {"pinned", false},
               {"approvalStatus", "APPROVED"},
               {"createdAt", now},
               {"updatedAt", now}};
  apply_memory_fields(item, body);
  check_memory_text(item);
  // An empty title comes from summaryText, else content, cut to its first 160 bytes; a 300-byte
  // content gives a 160-byte title.
  if (trimmed(text_of(item, "title")).empty()) {
    std::string base = text_of(item, "summaryText").empty() ? text_of(item, "content") : text_of(item, "summaryText");
    item["title"] = base.substr(0, std::min<std::size_t>(base.size(), 160));
  }
  // The item and its artifact link are written in one transaction, so neither is stored without
  // the other.
  ctx.store().transaction([&] {
    ctx.store().insert(Doc{item["id"], "memory_item", ctx.user_id, ctx.param(0), "", item});
    link_artifact_memory(ctx.store(), ctx.user_id, item);
  });
  ctx.status = 201;
  return item;
}

Json patch_memory(RequestContext& ctx) {
  Json body = object_body(ctx);
  return ctx.store().transaction([&] {
    // Read, merge and update happen inside one transaction.
    Doc d = ctx.ws().require("memory_item", ctx.param(0), ctx.user_id);
    apply_memory_fields(d.body, body);
    check_memory_text(d.body);
    d.body["updatedAt"] = now_iso();
    ctx.store().update(d);
    return public_view(d.body);
  });
}

// ---- team ------------------------------------------------------------------------------

Json workspace_members(RequestContext& ctx) {
  auto user = ctx.store().user_by_id(ctx.user_id);
  // The owner always comes first, then the AI agents.
  Json out = Json::array({{{"id", ctx.user_id},
                           {"kind", "HUMAN"},
                           {"archived", false},
                           {"name", user ? user->name : "Me"},
                           {"role", "Owner"}}});
  for (auto& d : ctx.store().list("session_agent", ctx.user_id, std::nullopt)) {
    const Json& a = d.body;
    if (text_of(a, "status") == "ARCHIVED") continue;
    auto s = ctx.store().get(text_of(a, "sessionId"));
    // Archived agents and agents whose chat is missing or deleted are left out.
    if (!s || text_of(s->body, "status") == "DELETED") continue;
    out.push_back({{"id", a["id"]},
                   {"kind", "AI_AGENT"},
                   {"archived", false},
                   {"name", a["name"]},
                   {"role", text_of(a, "roleTitle")},
                   {"projectId", a["projectId"]},
                   {"sessionId", a["sessionId"]},
                   {"sourceAgentId", a.value("baseAgentId", Json(nullptr))},
                   {"baseAgentId", a.value("baseAgentId", Json(nullptr))}});
  }
  return {{"items", out}};
}

Json agent_library_summary(RequestContext& ctx) {
  std::string session = ctx.query("sessionId");
  if (!session.empty()) ctx.ws().require_session(session, ctx.user_id);
  std::set<std::string> keys;
  std::size_t instances = 0;
  for (auto& d :
       ctx.store().list("session_agent", ctx.user_id, session.empty() ? std::nullopt : std::optional(session))) {
    if (text_of(d.body, "status") == "ARCHIVED") continue;
    if (auto s = ctx.store().get(text_of(d.body, "sessionId")); !s || text_of(s->body, "status") == "DELETED") continue;
    ++instances;
    // Agents are grouped by baseAgentId, or by their own id when they have none.
    keys.insert(text_of(d.body, "baseAgentId", d.id));
  }
  // Example: three live agents, two sharing base "b1" and one with none, give two keys, so
  // joinedAiCount 2 and duplicateInstanceCount 1.
  return {{"joinedAiCount", keys.size()},
          {"availableCatalogCount", agent_catalog().size()},
          {"duplicateInstanceCount", instances - keys.size()}};
}

// ---- home and usage --------------------------------------------------------------------

Json workspace_home(RequestContext& ctx) {
  std::vector<Json> sessions;
  for (auto& d : ctx.store().list("session", ctx.user_id, std::nullopt)) {
    if (text_of(d.body, "status") != "DELETED") sessions.push_back(public_view(d.body));
  }
  // Newest activity first, compared as text; the stable sort keeps store order for equal times.
  std::stable_sort(sessions.begin(), sessions.end(), [](const Json& a, const Json& b) {
    return text_of(a, "lastActivityAt") > text_of(b, "lastActivityAt");
  });
  Json recent = Json::array();
  for (auto& d : ctx.store().list("task", ctx.user_id, std::nullopt, true, 20)) recent.push_back(public_view(d.body));
  int pending = 0;
  for (auto& d : ctx.store().list("approval", ctx.user_id, std::nullopt)) {
    if (text_of(d.body, "status") == "PENDING") ++pending;
  }
  return {{"projects", projects_of(ctx)},
          {"sessions", sessions},
          {"recentTasks", recent},
          {"pendingApprovals", pending},
          {"monthTokens", ctx.store().usage(ctx.user_id, month_key(Clock::now()))}};
}

Json usage_summary(RequestContext& ctx) {
  std::string month = month_key(Clock::now());
  std::int64_t tasks = 0;
  for (auto& d : ctx.store().list("task", ctx.user_id, std::nullopt)) {
    // Counts tasks whose createdAt text begins with the month key, the same key the token usage is
    // read under.
    if (text_of(d.body, "createdAt").rfind(month, 0) == 0) ++tasks;
  }
  return {{"month", month}, {"monthTokens", ctx.store().usage(ctx.user_id, month)}, {"monthTasks", tasks}};
}

}  // namespace

void register_resource_routes(Router& r) {
  r.add("GET", "/workspace/bootstrap", Access::Bearer, bootstrap);
  r.add("GET", "/workspace/home", Access::Bearer, workspace_home);
  r.add("GET", "/workspace/usage/summary", Access::Bearer, usage_summary);
  r.add("GET", "/workspace/projects", Access::Bearer, [](RequestContext& ctx) {
    return Json{{"items", projects_of(ctx)}};
  });
  r.add("POST", "/workspace/projects", Access::Bearer, create_project);
  r.add("GET", "/workspace/projects/:id", Access::Bearer, [](RequestContext& ctx) {
    Doc p = ctx.ws().require("project", ctx.param(0), ctx.user_id);
    return ctx.ws().project_with_sessions(ctx.user_id, p);
  });

  r.add("GET", "/workspace/projects/:id/memory-items", Access::Bearer, list_memory);
  r.add("POST", "/workspace/projects/:id/memory-items", Access::Bearer, create_memory);
  r.add("PATCH", "/workspace/memory-items/:id", Access::Bearer, patch_memory);
  r.add("DELETE", "/workspace/memory-items/:id", Access::Bearer, [](RequestContext& ctx) {
    return ctx.store().transaction([&] {
      Doc item = ctx.ws().require("memory_item", ctx.param(0), ctx.user_id);
      // The body read before removal is what unlink_artifact_memory works from.
      ctx.store().remove(ctx.param(0));
      unlink_artifact_memory(ctx.store(), ctx.user_id, item.body);
      return Json{{"id", ctx.param(0)}, {"deleted", true}};
    });
  });

  r.add("GET", "/workspace/agent-catalog", Access::Bearer, [](RequestContext& ctx) {
    std::string stage = ctx.query("stage");
    Json out = Json::array();
    for (auto& a : agent_catalog()) {
      if (stage.empty() || text_of(a, "rolloutStage") == stage) out.push_back(a);
    }
    return Json{{"items", out}};
  });
  r.add("GET", "/workspace/members", Access::Bearer, workspace_members);
  r.add("GET", "/workspace/agent-library/summary", Access::Bearer, agent_library_summary);

  r.add("GET", "/schedules", Access::Bearer,
        [](RequestContext& ctx) { return ctx.services.scheduler.list(ctx.user_id); });
  r.add("GET", "/schedules/health", Access::Bearer,
        [](RequestContext& ctx) { return ctx.services.scheduler.health(); });
  r.add("POST", "/schedules", Access::Bearer, [](RequestContext& ctx) {
    // The success status is set before calling the scheduler, which builds the schedule from the
    // body.
    ctx.status = 201;
    return ctx.services.scheduler.create(ctx.user_id, object_body(ctx));
  });
  r.add("PATCH", "/schedules/:id", Access::Bearer,
        [](RequestContext& ctx) { return ctx.services.scheduler.patch(ctx.user_id, ctx.param(0), object_body(ctx)); });
  r.add("DELETE", "/schedules/:id", Access::Bearer, [](RequestContext& ctx) {
    ctx.services.scheduler.remove(ctx.user_id, ctx.param(0));
    return Json{{"id", ctx.param(0)}, {"deleted", true}};
  });
  r.add("POST", "/schedules/:id/run-now", Access::Bearer, [](RequestContext& ctx) {
    return ctx.services.scheduler.run_now(ctx.user_id, ctx.param(0), object_body(ctx));
  });
}

}  // namespace zarnu::server
