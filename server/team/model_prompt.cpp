/*
 * Builds the three parts of a model prompt for one task: instructions, earlier chat turns, and the
 * request with attached files. The instructions cover identity, teammates and the review target,
 * reply language, chat memory, training notes, growth profile, skill contract, company goals and
 * selected project memory. History turns recent session events into user and assistant turns.
 * build_prompt looks up the agent's training entry once and passes it to both, then adds the
 * request and reads attachments from the store, all read fresh at call time.
 */
#include "team/model_prompt.h"

#include <algorithm>
#include <set>

#include "common/text.h"
#include "team/company_goals.h"
#include "team/tuning.h"

namespace zarnu::server {
namespace {

constexpr int kHistoryEvents = 120;          // the newest events looked at for the history
constexpr std::size_t kMessageChars = 8000;  // one earlier message at most
constexpr std::size_t kMemoryChars = 600;    // one project memory at most
// Text attachments are cut to their first 256 KiB.
constexpr std::size_t kFileBytes = 256 * 1024;

// Returns a shared null for a missing key or a non-object, so chains like member(member(a, "x"),
// "y") neither throw nor add keys.
const Json& member(const Json& obj, const char* key) {
  static const Json none = nullptr;
  if (!obj.is_object()) return none;
  auto it = obj.find(key);
  return it == obj.end() ? none : *it;
}

// The texts of a list whose entries are texts or records with a text.
std::vector<std::string> texts_of(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& entry : list) {
    // A record gives its "text", else its "title"; entries that end up blank are dropped.
    std::string text = entry.is_string() ? entry.get<std::string>() : text_of(entry, "text", text_of(entry, "title"));
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(text);
  }
  return out;
}

void add_list(std::string& out, const std::string& heading, const std::vector<std::string>& items,
              const std::string& prefix = {}) {
  // An empty list writes nothing, not even the heading.
  if (items.empty()) return;
  if (!heading.empty()) out += heading + "\n";
  for (const auto& item : items) out += "- " + prefix + item + "\n";
}

// Role titles may hold two languages joined by " · "; with zh false the part before the separator
// is used, and text without a separator is returned whole.
std::string half(const std::string& bilingual, bool zh) {
  auto pos = bilingual.find(" · ");
  if (pos == std::string::npos) return bilingual;
  return zh ? bilingual.substr(pos + 5) : bilingual.substr(0, pos);
}

// A file counts as text by a text/ MIME type, by one of the listed structured types, or when its
// metadata says it is extracted text of kind "text".
bool text_like(const std::string& mime, const Json& meta) {
  if (mime.rfind("text/", 0) == 0) return true;
  for (const char* m : {"application/json", "application/xml", "application/yaml", "application/x-yaml",
                        "application/javascript", "application/sql", "application/x-sh", "application/csv"}) {
    if (mime == m) return true;
  }
  // The == true comparison is false for a missing or non-boolean flag.
  return member(meta, "isExtractedText") == true && text_of(meta, "contentKind") == "text";
}

// Rounds to the nearest unit: 1536 bytes give (1536+512)/1024 = 2 KB, while 1500 bytes give 1 KB.
std::string size_text(std::size_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KB";
  return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MB";
}

std::string instructions(Workspace& ws, const std::string& owner, const Json& task, const Json& session,
                         const Json& agent, const Json& training, bool zh) {
  Store& store = ws.store();
  std::string name = text_of(agent, "name", "Zarnu AI");
  // Only the English half of the role is used, whatever the reply language.
  std::string role = half(text_of(agent, "roleTitle"), false);
  std::string out = "You are " + name + (role.empty() ? "" : ", the " + role + " teammate,") +
                    " on an AI team in Zarnu, a workspace where a person works with AI teammates in chat.\n";
  if (std::string duty = text_of(agent, "responsibility"); !duty.empty()) out += "Your responsibility: " + duty + ".\n";

  auto agents = ws.active_agents(owner, text_of(session, "id"));
  std::vector<std::string> others;
  std::string next;
  // next is the teammate after this agent in the active list, wrapping round: with A, B, C and
  // this agent C, next is A. It stays empty when the agent is alone or not in the list.
  for (std::size_t i = 0; i < agents.size(); ++i) {
    if (agents[i]["id"] != agent["id"]) continue;
    if (agents.size() > 1) next = text_of(agents[(i + 1) % agents.size()], "name");
  }
  for (const auto& a : agents) {
    if (a["id"] == agent["id"]) continue;
    std::string their_role = half(text_of(a, "roleTitle"), false);
    others.push_back(text_of(a, "name") + (their_role.empty() ? "" : " (" + their_role + ")"));
  }
  if (!others.empty()) {
    std::string list;
    for (const auto& o : others) list += (list.empty() ? "" : ", ") + o;
    out += "Your teammates in this chat: " + list +
           ". To hand part of the work to one of them, mention them as @Name in your reply; do so only when "
           "their part is needed.\n";
  }
  std::string kind = text_of(task, "workPackageKind");
  if (kind == "doc" || kind == "document") {
    out +=
        "This task asks for a document: write the document itself, in Markdown. Your answer is saved as an "
        "output the user can open and download.\n";
  } else if (kind == "code") {
    out +=
        "This task asks for code: give the code in fenced blocks with short explanations. Your answer is saved "
        "as an output the user can open and download.\n";
  } else if (kind == "advance" && text_of(member(task, "workPackageHint"), "intent") == "turn_into_plan") {
    out += "Turn the request into a short numbered plan.\n";
  }
  // Kinds whose result calls for a second look; any kind containing "review" counts as well.
  bool review = kind == "code" || kind == "doc" || kind == "document" || kind == "estimate" ||
                kind == "workflow_node" || kind.find("review") != std::string::npos;
  // Added only for tasks without _handoffDepth, that is, tasks not created by a hand-off
  // themselves.
  if (review && !next.empty() && member(task, "_handoffDepth").is_null())
    out += "When this work should be reviewed, hand it to @" + next + ".\n";
  out += std::string("Reply as ") + name + ", " +
         (zh ? "in Chinese (简体中文)" : "in the language the user writes in") +
         ". Be concise and concrete, and use Markdown where it helps. Do not invent facts, files or results you do "
         "not have.\n";

  // tuning.growth and tuning.contract are derived from the session memory for this agent.
  AgentTuning tuning = agent_tuning(ws.session_memory(owner, session), agent);
  const Json& growth = tuning.growth;
  // Only an explicit false turns chat memory off; a missing profile or flag keeps it on.
  if (member(growth, "useSessionMemory") != false) {
    Json memory = ws.session_memory(owner, session);
    std::string block;
    if (std::string summary = text_of(memory, "summaryText"); summary.find_first_not_of(" \t\r\n") != std::string::npos)
      block += "Summary: " + summary + "\n";
    add_list(block, "Confirmed facts:", texts_of(member(memory, "confirmedFacts")));
    add_list(block, "Open questions:", texts_of(member(memory, "openQuestions")));
    // The "Chat memory" heading appears only when a summary, facts or questions exist.
    if (!block.empty()) out += "\nChat memory:\n" + block;
  }
  std::string notes;
  // Training notes have no heading line; each entry carries its own prefix, e.g. "- Remember:
  // ...".
  add_list(notes, "", texts_of(member(training, "confirmedFacts")), "Remember: ");
  add_list(notes, "", texts_of(member(training, "correctionNotes")), "Correction: ");
  add_list(notes, "", texts_of(member(training, "openQuestions")), "Check before replying: ");
  if (!notes.empty()) out += "\nYour training notes in this chat (follow them):\n" + notes;
  if (!growth.is_null()) {
    std::string perspective = text_of(growth, "perspectiveLabel");
    auto tags = texts_of(member(growth, "preferredTags"));
    std::string line;
    if (!perspective.empty()) line += perspective + ".";
    if (!tags.empty()) {
      std::string list;
      for (const auto& t : tags) list += (list.empty() ? "" : ", ") + t;
      line += (line.empty() ? "" : " ") + std::string("Tags that matter most: ") + list + ".";
    }
    if (!line.empty()) out += "\nYour growth profile: " + line + "\n";
  }
  if (std::string note = text_of(tuning.contract, "note"); !note.empty()) {
    std::string label = text_of(tuning.contract, "skillPackageLabel");
    out += "\nYour skill contract" + (label.empty() ? "" : " (" + label + ")") + ": " + note + "\n";
  }
  std::string project_id = text_of(task, "projectId");
  // The company profile item is quoted as goals here and kept out of the memory list below, so it
  // is not shown twice.
  if (auto goals = company_goals_quote(store, owner, project_id)) out += "\nCompany goals:\n" + *goals + "\n";
  std::vector<Json> items;
  for (auto& d : store.list("memory_item", owner, project_id, true)) {
    if (!is_company_profile_item(d.body)) items.push_back(d.body);
  }
  // retrieve_project_memory picks and orders the memories using the growth profile. Each chosen
  // memory is cut to kMemoryChars (600), and its content falls back to summaryText.
  MemoryRetrieval found = retrieve_project_memory(items, growth);
  if (!found.items.empty()) {
    out += "\nProject memory to look at first:\n";
    for (const auto& item : found.items) {
      std::string title = text_of(item, "title");
      std::string content = text_of(item, "content", text_of(item, "summaryText"));
      out += "- " + (title.empty() ? std::string() : title + ": ") + excerpt(content, kMemoryChars) + "\n";
    }
  }
  return out;
}

std::vector<PromptTurn> history(Workspace& ws, const std::string& owner, const Json& task, const Json& agent,
                                const Json& training) {
  std::set<std::string> forgotten;
  // Messages this agent was told to forget, listed by event id.
  for (const auto& id : texts_of(member(training, "forgottenMessageIds"))) forgotten.insert(id);
  std::string task_id = text_of(task, "id");
  std::string parent = text_of(task, "parentTaskId");
  std::string handed_by = text_of(member(task, "_handoffFrom"), "agentId");
  std::string me = text_of(agent, "id");
  std::vector<PromptTurn> turns;
  // Only the newest kHistoryEvents (120) events of the session are read, so older messages never
  // reach the prompt.
  for (const auto& doc : ws.store().list("event", owner, text_of(task, "sessionId"), true, kHistoryEvents)) {
    const Json& e = doc.body;
    std::string type = text_of(e, "eventType");
    std::string event_task = text_of(e, "taskId");
    // Events still streaming are left out, as are events of this task itself, such as its own
    // reply in progress.
    if (member(e, "streaming") == true || forgotten.count(doc.id)) continue;
    if (!event_task.empty() && event_task == task_id) continue;
    // A hand-off's request already quotes the reply that handed it over.
    if (!parent.empty() && event_task == parent && text_of(e, "actorId") == handed_by) continue;
    std::string text = text_of(e, "body");
    // A plan contributes its planText rather than its display body.
    if (type == "AI_PLAN") text = text_of(member(e, "payload"), "planText", text);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    text = excerpt(text, kMessageChars);
    // Only user messages, replies and plans become turns; every other event type is dropped.
    if (type == "USER_MESSAGE") {
      // Messages posted under the label "Schedule" are marked as scheduled.
      turns.push_back({"user", text_of(e, "actorLabel") == "Schedule" ? "(Scheduled) " + text : text});
    } else if (type == "AI_MESSAGE" || type == "AI_PLAN") {
      // The agent's own replies are assistant turns; other teammates speak as user turns prefixed
      // with their label, e.g. "Bo: done".
      if (text_of(e, "actorId") == me) {
        turns.push_back({"assistant", text});
      } else {
        turns.push_back({"user", text_of(e, "actorLabel", "A teammate") + ": " + text});
      }
    }
  }
  // The store lists the newest events first with this limit; reversing gives turns from oldest to
  // newest.
  std::reverse(turns.begin(), turns.end());
  return turns;
}

}  // namespace

