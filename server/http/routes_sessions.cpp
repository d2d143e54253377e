/*
 * HTTP handlers for a user's chat sessions: listing, creating, patching and soft-deleting them,
 * reading their events and agents, opening direct-message chats, configuring workflow, approval
 * policy and memory, and recording tool results. Most handlers parse the body with object_body,
 * then load the session through ctx.ws().require_session with the caller's user id before reading
 * or writing it. Read-modify-update sequences run inside ctx.store().transaction, and stop_work is
 * called only after such a transaction has returned. register_session_routes binds every handler
 * to its path, all with Bearer access.
 */
#include <algorithm>

#include "common/clock.h"
#include "http/routes.h"

namespace zarnu::server {
namespace {

// Sessions are soft-deleted: the document stays with status DELETED, and this test hides it from
// the session list and the direct-chat lookup.
bool deleted(const Doc& d) { return text_of(d.body, "status") == "DELETED"; }

// The revision an If-Match header asks for: none without the header or for "*"; a value that is
// not one of our tags can match nothing (-1).
std::optional<std::int64_t> if_match_revision(const httplib::Request& req) {
  if (!req.has_header("If-Match")) return std::nullopt;
  std::string tag = trimmed(req.get_header_value("If-Match"));
  if (tag == "*") return std::nullopt;
  // Weak and strong tags are treated alike: `W/"42"` loses the W/ prefix, then its quotes, and
  // yields 42.
  if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);
  if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
  // At most 18 digits always fit in int64, so stoll cannot overflow here; a bare `""` empties to
  // nothing and also gives -1.
  if (tag.empty() || tag.size() > 18 || tag.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(tag);
}

Doc first_project(RequestContext& ctx) {
  // Only one project is fetched; with none at all the request fails with 409 instead of creating a
  // project.
  auto projects = ctx.store().list("project", ctx.user_id, std::nullopt, false, 1);
  if (projects.empty()) throw ApiError(409, "PROJECT_REQUIRED", "Create a project first");
  return projects.front();
}

Doc project_or_first(RequestContext& ctx, const Json& body) {
  auto id = optional_text(body, "projectId");
  // An empty projectId string counts as absent and falls back to the first project.
  if (id && !id->empty()) return ctx.ws().require("project", *id, ctx.user_id);
  return first_project(ctx);
}

std::string checked_title(const std::string& raw) {
  std::string t = trimmed(raw);
  if (t.empty()) throw bad_request("TITLE_REQUIRED", "title must not be empty");
  // The limit is in bytes after trimming, so a title padded with spaces is judged by its inner
  // text only.
  if (t.size() > 200) throw bad_request("TITLE_TOO_LONG", "title is limited to 200 bytes");
  return t;
}

Json list_sessions(RequestContext& ctx) {
  int limit = ctx.query_int("limit", 80, 1, 500);
  std::string project = ctx.query("projectId");
  std::vector<Json> sessions;
  // Archived chats leave the main list; `includeArchived=true` lists them too.
  bool with_archived = ctx.query_flag("includeArchived");
  // Every session is loaded and filtered in memory; the limit is applied only after sorting, so it
  // keeps the top entries of the full order.
  for (auto& d : ctx.store().list("session", ctx.user_id, std::nullopt)) {
    if (deleted(d)) continue;
    if (!with_archived && text_of(d.body, "status") == "ARCHIVED") continue;
    if (!project.empty() && text_of(d.body, "projectId") != project) continue;
    sessions.push_back(public_view(d.body));
  }
  // Pinned sessions come first, then newest lastActivityAt by string comparison; e.g. a pinned
  // chat idle for a week still precedes an unpinned one active today. stable_sort keeps the
  // store's order for ties.
  std::stable_sort(sessions.begin(), sessions.end(), [](const Json& a, const Json& b) {
    bool pa = a.value("pinned", false), pb = b.value("pinned", false);
    if (pa != pb) return pa;
    return text_of(a, "lastActivityAt") > text_of(b, "lastActivityAt");
  });
  // Counted before truncation: 120 matching sessions with limit 80 return 80 items and total 120.
  std::size_t total = sessions.size();
  if (sessions.size() > static_cast<std::size_t>(limit)) sessions.resize(static_cast<std::size_t>(limit));
  Json out = {{"items", sessions}};
  if (ctx.query_flag("withTotal")) out["total"] = total;
  return out;
}

Json create_session(RequestContext& ctx) {
  Json body = object_body(ctx);
  Doc project = project_or_first(ctx, body);
  // The "Team chat" default applies only when title is absent; an explicit blank title is
  // rejected.
  std::string title = checked_title(optional_text(body, "title").value_or("Team chat"));
  Json extra = {{"sessionMode", optional_text(body, "sessionMode").value_or("CHAT")}};
  if (auto t = optional_text(body, "templateId")) extra["templateId"] = *t;
  ctx.status = 201;
  return public_view(ctx.ws().create_session(ctx.user_id, project, title, extra, true));
}

Json patch_session(RequestContext& ctx) {
  Json body = object_body(ctx);
  // Every check runs before the single update at the end, so a bad field later in the body leaves
  // the stored session untouched even after earlier fields were set on the local copy.
  Json patched = ctx.store().transaction([&] {
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    if (auto t = optional_text(body, "title")) s.body["title"] = checked_title(*t);
    if (body.contains("pinned")) {
      if (!body["pinned"].is_boolean()) throw bad_request("INVALID_BODY", "pinned must be a flag");
      s.body["pinned"] = body["pinned"];
    }
    if (auto p = optional_text(body, "reportPolicy")) {
      if (*p != "always" && *p != "silent" && *p != "on_complete") {
        throw bad_request("INVALID_REPORT_POLICY", "reportPolicy is always, silent or on_complete");
      }
      s.body["reportPolicy"] = *p;
    }
    if (auto g = optional_text(body, "governanceLevel")) {
      // The length check uses the untrimmed text while the trimmed text is stored, so surrounding
      // spaces count toward the 40 bytes.
      if (trimmed(*g).empty() || g->size() > 40)
        throw bad_request("INVALID_BODY", "governanceLevel must be a short text");
      s.body["governanceLevel"] = trimmed(*g);
    }
    if (auto st = optional_text(body, "status")) {
      if (*st != "ACTIVE" && *st != "ARCHIVED" && *st != "DELETED") {
        throw bad_request("INVALID_STATUS", "status is ACTIVE, ARCHIVED or DELETED");
      }
      s.body["status"] = *st;
    }
    s.body["updatedAt"] = now_iso();
    ctx.store().update(s);
    return public_view(s.body);
  });
  // Setting status DELETED here is the same soft delete as the DELETE route; running work is
  // stopped after the transaction returns, outside it.
  if (text_of(patched, "status") == "DELETED") ctx.ws().stop_work(ctx.param(0));
  return patched;
}

Json delete_session(RequestContext& ctx) {
  Json deleted_session = ctx.store().transaction([&] {
    // No check of the current status is made; the session is marked DELETED whatever it was
    // before.
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    s.body["status"] = "DELETED";
    s.body["updatedAt"] = now_iso();
    ctx.store().update(s);
    return Json{{"id", s.id}, {"status", "DELETED"}};
  });
  ctx.ws().stop_work(ctx.param(0));
  return deleted_session;
}

Json list_events(RequestContext& ctx) {
  ctx.ws().require_session(ctx.param(0), ctx.user_id);
  int limit = ctx.query_int("limit", 80, 1, 500);
  // The latest `limit` events, oldest first.
  auto docs = ctx.store().list("event", ctx.user_id, ctx.param(0), true, limit);
  // The store call passes the limit and true to get the newest events; reversing turns that into
  // chronological order.
  std::reverse(docs.begin(), docs.end());
  return {{"items", items(docs)}};
}

Json add_session_agent(RequestContext& ctx) {
  Json body = object_body(ctx);
  Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
  // The results are discarded: these calls are there for the checks optional_text makes on each
  // key before anything is written.
  for (const char* key : {"name", "roleTitle", "baseAgentId", "responsibility"}) optional_text(body, key);
  if (body.contains("skillPackageIds") && !body["skillPackageIds"].is_array()) {
    throw bad_request("INVALID_BODY", "skillPackageIds must be a list");
  }
  // Adding a catalogue agent the chat already has hands back that teammate instead of a twin.
  if (std::string base = text_of(body, "baseAgentId"); !base.empty()) {
    for (const auto& a : ctx.ws().active_agents(ctx.user_id, s.id)) {
      if (text_of(a, "baseAgentId") == base) return public_view(a);
    }
  }
  ctx.status = 201;
  return public_view(ctx.ws().add_agent(ctx.user_id, s.body, body));
}

Json patch_session_agent(RequestContext& ctx) {
  Json body = object_body(ctx);
  return ctx.store().transaction([&] {
    Doc a = ctx.ws().require("session_agent", ctx.param(0), ctx.user_id);
    if (auto st = optional_text(body, "status")) {
      if (*st != "ACTIVE" && *st != "ARCHIVED") throw bad_request("INVALID_STATUS", "status is ACTIVE or ARCHIVED");
      a.body["status"] = *st;
      // Archiving an agent also clears its currentTaskTitle.
      if (*st == "ARCHIVED") a.body["currentTaskTitle"] = nullptr;
    }
    if (auto n = optional_text(body, "name")) {
      if (trimmed(*n).empty()) throw bad_request("NAME_REQUIRED", "name must not be empty");
      a.body["name"] = trimmed(*n);
    }
    // Unlike name, these are stored untrimmed and may be empty.
    for (const char* key : {"roleTitle", "responsibility"}) {
      if (auto v = optional_text(body, key)) a.body[key] = *v;
    }
    if (body.contains("skillPackageIds")) {
      if (!body["skillPackageIds"].is_array()) throw bad_request("INVALID_BODY", "skillPackageIds must be a list");
      a.body["skillPackageIds"] = body["skillPackageIds"];
    }
    a.body["updatedAt"] = now_iso();
    ctx.store().update(a);
    return public_view(a.body);
  });
}

Json open_direct_session(RequestContext& ctx) {
  Json body = object_body(ctx);
  std::string name = trimmed(optional_text(body, "name").value_or(""));
  if (name.empty()) throw bad_request("NAME_REQUIRED", "name is required");
  std::string member = optional_text(body, "memberId").value_or("");
  for (const char* key : {"roleTitle", "responsibility"}) optional_text(body, key);
  // The lookup for an existing direct chat and the creation of a new one run as one store
  // transaction.
  return ctx.store().transaction([&] {
    Doc project = project_or_first(ctx, body);
    // Direct chats are recognised only by this title within the project; a name of "Planner" looks
    // for "DM · Planner".
    std::string title = "DM · " + name;
    for (auto& d : ctx.store().list("session", ctx.user_id, project.id)) {
      if (deleted(d) || text_of(d.body, "title") != title) continue;
      Json agent = nullptr;
      if (auto a = ctx.store().get(text_of(d.body, "defaultAgentId")); a && a->kind == "session_agent") {
        // With a memberId, a same-titled chat whose default agent has another base is skipped and
        // the search continues; a chat whose default agent is missing or not a session_agent is
        // returned with agent null regardless.
        if (!member.empty() && text_of(a->body, "baseAgentId") != member) continue;
        agent = public_view(a->body);
      }
      return Json{{"session", public_view(d.body)}, {"agent", agent}};
    }
    Json session = ctx.ws().create_session(ctx.user_id, project, title, {{"sessionMode", "DIRECT"}}, false);
    // The whole body is passed on as agent fields, so roleTitle and responsibility reach
    // add_agent, with name replaced by its trimmed form.
    Json fields = body;
    fields["name"] = name;
    if (!member.empty()) fields["baseAgentId"] = member;
    Json agent = ctx.ws().add_agent(ctx.user_id, session, fields);
    // The session is re-read as a Doc so defaultAgentId can be written once the agent exists; 201
    // is set only on this creation path.
    Doc s = ctx.ws().require_session(session["id"], ctx.user_id);
    s.body["defaultAgentId"] = agent["id"];
    ctx.store().update(s);
    ctx.status = 201;
    return Json{{"session", public_view(s.body)}, {"agent", public_view(agent)}};
  });
}

Json apply_approval_strategy(RequestContext& ctx) {
  Json body = object_body(ctx);
  std::string id = optional_text(body, "templateId").value_or("");
  // The template is resolved before the session is checked, so an unknown templateId yields 404
  // whichever session is named.
  Json tpl = find_template(approval_strategy_templates(), id);
  if (tpl.is_null()) throw ApiError(404, "TEMPLATE_NOT_FOUND", "approval-strategy template not found");
  Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
  Json policy = tpl["policy"];
  // The template id is stored inside the saved policy, recording which template it came from.
  policy["templateId"] = id;
  return public_view(ctx.ws().save_workflow(ctx.user_id, s.body, {{"approvalPolicy", policy}}, false));
}

Json post_tool_result(RequestContext& ctx) {
  Json body = object_body(ctx);
  std::string title = trimmed(optional_text(body, "title").value_or(""));
  std::string text = trimmed(optional_text(body, "text").value_or(""));
  // Either field suffices; the event and trace fill a missing title with "Tool result".
  if (title.empty() && text.empty()) throw bad_request("TOOL_RESULT_EMPTY", "A tool result needs a title or a text");
  std::string status = optional_text(body, "status").value_or("SUCCESS");
  std::string tool = optional_text(body, "toolName").value_or("");
  return ctx.store().transaction([&] {
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    // The receipt belongs to the chat's latest task of the same kind of work; a receipt that names
    // no kind, to the chat's latest task. A kind no task of the chat has (a teammate's training,
    // say) stays a chat event of its own rather than landing on unrelated work.
    std::string kind = optional_text(body, "workPackageKind").value_or("");
    // Only the 30 tasks this call returns are searched, so a kind matched only by an older task
    // gets no target.
    auto tasks = ctx.store().list("task", ctx.user_id, s.id, true, 30);
    const Doc* target = nullptr;
    for (const auto& t : tasks) {
      if (kind.empty() || text_of(t.body, "workPackageKind") == kind) {
        // target points into tasks, which lives until the lambda returns, so it stays valid
        // through its last use below.
        target = &t;
        break;
      }
    }
    Json event = {{"eventType", "TOOL_RESULT"},
                  {"actorKind", "TOOL"},
                  {"actorId", tool},
                  {"actorLabel", tool.empty() ? "Tool" : tool},
                  {"title", title.empty() ? "Tool result" : title},
                  {"body", text},
                  {"payload", body}};
    if (target) {
      event["taskId"] = target->id;
      // Only the exact status FAILED gives TOOL_ERROR; any other text, unchecked, gives
      // TOOL_RESULT and is stored as given.
      Json trace = {{"traceType", status == "FAILED" ? "TOOL_ERROR" : "TOOL_RESULT"},
                    {"status", status},
                    {"title", title.empty() ? "Tool result" : title},
                    {"outputSummary", text},
                    {"metadata", body}};
      if (!tool.empty()) trace["toolName"] = tool;
      if (auto reason = optional_text(body, "failureReason")) trace["errorMessage"] = *reason;
      if (auto agent = optional_text(body, "sessionAgentId")) trace["sessionAgentId"] = *agent;
      ctx.ws().add_trace(ctx.user_id, target->body, trace);
    }
    Json saved = ctx.ws().add_event(ctx.user_id, s.body, event);
    ctx.status = 201;
    // taskId is null when the receipt stayed a plain chat event.
    return Json{{"event", saved}, {"taskId", target ? Json(target->id) : Json(nullptr)}};
  });
}

}  // namespace

void register_session_routes(Router& r) {
  r.add("GET", "/workspace/sessions", Access::Bearer, list_sessions);
  r.add("POST", "/workspace/sessions", Access::Bearer, create_session);
  r.add("GET", "/workspace/sessions/:id", Access::Bearer,
        [](RequestContext& ctx) { return public_view(ctx.ws().require_session(ctx.param(0), ctx.user_id).body); });
  r.add("PATCH", "/workspace/sessions/:id", Access::Bearer, patch_session);
  r.add("DELETE", "/workspace/sessions/:id", Access::Bearer, delete_session);
  r.add("GET", "/workspace/sessions/:id/events", Access::Bearer, list_events);
  r.add("GET", "/workspace/sessions/:id/session-agents", Access::Bearer, [](RequestContext& ctx) {
    // The session is required first so the listing is only served for a session the caller owns.
    ctx.ws().require_session(ctx.param(0), ctx.user_id);
    return Json{{"items", items(ctx.store().list("session_agent", ctx.user_id, ctx.param(0)))}};
  });
  r.add("POST", "/workspace/sessions/:id/session-agents", Access::Bearer, add_session_agent);
  r.add("PATCH", "/workspace/session-agents/:id", Access::Bearer, patch_session_agent);
  r.add("POST", "/workspace/direct-session", Access::Bearer, open_direct_session);

  r.add("GET", "/workspace/sessions/:id/workflow-config", Access::Bearer, [](RequestContext& ctx) {
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    return public_view(ctx.ws().workflow(ctx.user_id, s.body));
  });
  r.add("PATCH", "/workspace/sessions/:id/workflow-config", Access::Bearer, [](RequestContext& ctx) {
    Json body = object_body(ctx);
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    return public_view(ctx.ws().save_workflow(ctx.user_id, s.body, body, true));
  });
  r.add("POST", "/workspace/sessions/:id/collaboration-template/apply", Access::Bearer, [](RequestContext& ctx) {
    Json body = object_body(ctx);
    std::string id = optional_text(body, "templateId").value_or("");
    // replaceExisting defaults to false when absent.
    bool replace = request_flag(body, "replaceExisting", false);
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    return public_view(ctx.ws().apply_collaboration_template(ctx.user_id, s.body, id, replace));
  });
  r.add("POST", "/workspace/sessions/:id/approval-strategy-template/apply", Access::Bearer, apply_approval_strategy);
  // These template listings ignore the context and return the same items to every signed-in user.
  r.add("GET", "/workspace/templates", Access::Bearer, [](RequestContext&) {
    return Json{{"items", task_templates()}};
  });
  r.add("GET", "/workspace/collaboration-templates", Access::Bearer, [](RequestContext&) {
    return Json{{"items", collaboration_templates()}};
  });
  r.add("GET", "/workspace/approval-strategy-templates", Access::Bearer, [](RequestContext&) {
    return Json{{"items", approval_strategy_templates()}};
  });

  // The chat memory carries a `revision`, also sent as its ETag; a PATCH with If-Match is only
  // applied to that revision (412 otherwise), so read-change-write clients lose nothing.
  r.add("GET", "/workspace/sessions/:id/memory", Access::Bearer, [](RequestContext& ctx) {
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    Json mem = ctx.ws().session_memory(ctx.user_id, s.body);
    // The ETag is the revision as a quoted decimal, e.g. revision 7 sends `"7"`, which
    // if_match_revision reads back as 7; memory without a revision sends `"0"`.
    ctx.res.set_header("ETag", "\"" + std::to_string(mem.value("revision", std::int64_t{0})) + "\"");
    return mem;
  });
  r.add("PATCH", "/workspace/sessions/:id/memory", Access::Bearer, [](RequestContext& ctx) {
    Json body = object_body(ctx);
    Doc s = ctx.ws().require_session(ctx.param(0), ctx.user_id);
    // nullopt makes the write unconditional; -1 for a malformed tag can equal no revision.
    Json mem = ctx.ws().patch_session_memory(ctx.user_id, s.body, body, if_match_revision(ctx.req));
    // The new revision is returned as the ETag so a client can chain its next conditional PATCH.
    ctx.res.set_header("ETag", "\"" + std::to_string(mem.value("revision", std::int64_t{0})) + "\"");
    return mem;
  });
  r.add("POST", "/workspace/sessions/:id/tool-result", Access::Bearer, post_tool_result);
}

}  // namespace zarnu::server
