/*
 * Turns API requests into workspace records (projects, chat sessions, teammates, tasks, events,
 * traces, workflows, chat memory, approvals and artifacts), each a JSON body in the Store filed by
 * kind, owner and parent. Changes that touch several records run inside store_.transaction; the
 * store's lock is recursive and nested transactions join the outermost one, so helpers such as
 * create_session, add_event and save_workflow work both alone and inside a larger operation, and a
 * throw anywhere rolls the whole operation back. Reads by id go through require, which checks kind
 * and owner. Body members whose names start with an underscore are internal task and approval
 * state that public_view drops. Tasks are queued by the record state "ready"; on_task_ready and
 * stop_work are called only after the transaction returns.
 */
#include "store/workspace.h"

#include <algorithm>
#include <cctype>

#include "common/api_error.h"
#include "common/clock.h"
#include "common/ids.h"
#include "team/mentions.h"

namespace zarnu::server {

// A body that is not an object is returned unchanged. Otherwise a copy is built without members
// whose key starts with an underscore, so internal members such as _step, _humanGate or _eventId
// never reach the views built with it.
Json public_view(const Json& body) {
  if (!body.is_object()) return body;
  Json out = Json::object();
  for (auto it = body.begin(); it != body.end(); ++it) {
    if (!it.key().empty() && it.key()[0] == '_') continue;
    out[it.key()] = it.value();
  }
  return out;
}

// Falls back when the value is not an object, the member is missing, or it holds a non-string (a
// number or null yields the fallback, not its text).
std::string text_of(const Json& obj, const char* key, const std::string& fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

// A missing or null member means the fallback, but any other non-boolean, such as the string
// "true" or 1, is rejected, so a client cannot pass a flag in the wrong type unnoticed.
bool request_flag(const Json& request, const char* key, bool fallback) {
  if (!request.is_object()) return fallback;
  auto it = request.find(key);
  if (it == request.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw bad_request("INVALID_BODY", std::string(key) + " must be true or false");
  return it->get<bool>();
}

// Starts every new task from the same queued defaults; the internal members record the workflow
// step (from 0), the attachment list and the human gate node.
Json queued_task(const Json& fields) {
  std::string now = now_iso();
  Json task = {
      {"id", new_id("tsk")},           {"outputText", nullptr}, {"outputJson", nullptr}, {"status", "QUEUED"},
      {"artifactIds", Json::array()},  {"tokensUsed", 0},       {"retryCount", 0},       {"startedAt", nullptr},
      {"finishedAt", nullptr},         {"createdAt", now},      {"updatedAt", now},      {"_step", 0},
      {"_attachments", Json::array()}, {"_humanGate", nullptr}};
  // update overwrites keys that already exist, so whatever the caller passes wins over a default,
  // for example a caller's _attachments or _humanGate replaces the empty ones.
  task.update(fields);
  return task;
}

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative
  // values, which it does not accept.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Example: "  ab \n" gives b = 2 and e = 3, so substr(2, 2) is "ab"; text made only of blanks
// gives an empty string.
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// First n characters (not bytes) of UTF-8 text.
std::string first_chars(const std::string& s, std::size_t n) {
  // The lead byte sets each character's width. Example: "héllo" with n = 2 reads 'h' (i = 1), then
  // 0xC3 (i = 3), and stops with count 2, returning the 3 bytes of "hé".
  std::size_t count = 0, i = 0;
  while (i < s.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++count;
  }
  // A multi-byte lead near the end can step i past the size; the min keeps substr within the text.
  return s.substr(0, std::min(i, s.size()));
}

// One workflow and one memory record per session, filed under an id derived from the session id,
// so they are found with get and need no list query.
std::string workflow_id(const std::string& session_id) { return "wf:" + session_id; }
std::string memory_id(const std::string& session_id) { return "mem:" + session_id; }

// Returned when a session has no stored workflow; it is not saved until save_workflow writes one.
Json default_workflow(const std::string& session_id) {
  return {{"sessionId", session_id},        {"isCustomized", false},
          {"entryNodeKey", nullptr},        {"workflowRules", Json::array()},
          {"workflowNodes", Json::array()}, {"workflowEdges", Json::array()},
          {"agentKeyMap", Json::object()},  {"approvalPolicy", {{"mode", "RISKY_ONLY"}}}};
}

}  // namespace

// The kind is checked before the owner, so an id of another kind reads as missing (not found) even
// when another user owns it, while a matching kind owned by someone else gives 403.
Doc Workspace::require(const std::string& kind, const std::string& id, const std::string& owner) {
  auto doc = store_.get(id);
  if (!doc || doc->kind != kind) throw not_found(kind);
  if (doc->owner != owner) throw ApiError(403, "FORBIDDEN", "This " + kind + " belongs to another user");
  return *doc;
}

// A DELETED session is kept in the store but reads as not found here, so it cannot gain tasks.
Doc Workspace::require_session(const std::string& id, const std::string& owner) {
  Doc d = require("session", id, owner);
  if (text_of(d.body, "status") == "DELETED") throw not_found("session");
  return d;
}

// Looks up the user by phone first, so repeated calls return the same user. A new user gets an
// empty email and password hash and a first project. Because create_project's transaction nests
// inside this one, the user, project, session and teammates commit together or not at all.
User Workspace::ensure_developer(const std::string& phone) {
  return store_.transaction([&] {
    if (auto existing = store_.user_by_phone(phone)) return *existing;
    User u{new_id("usr"), "", phone, "Local developer", "", now_iso()};
    store_.insert_user(u);
    create_project(u.id, "", "contract-review");
    return u;
  });
}

// An unknown profession id falls back to the first profession in the list, and an empty name takes
// that profession's English label.
Json Workspace::create_project(const std::string& owner, const std::string& name, const std::string& profession_id) {
  return store_.transaction([&] {
    const Profession* prof = find_profession(profession_id);
    if (!prof) prof = &professions().front();
    std::string now = now_iso();
    Json project = {{"id", new_id("prj")}, {"name", name.empty() ? std::string(prof->label_en) : name},
                    {"code", prof->id},    {"professionIds", Json::array({prof->id})},
                    {"status", "ACTIVE"},  {"createdAt", now},
                    {"updatedAt", now}};
    Doc doc{project["id"], "project", owner, std::nullopt, "", project};
    store_.insert(doc);
    // Every project starts with one chat session staffed by the profession's members (with_team is
    // true).
    create_session(owner, doc, "Operations command room", {{"sessionMode", "CHAT"}}, true);
    // Reads the project's sessions back inside the same transaction, so the new session is
    // included.
    return project_with_sessions(owner, doc);
  });
}

Json Workspace::project_with_sessions(const std::string& owner, const Doc& project) {
  Json out = public_view(project.body);
  out["sessions"] = Json::array();
  // list orders oldest first by default; deleted sessions are left out of the view.
  for (auto& s : store_.list("session", owner, project.id)) {
    if (text_of(s.body, "status") != "DELETED") out["sessions"].push_back(public_view(s.body));
  }
  return out;
}

// The session is filed under the project id as parent. extra may set sessionMode (default CHAT), a
// templateId (kept only when it is a string) and a defaultAgentId (copied whatever its type).
Json Workspace::create_session(const std::string& owner, const Doc& project, const std::string& title,
                               const Json& extra, bool with_team) {
  return store_.transaction([&] {
    std::string now = now_iso();
    Json s = {{"id", new_id("ses")},
              {"projectId", project.id},
              {"title", title},
              {"sessionMode", text_of(extra, "sessionMode", "CHAT")},
              {"status", "ACTIVE"},
              {"pinned", false},
              {"reportPolicy", "on_complete"},
              {"governanceLevel", "normal"},
              {"taskCount", 0},
              {"lastActivityAt", now},
              {"createdAt", now},
              {"updatedAt", now}};
    if (extra.contains("templateId") && extra["templateId"].is_string()) s["templateId"] = extra["templateId"];
    if (extra.contains("defaultAgentId")) s["defaultAgentId"] = extra["defaultAgentId"];
    // Inserted before the teammates, which are filed under this session's id.
    store_.insert(Doc{s["id"], "session", owner, project.id, "", s});
    if (with_team) {
      const Profession& prof = profession_of_project(project.body);
      // One teammate per member of the project's profession, each with a responsibility naming
      // that profession.
      for (const auto& m : prof.members) {
        add_agent(owner, s,
                  {{"name", m.name},
                   {"roleTitle", role_title(m)},
                   {"baseAgentId", m.id},
                   {"responsibility", std::string(m.role_en) + " for " + prof.label_en}});
      }
    }
    return s;
  });
}

// Opens no transaction of its own, so its single insert joins the caller's transaction when there
// is one. The name is trimmed, required and cut to 80 characters.
Json Workspace::add_agent(const std::string& owner, const Json& session, const Json& fields) {
  std::string name = trim(text_of(fields, "name"));
  if (name.empty()) throw bad_request("NAME_REQUIRED", "name is required");
  std::string now = now_iso();
  Json a = {{"id", new_id("sag")},
            {"sessionId", session["id"]},
            {"projectId", session["projectId"]},
            {"name", first_chars(name, 80)},
            {"roleTitle", text_of(fields, "roleTitle")},
            {"responsibility", text_of(fields, "responsibility")},
            {"status", "ACTIVE"},
            {"createdAt", now},
            {"updatedAt", now}};
  std::string base = text_of(fields, "baseAgentId");
  if (!base.empty()) a["baseAgentId"] = base;
  Json skills = Json::array();
  // A non-array skillPackageIds is ignored and non-string entries are dropped, so the stored list
  // holds only strings.
  if (fields.contains("skillPackageIds") && fields["skillPackageIds"].is_array()) {
    for (auto& v : fields["skillPackageIds"]) {
      if (v.is_string()) skills.push_back(v);
    }
  }
  a["skillPackageIds"] = skills;
  store_.insert(Doc{a["id"], "session_agent", owner, session["id"].get<std::string>(), "", a});
  return a;
}

// Returns the bodies of every teammate not ARCHIVED, in store order (oldest first); a teammate
// marked RUNNING still counts as active.
std::vector<Json> Workspace::active_agents(const std::string& owner, const std::string& session_id) {
  std::vector<Json> out;
  for (auto& d : store_.list("session_agent", owner, session_id)) {
    if (text_of(d.body, "status") != "ARCHIVED") out.push_back(d.body);
  }
  return out;
}

// Stamps id, session, project and time onto the caller's event; a missing payload becomes an empty
// object.
Json Workspace::add_event(const std::string& owner, const Json& session, Json event) {
  std::string now = now_iso();
  event["id"] = new_id("evt");
  event["sessionId"] = session["id"];
  event["projectId"] = session["projectId"];
  event["createdAt"] = now;
  if (!event.contains("payload")) event["payload"] = Json::object();
  // The event and the session's lastActivityAt are written in one transaction. A session that no
  // longer exists is skipped, but the event is still stored.
  store_.transaction([&] {
    store_.insert(Doc{event["id"], "event", owner, session["id"].get<std::string>(), "", event});
    if (auto s = store_.get(session["id"].get<std::string>())) {
      s->body["lastActivityAt"] = now;
      store_.update(*s);
    }
  });
  return event;
}

// Traces are filed under the task's id; a trace given without a status is recorded as COMPLETED.
Json Workspace::add_trace(const std::string& owner, const Json& task, Json trace) {
  trace["id"] = new_id("trc");
  trace["taskId"] = task["id"];
  trace["createdAt"] = now_iso();
  if (!trace.contains("status")) trace["status"] = "COMPLETED";
  store_.insert(Doc{trace["id"], "trace", owner, task["id"].get<std::string>(), "", trace});
  return trace;
}

Json Workspace::workflow(const std::string& owner, const Json& session) {
  std::string sid = session["id"];
  auto doc = store_.get(workflow_id(sid));
  // A stored workflow owned by another user is treated as absent, and the unsaved default is
  // returned.
  if (!doc || doc->owner != owner) return default_workflow(sid);
  return doc->body;
}

// Merges config onto the current workflow, then checks the merged result as a whole, so a change
// to one member is validated together with what was already stored.
Json Workspace::save_workflow(const std::string& owner, const Json& session, const Json& config, bool customized) {
  if (!config.is_object()) throw bad_request("INVALID_WORKFLOW", "workflow configuration must be an object");
  return store_.transaction([&] {
    Json wf = workflow(owner, session);
    // check is a pointer to a type test of Json (is_array or is_object); a key missing from config
    // leaves the current value, and a present key of the wrong type throws before anything is
    // written.
    auto take = [&](const char* key, bool (Json::*check)() const noexcept, const char* what) {
      if (!config.contains(key)) return;
      if (!(config[key].*check)()) throw bad_request("INVALID_WORKFLOW", std::string(key) + " must be " + what);
      wf[key] = config[key];
    };
    take("workflowRules", &Json::is_array, "a list");
    take("workflowNodes", &Json::is_array, "a list");
    take("workflowEdges", &Json::is_array, "a list");
    take("agentKeyMap", &Json::is_object, "an object");
    // approvalPolicy is taken as sent, with no type check.
    if (config.contains("approvalPolicy")) wf["approvalPolicy"] = config["approvalPolicy"];
    std::vector<std::string> keys;
    // Node keys must be non-empty and unique and each type AI or HUMAN_GATE; keys collects them in
    // order for the entry check below.
    for (auto& n : wf["workflowNodes"]) {
      std::string key = text_of(n, "key");
      std::string type = text_of(n, "type");
      if (key.empty() || (type != "AI" && type != "HUMAN_GATE")) {
        throw bad_request("INVALID_WORKFLOW", "every workflow node needs a key and the type AI or HUMAN_GATE");
      }
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
        throw bad_request("INVALID_WORKFLOW", "workflow node keys must be unique");
      }
      keys.push_back(key);
    }
    for (auto& e : wf["workflowEdges"]) {
      if (!e.is_object()) throw bad_request("INVALID_WORKFLOW", "every workflow edge must be an object");
    }
    for (auto it = wf["agentKeyMap"].begin(); it != wf["agentKeyMap"].end(); ++it) {
      if (!it.value().is_string()) throw bad_request("INVALID_WORKFLOW", "agentKeyMap values must be texts");
    }
    if (config.contains("entryNodeKey")) {
      if (!config["entryNodeKey"].is_null() && !config["entryNodeKey"].is_string()) {
        throw bad_request("INVALID_WORKFLOW", "entryNodeKey must be a text");
      }
      wf["entryNodeKey"] = config["entryNodeKey"];
    }
    // An entry key that names no node is reset to the first node. Example: nodes "a" and "b" with
    // entry "c" gives "a"; with no nodes it becomes null.
    if (wf["entryNodeKey"].is_string() &&
        std::find(keys.begin(), keys.end(), wf["entryNodeKey"].get<std::string>()) == keys.end()) {
      wf["entryNodeKey"] = keys.empty() ? Json(nullptr) : Json(keys.front());
    }
    // A null entry is filled with the first node's key whenever there are nodes.
    if (!wf["entryNodeKey"].is_string() && !keys.empty()) wf["entryNodeKey"] = keys.front();
    if (customized) wf["isCustomized"] = true;
    wf["updatedAt"] = now_iso();
    std::string id = workflow_id(session["id"]);
    Doc doc{id, "workflow", owner, session["id"].get<std::string>(), "", wf};
    // Inserts on the first save and updates after that, keyed by the session's workflow id.
    if (store_.get(id)) {
      store_.update(doc);
    } else {
      store_.insert(doc);
    }
    return wf;
  });
}

// The template is looked up before the transaction opens. A workflow already marked customized is
// kept unless replace_existing is set.
Json Workspace::apply_collaboration_template(const std::string& owner, const Json& session,
                                             const std::string& template_id, bool replace_existing) {
  Json tpl = find_template(collaboration_templates(), template_id);
  if (tpl.is_null()) throw ApiError(404, "TEMPLATE_NOT_FOUND", "collaboration template not found");
  return store_.transaction([&] {
    Json current = workflow(owner, session);
    if (!replace_existing && current.value("isCustomized", false)) {
      throw ApiError(409, "WORKFLOW_ALREADY_CUSTOMIZED", "this chat already has its own workflow");
    }
    auto agents = active_agents(owner, session["id"]);
    // A chat with no active teammates gets the profession's members first, so every AI step has
    // someone to map to.
    if (agents.empty()) {
      Doc project = require("project", session["projectId"], owner);
      const Profession& prof = profession_of_project(project.body);
      for (const auto& m : prof.members) {
        agents.push_back(add_agent(
            owner, session,
            {{"name", m.name}, {"roleTitle", role_title(m)}, {"baseAgentId", m.id}, {"responsibility", m.role_en}}));
      }
    }
    auto user = store_.user_by_id(owner);
    // Falls back to "Owner" when the user record cannot be found.
    std::string user_name = user ? user->name : "Owner";
    Json nodes = Json::array(), edges = Json::array(), key_map = Json::object();
    std::size_t ai_index = 0;
    for (const auto& step : tpl["steps"]) {
      Json node = step;
      std::string label = text_of(step, "label");
      if (text_of(step, "type") == "AI") {
        // AI steps take the teammates in turn: with 3 AI steps and 2 teammates they go to
        // teammates 0, 1, 0. Each step gets the agent key "tpl_" plus its step key, mapped to that
        // teammate's id.
        const Json& agent = agents[ai_index++ % agents.size()];
        std::string agent_key = "tpl_" + text_of(step, "key");
        node["agentKey"] = agent_key;
        key_map[agent_key] = agent["id"];
      } else {
        // Any step that is not AI becomes a human step aimed at the owner. Only the label before "
        // · " is used; a label without " · " is used whole, because find returns npos and substr
        // then takes everything.
        std::string label_en = label.substr(0, label.find(" · "));
        node["targetUserIds"] = Json::array({owner});
        node["targetLabels"] = Json::array({user_name});
        node["approvalTitle"] = "Needs human: " + user_name + " · " + label_en;
      }
      // Edges chain the steps in template order, each one handing over from the step before it, so
      // the workflow is a single line that starts at the first step.
      if (!nodes.empty()) {
        edges.push_back({{"fromNodeKey", nodes.back()["key"]},
                         {"toNodeKey", node["key"]},
                         {"instruction", "Hand over to " + label.substr(0, label.find(" · "))}});
      }
      nodes.push_back(node);
    }
    // Saved through save_workflow so the generated nodes pass the same checks as a user's edit,
    // and marked customized.
    Json wf = save_workflow(owner, session,
                            {{"workflowNodes", nodes},
                             {"workflowEdges", edges},
                             {"agentKeyMap", key_map},
                             {"workflowRules", Json::array()},
                             {"entryNodeKey", nodes.empty() ? Json(nullptr) : nodes.front()["key"]}},
                            true);
    // save_workflow only merges its known members, so templateId is added here and written with a
    // second update inside the same transaction.
    wf["templateId"] = template_id;
    store_.update(Doc{workflow_id(session["id"]), "workflow", owner, session["id"].get<std::string>(), "", wf});
    return wf;
  });
}

// Missing memory, or memory owned by another user, reads as an empty record at revision 0 that is
// not stored.
Json Workspace::session_memory(const std::string& owner, const Json& session) {
  std::string sid = session["id"];
  auto doc = store_.get(memory_id(sid));
  if (doc && doc->owner == owner) return doc->body;
  return {{"sessionId", sid},
          {"summaryText", ""},
          {"confirmedFacts", Json::array()},
          {"openQuestions", Json::array()},
          {"preferredStyle", Json::object()},
          {"revision", 0}};
}

Json Workspace::patch_session_memory(const std::string& owner, const Json& session, const Json& changes,
                                     std::optional<std::int64_t> expected_revision) {
  if (!changes.is_object()) throw bad_request("INVALID_MEMORY", "memory changes must be an object");
  return store_.transaction([&] {
    Json mem = session_memory(owner, session);
    // Writers read the whole record and send it back: one that read an older revision would
    // silently undo what was written in between, so it is told to read again.
    std::int64_t revision = mem.value("revision", std::int64_t{0});
    // With no expected revision the check is skipped. Example: a client that read revision 3 and
    // sends 3 while 4 is stored gets 412 and nothing is written.
    if (expected_revision && *expected_revision != revision) {
      throw ApiError(412, "MEMORY_CHANGED", "The chat memory changed since it was read; read it again");
    }
    // ok is evaluated by the caller before the call; a key that is absent is skipped, and a key
    // present with the wrong type throws.
    auto take = [&](const char* key, bool ok, const char* what) {
      if (!changes.contains(key)) return;
      if (!ok) throw bad_request("INVALID_MEMORY", std::string(key) + " must be " + what);
      mem[key] = changes[key];
    };
    take("summaryText", changes.contains("summaryText") && changes["summaryText"].is_string(), "a text");
    take("confirmedFacts", changes.contains("confirmedFacts") && changes["confirmedFacts"].is_array(), "a list");
    take("openQuestions", changes.contains("openQuestions") && changes["openQuestions"].is_array(), "a list");
    take("preferredStyle", changes.contains("preferredStyle") && changes["preferredStyle"].is_object(), "an object");
    mem["updatedAt"] = now_iso();
    // Every successful patch raises the revision by one, even when no key changed.
    mem["revision"] = revision + 1;
    std::string id = memory_id(session["id"]);
    Doc doc{id, "session_memory", owner, session["id"].get<std::string>(), "", mem};
    if (store_.get(id)) {
      store_.update(doc);
    } else {
      store_.insert(doc);
    }
    return mem;
  });
}

// The body shape, sessionId and inputText type are checked before the transaction opens. The rest
// runs in one transaction: the task insert, the session's taskCount and the user-message event
// commit together.
Json Workspace::create_task(const std::string& owner, const Json& request, const std::string& route_source) {
  if (!request.is_object()) throw bad_request("INVALID_BODY", "task body must be an object");
  std::string session_id = text_of(request, "sessionId");
  if (session_id.empty()) throw bad_request("SESSION_REQUIRED", "sessionId is required");
  if (request.contains("inputText") && !request["inputText"].is_string() && !request["inputText"].is_null()) {
    throw bad_request("INVALID_BODY", "inputText must be a text");
  }
  // Read before the transaction, so a flag of the wrong type fails the request before any record
  // is read.
  const bool require_confirmation = request_flag(request, "requireConfirmation", false);
  Json created = store_.transaction([&] {
    Doc session = require_session(session_id, owner);
    std::string input = text_of(request, "inputText");
    Json artifact_ids = Json::array();
    Json attachments = Json::array();
    if (request.contains("artifactIds")) {
      if (!request["artifactIds"].is_array()) throw bad_request("INVALID_BODY", "artifactIds must be a list");
      // Each artifact must exist, be of kind artifact and belong to the same owner; a single
      // unknown id fails the whole task. An artifact with no name is listed as "file".
      for (auto& v : request["artifactIds"]) {
        if (!v.is_string()) throw bad_request("INVALID_BODY", "artifactIds must be texts");
        auto art = store_.get(v.get<std::string>());
        if (!art || art->kind != "artifact" || art->owner != owner) {
          throw bad_request("INVALID_ARTIFACT", "unknown artifact " + v.get<std::string>());
        }
        artifact_ids.push_back(v);
        attachments.push_back({{"id", v}, {"name", art->body.value("name", "file")}});
      }
    }
    auto agents = active_agents(owner, session_id);
    auto find_agent = [&](const std::string& id) -> const Json* {
      for (auto& a : agents) {
        if (a["id"] == id) return &a;
      }
      return nullptr;
    };
    std::string mention = text_of(request, "sessionAgentId");
    // An explicit sessionAgentId must name an active teammate of this chat, or the request is
    // rejected.
    if (!mention.empty() && !find_agent(mention)) {
      throw bad_request("UNKNOWN_SESSION_AGENT", "sessionAgentId is not a teammate of this chat");
    }
    std::string target_name = lower(trim(text_of(request, "targetAgentName")));
    // A target name is matched against teammate names after trimming and lowercasing; the loop
    // keeps going, so when two teammates share a name the later one wins.
    if (mention.empty() && !target_name.empty()) {
      for (auto& a : agents) {
        if (lower(text_of(a, "name")) == target_name) mention = a["id"];
      }
    }
    // With neither given, the assignee is taken from a mention in the input text through
    // mentioned_agent_id.
    if (mention.empty()) mention = mentioned_agent_id(agents, input);
    std::string kind = trim(text_of(request, "workPackageKind"));
    if (kind.empty() && request.contains("workPackageHint")) kind = trim(text_of(request["workPackageHint"], "kind"));
    // Input starting with "/browser_qa" sets the browser_qa work package when none was named.
    if (kind.empty() && input.rfind("/browser_qa", 0) == 0) kind = "browser_qa";

    Json wf = workflow(owner, session.body);
    std::string assignee = mention, route = route_source;
    Json human_gate = nullptr;
    for (auto& n : wf["workflowNodes"]) {
      // Only the first HUMAN_GATE node in the workflow is copied onto the task, as its _humanGate.
      if (text_of(n, "type") == "HUMAN_GATE" && human_gate.is_null()) human_gate = n;
    }
    // With no mention, the workflow's entry node picks the assignee, but only when it is an AI
    // node whose mapped agent is an active teammate. route_source passed by the caller takes
    // precedence over WORKFLOW.
    if (assignee.empty() && !wf["workflowNodes"].empty()) {
      std::string entry = text_of(wf, "entryNodeKey");
      for (auto& n : wf["workflowNodes"]) {
        if (text_of(n, "key") != entry || text_of(n, "type") != "AI") continue;
        std::string mapped = text_of(wf["agentKeyMap"], text_of(n, "agentKey").c_str());
        if (find_agent(mapped)) {
          assignee = mapped;
          if (route.empty()) route = "WORKFLOW";
        }
      }
    }
    if (!mention.empty() && route.empty()) route = "MENTION";
    // The last fallback is the oldest active teammate; a chat with no teammates leaves the task
    // unassigned, with route DEFAULT.
    if (assignee.empty() && !agents.empty()) assignee = agents.front()["id"];
    if (route.empty()) route = "DEFAULT";

    std::string title = trim(text_of(request, "title"));
    // Without a title the first 80 characters of the input are used, or "Workspace task" for empty
    // input; every title is cut to 200 characters.
    if (title.empty()) title = input.empty() ? "Workspace task" : first_chars(input, 80);
    Json task =
        queued_task({{"projectId", session.body["projectId"]},
                     {"sessionId", session_id},
                     // The teammate who owns the task, so task lists can name who is working.
                     {"sessionAgentId", assignee.empty() ? Json(nullptr) : Json(assignee)},
                     {"mentionedAgentId", mention.empty() ? Json(nullptr) : Json(mention)},
                     {"assignedAgentId", assignee.empty() ? Json(nullptr) : Json(assignee)},
                     {"title", first_chars(title, 200)},
                     {"taskType", text_of(request, "taskType", "CHAT")},
                     {"inputText", input},
                     {"mode", text_of(request, "mode", "FAST")},
                     {"workPackageKind", kind.empty() ? Json(nullptr) : Json(kind)},
                     {"routeSource", route},
                     {"requireConfirmation", require_confirmation || kind == "human_confirm"},
                     {"chatScope", text_of(request, "chatScope", mention.empty() ? "SESSION" : "DIRECT")},
                     {"recipientMode", text_of(request, "recipientMode", mention.empty() ? "ALL" : "MENTIONED")},
                     {"artifactIds", artifact_ids},
                     {"_attachments", attachments},
                     {"_humanGate", human_gate}});
    // These optional request members are copied through unchecked and overwrite any member of the
    // same name.
    for (const char* key :
         {"languageHint", "workPackageHint", "templateId", "templateInputs", "memoryPolicy", "scheduleId"}) {
      if (request.contains(key)) task[key] = request[key];
    }
    // The state "ready" is the indexed marker the team worker queues by, so this insert is what
    // puts the task in the queue.
    store_.insert(Doc{task["id"], "task", owner, session_id, "ready", task});
    session.body["taskCount"] = session.body.value("taskCount", 0) + 1;
    store_.update(session);

    Json payload = {{"status", "QUEUED"}, {"attachments", attachments}};
    if (!kind.empty()) payload["workPackageKind"] = kind;
    Json message = {{"eventType", "USER_MESSAGE"},
                    {"actorKind", route_source == "SCHEDULE" ? "SYSTEM" : "USER"},
                    {"taskId", task["id"]},
                    {"title", task["title"]},
                    {"body", input},
                    {"payload", payload}};
    // The user's own words carry no sender label: a label marks a teammate (or the scheduler)
    // as the author, and only those can be trained from a message.
    if (route_source == "SCHEDULE") message["actorLabel"] = "Schedule";
    // Goes through add_event, so the session's lastActivityAt is updated in the same transaction
    // as the task.
    add_event(owner, session.body, message);
    return task;
  });
  // Called after the transaction returns; as the outermost call the task is already committed when
  // the callback runs.
  if (on_task_ready) on_task_ready();
  return created;
}

// Clears the error, output, finish time and model members, returns the task to step 0 and sets the
// state back to "ready", so the worker starts it over; retryCount records how many times this
// happened.
Json Workspace::retry_task(const std::string& owner, const std::string& task_id) {
  Json task = store_.transaction([&] {
    Doc doc = require("task", task_id, owner);
    std::string status = text_of(doc.body, "status");
    // A task waiting for its model's answer can be asked again too: the call in flight stops.
    if (status != "COMPLETED" && status != "FAILED" && status != "CANCELLED" && doc.state != "model") {
      throw ApiError(409, "TASK_NOT_RETRYABLE", "only finished tasks can be retried");
    }
    Json& t = doc.body;
    t["status"] = "QUEUED";
    t["_step"] = 0;
    t["_approvalRaised"] = false;
    t.erase("_model");
    t.erase("errorMessage");
    t.erase("errorCode");
    t["outputText"] = nullptr;
    t["finishedAt"] = nullptr;
    t.erase("cancelledAt");
    t["retryCount"] = t.value("retryCount", 0) + 1;
    t["updatedAt"] = now_iso();
    doc.state = "ready";
    store_.update(doc);
    add_trace(owner, t,
              {{"traceType", "STATUS_CHANGE"}, {"title", "Retry requested"}, {"inputSummary", status + " → QUEUED"}});
    return t;
  });
  // stop_work is called before the worker is woken, outside the transaction, so it runs only once
  // the reset is written.
  stop_work(task_id);
  if (on_task_ready) on_task_ready();
  return task;
}

// Only unfinished tasks can be cancelled. The empty state takes the task off the worker's queue.
Json Workspace::cancel_task(const std::string& owner, const std::string& task_id) {
  Json task = store_.transaction([&] {
    Doc doc = require("task", task_id, owner);
    std::string status = text_of(doc.body, "status");
    if (status == "COMPLETED" || status == "FAILED" || status == "CANCELLED") {
      throw ApiError(409, "TASK_ALREADY_FINISHED", "this task has already finished");
    }
    Json& t = doc.body;
    std::string now = now_iso();
    t["status"] = "CANCELLED";
    t["cancelledAt"] = now;
    t["updatedAt"] = now;
    t["outputText"] = "Stopped by the user.";
    doc.state = "";
    store_.update(doc);
    // A teammate marked RUNNING is set back to ACTIVE with no current task title. A missing or
    // unassigned agent, a record of another kind, or a teammate in another status is left as it
    // is.
    if (auto agent = store_.get(text_of(t, "assignedAgentId"));
        agent && agent->kind == "session_agent" && text_of(agent->body, "status") == "RUNNING") {
      agent->body["status"] = "ACTIVE";
      agent->body["currentTaskTitle"] = nullptr;
      store_.update(*agent);
    }
    add_trace(owner, t,
              {{"traceType", "STATUS_CHANGE"}, {"title", "Task stopped"}, {"inputSummary", status + " → CANCELLED"}});
    return t;
  });
  // Unlike retry, no on_task_ready: a cancelled task gives the worker nothing to pick up.
  stop_work(task_id);
  return task;
}

// The session is read with require, not require_session, so approvals can still be raised in a
// deleted session. The approval is filed under the task's project.
Json Workspace::create_approval(const std::string& owner, const Json& task, const Json& fields) {
  return store_.transaction([&] {
    Doc session = require("session", task["sessionId"], owner);
    std::string now = now_iso();
    Json a = {{"id", new_id("apr")},
              {"projectId", task["projectId"]},
              {"sessionId", task["sessionId"]},
              {"taskId", task["id"]},
              {"status", "PENDING"},
              {"riskLevel", text_of(fields, "riskLevel", "MEDIUM")},
              {"summary", text_of(fields, "summary")},
              {"context", text_of(fields, "context")},
              {"agentName", text_of(fields, "agentName", "AI")},
              {"professionLabel", text_of(fields, "professionLabel")},
              {"actionType", text_of(fields, "actionType", "TASK_CONFIRMATION")},
              {"createdAt", now},
              {"updatedAt", now}};
    // A workflow's human step names the step and the people who decide.
    for (const char* key : {"workflowNodeKey", "targetUserIds", "targetLabels"}) {
      if (fields.contains(key)) a[key] = fields[key];
    }
    // A title is stored only for a workflow's human step; other approvals carry their title only
    // on the event.
    if (fields.contains("workflowNodeKey")) a["title"] = text_of(fields, "title");
    // The event is written first so its id can be kept in _eventId, which decide_approval uses to
    // update the event's status later.
    Json event =
        add_event(owner, session.body,
                  {{"eventType", "APPROVAL_REQUESTED"},
                   {"actorKind", "AI_AGENT"},
                   {"actorId", text_of(fields, "agentId")},
                   {"actorLabel", a["agentName"]},
                   {"taskId", task["id"]},
                   {"approvalId", a["id"]},
                   {"title", text_of(fields, "title", "Approval needed")},
                   {"body", a["summary"]},
                   {"payload", {{"approvalId", a["id"]}, {"riskLevel", a["riskLevel"]}, {"status", "PENDING"}}}});
    a["_eventId"] = event["id"];
    store_.insert(Doc{a["id"], "approval", owner, task["projectId"].get<std::string>(), "", a});
    return a;
  });
}

// Only a PENDING approval can be decided. The approval, its request event and, when the task is
// waiting on it, the task are updated in one transaction.
Json Workspace::decide_approval(const std::string& owner, const std::string& approval_id, bool approve) {
  Json result = store_.transaction([&] {
    Doc approval = require("approval", approval_id, owner);
    if (text_of(approval.body, "status") != "PENDING") {
      throw ApiError(409, "APPROVAL_ALREADY_DECIDED", "this approval was already decided");
    }
    std::string decision = approve ? "APPROVED" : "REJECTED";
    std::string now = now_iso();
    approval.body["status"] = decision;
    approval.body["decidedAt"] = now;
    approval.body["updatedAt"] = now;
    store_.update(approval);
    // A missing event is skipped; the approval is still decided.
    if (auto ev = store_.get(text_of(approval.body, "_eventId"))) {
      ev->body["payload"]["status"] = decision;
      store_.update(*ev);
    }
    auto task = store_.get(text_of(approval.body, "taskId"));
    if (task && task->kind == "task") {
      add_trace(owner, task->body,
                {{"traceType", "ACTION_APPROVAL"},
                 {"status", decision},
                 {"title", approve ? "Approved by a human" : "Rejected by a human"},
                 {"outputSummary", text_of(approval.body, "summary")}});
      // Only a task in the state "waiting" moves: approval puts it back in the queue as
      // IN_PROGRESS, while rejection cancels it and clears its state so it leaves the queue.
      if (task->state == "waiting") {
        Json& t = task->body;
        t["updatedAt"] = now;
        if (approve) {
          t["status"] = "IN_PROGRESS";
          task->state = "ready";
        } else {
          t["status"] = "CANCELLED";
          t["cancelledAt"] = now;
          t["outputText"] = "Stopped: the approval was rejected.";
          task->state = "";
        }
        store_.update(*task);
        if (auto session = store_.get(text_of(t, "sessionId"))) {
          add_event(owner, session->body,
                    {{"eventType", "APPROVAL_RESOLVED"},
                     {"actorKind", "USER"},
                     {"actorId", owner},
                     {"actorLabel", "You"},
                     {"taskId", t["id"]},
                     {"title", approve ? "Approved" : "Rejected"},
                     {"body", (approve ? "Approved: " : "Rejected: ") + text_of(approval.body, "summary")},
                     {"payload", {{"status", approve ? "IN_PROGRESS" : "CANCELLED"}, {"approvalId", approval_id}}}});
        }
      }
    }
    return public_view(approval.body);
  });
  // The worker is woken after every approval, whether or not a task was waiting.
  if (approve && on_task_ready) on_task_ready();
  return result;
}

Json Workspace::create_artifact(const std::string& owner, Json fields, const std::string& bytes) {
  std::string mime = text_of(fields, "mimeType", "application/octet-stream");
  // Example: "text/plain", "application/pdf" and any mime type containing "officedocument" count
  // as DOCUMENT, "image/png" is IMAGE, and an unknown type is FILE. An artifactType sent by the
  // caller is kept over this guess.
  std::string type = mime.rfind("image/", 0) == 0 ? "IMAGE"
                     : (mime.rfind("text/", 0) == 0 || mime == "application/pdf" || mime == "application/json" ||
                        mime.find("officedocument") != std::string::npos)
                         ? "DOCUMENT"
                         : "FILE";
  fields["id"] = new_id("art");
  fields["mimeType"] = mime;
  fields["sizeBytes"] = bytes.size();
  if (!fields.contains("artifactType")) fields["artifactType"] = type;
  fields["createdAt"] = now_iso();
  fields["updatedAt"] = fields["createdAt"];
  // The bytes and the record share the artifact's id and are written in one transaction, so
  // neither is kept without the other.
  store_.transaction([&] {
    store_.put_blob(fields["id"], bytes);
    store_.insert(Doc{fields["id"], "artifact", owner, text_of(fields, "projectId"), "", fields});
  });
  return fields;
}

}  // namespace zarnu::server