Prompt build_prompt(Workspace& ws, const std::string& owner, const Json& task, const Json& session, const Json& agent,
                    bool zh) {
  Json memory = ws.session_memory(owner, session);
  std::vector<std::string> who;
  // The training entry may be keyed by the agent's id, name or base agent id; empty ones are not
  // offered.
  for (const char* key : {"id", "name", "baseAgentId"}) {
    if (std::string v = text_of(agent, key); !v.empty()) who.push_back(v);
  }
  Json training = find_agent_entry(member(member(memory, "preferredStyle"), "agentTraining"), who);

  Prompt prompt;
  prompt.instructions = instructions(ws, owner, task, session, agent, training, zh);
  prompt.history = history(ws, owner, task, agent, training);
  std::string input = text_of(task, "inputText");
  // A blank input falls back to the task title.
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) input = text_of(task, "title");
  const Json& from = member(task, "_handoffFrom");
  // A hand-off request opens with the sender's name, e.g. "Ann handed this to you:", then a blank
  // line and the reply.
  prompt.request = from.is_object() ? text_of(from, "name", "A teammate") + " handed this to you:\n\n" + input : input;

  Store& store = ws.store();
  std::string others;
  for (const auto& att : member(task, "_attachments")) {
    auto doc = store.get(text_of(att, "id"));
    // Attachments that are missing, not artifacts, or owned by someone else are skipped without
    // notice.
    if (!doc || doc->kind != "artifact" || doc->owner != owner) continue;
    std::string name = text_of(doc->body, "name", "file");
    std::string mime = text_of(doc->body, "mimeType", "application/octet-stream");
    // A missing blob reads as empty, so it is listed as 0 bytes or sent as an empty file.
    auto bytes = store.blob(doc->id).value_or("");
    if (text_like(mime, member(doc->body, "metadataJson"))) {
      prompt.files.push_back({name, valid_utf8(bytes.substr(0, kFileBytes))});
    } else {
      // Non-text files are only named, e.g. "deck.pdf (application/pdf, 2 MB)".
      others += (others.empty() ? "" : ", ") + name + " (" + mime + ", " + size_text(bytes.size()) + ")";
    }
  }
  if (!others.empty()) prompt.request += "\n\nAlso attached (not readable as text here): " + others;
  return prompt;
}

}  // namespace zarnu::server
