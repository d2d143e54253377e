/*
 * Turns a reply that @mentions another active teammate into a queued follow-up task for that
 * teammate. It also writes a hand-off record, bumps the session's task count and adds an
 * AI_HANDOFF event, all in one store transaction. The follow-up carries _handoffDepth one higher
 * than its source task and _handoffFrom naming the sender. The prompt builder reads both to frame
 * the request and to drop the quoted reply from history.
 */
#include "team/handoffs.h"

#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"
#include "team/mentions.h"

namespace zarnu::server {

Json hand_off_by_mention(Workspace& ws, const std::string& owner, const Json& session, const Json& task,
                         const Json& from_agent, const std::string& reply, bool zh) {
  // Tasks without the field count as depth 0; with kMaxHandoffDepth 3 a chain stops after tasks of
  // depth 1, 2 and 3, since a depth-3 task hands nothing on.
  int depth = task.value("_handoffDepth", 0);
  if (depth >= kMaxHandoffDepth) return nullptr;
  std::vector<Json> others;
  // The sender is left out, so a reply naming its own author never hands work back to itself.
  for (auto& a : ws.active_agents(owner, text_of(session, "id"))) {
    if (a["id"] != from_agent["id"]) others.push_back(a);
  }
  std::string to_id = mentioned_agent_id(others, reply);
  if (to_id.empty()) return nullptr;
  // Looks up the mentioned teammate's record among the others to get its name for the titles and
  // texts.
  Json to_agent;
  for (auto& a : others) {
    if (a["id"] == to_id) to_agent = a;
  }
  Store& store = ws.store();
  std::string from_name = text_of(from_agent, "name", "AI");
  std::string to_name = text_of(to_agent, "name", "AI");
  std::string now = now_iso();
  std::string title = "Hand-off from " + from_name + ": " + text_of(task, "title");
  // The follow-up's request is the whole reply, and a null workPackageKind keeps it a plain chat
  // task, so it writes no plan and no output document of its own.
  Json follow_up = queued_task({{"projectId", task["projectId"]},
                                {"sessionId", task["sessionId"]},
                                {"sessionAgentId", to_id},
                                {"mentionedAgentId", to_id},
                                {"assignedAgentId", to_id},
                                {"parentTaskId", task["id"]},
                                {"title", excerpt(title, 200)},
                                {"taskType", "CHAT"},
                                {"inputText", reply},
                                {"mode", text_of(task, "mode", "FAST")},
                                {"workPackageKind", nullptr},
                                {"routeSource", "HANDOFF"},
                                {"requireConfirmation", false},
                                {"chatScope", "SESSION"},
                                {"recipientMode", "MENTIONED"},
                                {"_handoffDepth", depth + 1},
                                {"_handoffFrom", {{"agentId", from_agent["id"]}, {"name", from_name}}}});
  if (task.contains("languageHint")) follow_up["languageHint"] = task["languageHint"];
  std::string reason = zh ? from_name + " 把这项工作交给了 " + to_name : from_name + " handed this to " + to_name;
  Json handoff = {{"id", new_id("hof")},
                  {"sessionId", task["sessionId"]},
                  {"fromTaskId", task["id"]},
                  {"toTaskId", follow_up["id"]},
                  {"fromSessionAgentId", from_agent["id"]},
                  {"toSessionAgentId", to_id},
                  {"status", "COMPLETED"},
                  {"title", "Hand-off to " + to_name},
                  {"instruction", excerpt(reply, 300)},
                  {"contextSummary", excerpt(text_of(task, "inputText", text_of(task, "title")), 200)},
                  {"payload", {{"mentioned", true}, {"depth", depth + 1}}},
                  {"createdAt", now},
                  {"updatedAt", now}};
  // Task, hand-off record, count and event commit together, so a failure cannot leave a queued
  // task without the event that announces it or a count that misses it.
  store.transaction([&] {
    store.insert(Doc{follow_up["id"], "task", owner, text_of(task, "sessionId"), "ready", follow_up});
    store.insert(Doc{handoff["id"], "handoff", owner, text_of(task, "id"), "", handoff});
    if (auto s = store.get(text_of(task, "sessionId"))) {
      // A session without taskCount counts from 0.
      s->body["taskCount"] = s->body.value("taskCount", 0) + 1;
      store.update(*s);
    }
    ws.add_event(owner, session,
                 {{"eventType", "AI_HANDOFF"},
                  {"actorKind", "AI_AGENT"},
                  {"actorId", from_agent["id"]},
                  {"actorLabel", from_name},
                  {"taskId", task["id"]},
                  {"title", "Handoff to " + to_name},
                  {"body", reason},
                  {"payload",
                   {{"fromAgentName", from_name},
                    {"toAgentName", to_name},
                    {"reason", reason},
                    {"toTaskId", follow_up["id"]}}}});
  });
  return follow_up;
}

}  // namespace zarnu::server
