/*
 * Runs the team's task queue on one background thread: each pass takes the first task in state
 * "ready", runs one step of it inside a store transaction and stores the next step number in
 * `_step`, so a task moves from start through model work, the approval gate and the reply to
 * completion over several passes. A task leaves the queue when it completes or fails (state ""),
 * parks in "waiting" at an approval gate, or, when a model drives it, is handed to ModelTeam for
 * its reply step. wake() cuts the idle wait short, and the step delay paces only simulated tasks.
 */
#include "team/worker.h"

#include <chrono>
#include <iostream>

#include "common/api_error.h"
#include "common/clock.h"
#include "common/text.h"
#include "team/company_goals.h"
#include "team/followups.h"
#include "team/model_team.h"
#include "team/outputs.h"
#include "team/tuning.h"
#include "team/workflow_gate.h"

namespace zarnu::server {
namespace {

// Kept in the task's `_step`; kComplete and any larger value land in the switch's default.
enum Step { kStart = 0, kModel = 1, kGate = 2, kReply = 3, kComplete = 4 };

bool has_cjk(const std::string& s) {
  // Stopping at i + 2 < size skips a lead byte too close to the end to start a full three-byte
  // character.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xE4 && c <= 0xE9) return true;  // lead bytes of U+4E00..U+9FFF
  }
  return false;
}

// Kinds whose reply is passed to another teammate for review; any kind containing "review" counts
// too.
bool wants_review(const std::string& kind) {
  return kind == "code" || kind == "doc" || kind == "estimate" || kind == "workflow_node" || kind == "confirmation" ||
         kind.find("review") != std::string::npos;
}

struct Teammate {
  std::string id;
  std::string name = "Zarnu AI";
  std::string role = "Assistant · 助理";
};

// Without an agent record the reply comes from "Zarnu AI" with an empty id, which also makes
// set_agent_state do nothing.
Teammate teammate_of(const Json& agent) {
  Teammate t;
  if (!agent.is_object()) return t;
  t.id = text_of(agent, "id");
  t.name = text_of(agent, "name", t.name);
  t.role = text_of(agent, "roleTitle", t.role);
  return t;
}

// Picks one side of an "English · Chinese" label; a label without " · " is returned whole for
// either language.
std::string half(const std::string& bilingual, bool zh) {
  auto pos = bilingual.find(" · ");
  if (pos == std::string::npos) return bilingual;
  return zh ? bilingual.substr(pos + 5) : bilingual.substr(0, pos);
}

// The message quotes at most 120 of the input through excerpt, or the title when the input is
// empty, then names each attachment. The Chinese text has no separate line for code tasks.
std::string reply_text(const Json& task, const Teammate& who, bool zh) {
  std::string input = text_of(task, "inputText");
  std::string kind = text_of(task, "workPackageKind");
  const Json& attachments = task["_attachments"];
  std::string out;
  if (zh) {
    out = who.name + "（" + half(who.role, true) + "）收到：“" +
          excerpt(input.empty() ? text_of(task, "title") : input, 120) + "”。";
    if (!attachments.empty()) {
      out += "我读了 " + std::to_string(attachments.size()) + " 个附件：";
      for (std::size_t i = 0; i < attachments.size(); ++i) out += (i ? "、" : "") + text_of(attachments[i], "name");
      out += "。";
    }
    if (kind == "doc")
      out += "文档草稿已作为成果附上。";
    else if (kind == "browser_qa")
      out += "页面检查完毕，回执已写入任务轨迹。";
    else
      out += "我已记下要点，会继续推进并回报。";
    return out;
  }
  out = who.name + " (" + half(who.role, false) + ") here. You asked: \"" +
        excerpt(input.empty() ? text_of(task, "title") : input, 120) + "\".";
  if (!attachments.empty()) {
    out += " I read " + std::to_string(attachments.size()) +
           (attachments.size() == 1 ? " attachment: " : " attachments: ");
    for (std::size_t i = 0; i < attachments.size(); ++i) out += (i ? ", " : "") + text_of(attachments[i], "name");
    out += ".";
  }
  if (kind == "doc")
    out += " I drafted the document and attached it as an output.";
  else if (kind == "browser_qa")
    out += " I checked the page and wrote the receipt into the task trace.";
  else if (kind == "code")
    out += " I outlined the change and passed it on for review.";
  else
    out += " I noted the key points and will keep this moving.";
  return out;
}

std::string target_url_of(const std::string& input) {
  for (const char* marker : {"Page: ", "页面：", "http://", "https://"}) {
    auto pos = input.find(marker);
    if (pos == std::string::npos) continue;
    // Only the two label markers are skipped over; a bare http or https marker stays part of the
    // URL.
    if (marker[0] != 'h') pos += std::string(marker).size();
    auto end = input.find_first_of(" \n", pos);
    return input.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  }
  return {};
}

}  // namespace

TeamWorker::TeamWorker(Workspace& workspace, int step_delay_ms) : workspace_(workspace), delay_ms_(step_delay_ms) {}

TeamWorker::~TeamWorker() { stop(); }

void TeamWorker::start() {
  thread_ = std::thread([this] { loop(); });
}

// The flag is set under the mutex so the loop cannot miss it between its check and its wait; the
// join makes stop block until the step in progress ends. A second stop finds the thread not
// joinable and returns.
void TeamWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TeamWorker::wake() {
  {
    std::lock_guard lock(mutex_);
    // pending_ lets a wake that arrives while a step runs still skip the next idle wait.
    pending_ = true;
  }
  cv_.notify_all();
}

void TeamWorker::loop() {
  std::unique_lock lock(mutex_);
  std::string last_error;
  while (!stopping_) {
    // Cleared before the step, so only wakes that arrive during this step keep it true.
    pending_ = false;
    // The lock is dropped while the step runs, so wake and stop never wait on store work.
    lock.unlock();
    bool worked = false;
    try {
      worked = run_next_step();
      last_error.clear();
    } catch (const std::exception& e) {
      // A full disk fails every second until it has room: say so once, not every time.
      if (e.what() != last_error) std::cerr << "team worker: " << e.what() << "\n";
      last_error = e.what();
    }
    lock.lock();
    if (stopping_) break;
    // After a step that did work the loop runs again at once; only a step of a simulated task
    // sleeps delay_ms_, and that sleep ends early on stop, not on wake.
    if (worked) {
      if (delay_ms_ > 0 && last_step_paced_)
        cv_.wait_for(lock, std::chrono::milliseconds(delay_ms_), [&] { return stopping_; });
      continue;
    }
    // Idle or thrown passes wait up to a second, so a storage failure is retried about once a
    // second.
    cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || pending_; });
  }
}

// Returns whether a step was taken, including one that failed the task; the loop uses this to
// choose between running again and waiting.
bool TeamWorker::run_next_step() {
  Store& store = workspace_.store();
  // An idle queue is read without a write transaction: nothing to write, and nothing to fail
  // while the data folder is read-only.
  if (store.by_state("task", "ready", 1).empty()) return false;
  return store.transaction([&] {
    // Only this read, inside the transaction, decides which task the step runs.
    auto ready = store.by_state("task", "ready", 1);
    if (ready.empty()) return false;
    Doc task = ready.front();
    // A broken record must not wedge the queue: the task fails visibly instead.
    auto fail = [&](const char* why) {
      task.body["status"] = "FAILED";
      task.body["finishedAt"] = now_iso();
      task.body["errorMessage"] = why;
      // Clearing the state takes the task out of the "ready" queue so the next pass moves on to
      // another task.
      task.state = "";
      store.update(task);
      workspace_.add_trace(
          task.owner, task.body,
          {{"traceType", "STATUS_CHANGE"}, {"status", "FAILED"}, {"title", "Task failed"}, {"errorMessage", why}});
    };
    try {
      run_step(task);
    } catch (const DatabaseError& e) {
      // A full or read-only disk is not the task's fault: nothing of the step is kept, and the
      // task runs again once the store can be written.
      if (e.storage_failure()) throw;
      fail(e.what());
    } catch (const std::exception& e) {
      fail(e.what());
    }
    // True even after a failure, so the loop runs again without waiting.
    return true;
  });
}

void TeamWorker::run_step(Doc& doc) {
  Store& store = workspace_.store();
  Json& task = doc.body;
  const std::string owner = doc.owner;
  Doc session = workspace_.require("session", text_of(task, "sessionId"), owner);
  int step = task.value("_step", 0);
  std::string kind = text_of(task, "workPackageKind");
  std::string input = text_of(task, "inputText");
  // Replies are in Chinese when the input holds a CJK character or languageHint.language is "zh".
  bool zh = has_cjk(input) || (task.contains("languageHint") && text_of(task["languageHint"], "language") == "zh");

  Json agent = nullptr;
  // The assigned id counts only when it names a session_agent record; otherwise teammate_of's
  // defaults speak.
  if (auto a = store.get(text_of(task, "assignedAgentId")); a && a->kind == "session_agent") agent = a->body;
  Teammate who = teammate_of(agent);
  // Does nothing for a task without an agent id or for an archived agent, so an archived agent is
  // never set running again.
  auto set_agent_state = [&](const std::string& status, const Json& current) {
    if (who.id.empty()) return;
    if (auto a = store.get(who.id)) {
      if (text_of(a->body, "status") == "ARCHIVED") return;
      a->body["status"] = status;
      a->body["currentTaskTitle"] = current;
      store.update(*a);
    }
  };
  // Tokens count both on the task and in the owner's usage for the current month.
  auto spend = [&](std::int64_t tokens) {
    task["tokensUsed"] = task.value("tokensUsed", 0) + tokens;
    store.add_usage(owner, month_key(Clock::now()), tokens);
  };
  std::string now = now_iso();
  task["updatedAt"] = now;
  // The engine is chosen when the task starts: a change of settings applies to the next task.
  if (step == kStart && model_ && model_->drives(owner)) task["_model"] = {{"engine", "model"}};
  bool by_model = model_ && task.contains("_model") && text_of(task["_model"], "engine") == "model";
  // A model-driven task skips the step delay between its passes.
  last_step_paced_ = !by_model;

  switch (step) {
    case kStart: {
      task["status"] = "IN_PROGRESS";
      task["startedAt"] = now;
      set_agent_state("RUNNING", task["title"]);
      workspace_.add_trace(owner, task,
                           {{"traceType", "STATUS_CHANGE"},
                            {"sessionAgentId", who.id},
                            {"title", "Task started"},
                            {"inputSummary", "QUEUED → IN_PROGRESS"}});
      Json memory = workspace_.session_memory(owner, session.body);
      std::string summary = text_of(memory, "summaryText");
      workspace_.add_trace(owner, task,
                           {{"traceType", "MEMORY_SYNC"},
                            {"title", "Chat memory loaded"},
                            {"outputSummary", summary.empty() ? "No chat memory yet" : excerpt(summary, 200)}});
      trace_growth_profile(workspace_, owner, task, session.body, agent);
      for (const auto& att : task["_attachments"]) {
        Json meta = Json::object();
        if (auto art = store.get(text_of(att, "id"))) meta = art->body.value("metadataJson", Json::object());
        workspace_.add_trace(owner, task,
                             {{"traceType", "ARTIFACT_READ"},
                              {"toolName", "artifact-reader"},
                              {"title", "Read " + text_of(att, "name")},
                              {"outputSummary", text_of(meta, "analysisSummary", "Attachment read")},
                              {"metadata", {{"artifactId", att["id"]}}}});
      }
      break;
    }
    case kModel: {
      if (!by_model) {
        // Simulated cost is 120 plus half the input bytes: 300 bytes of input spend 270 tokens. A
        // model-driven task spends nothing here.
        std::int64_t tokens = 120 + static_cast<std::int64_t>(input.size()) / 2;
        spend(tokens);
        workspace_.add_trace(owner, task,
                             {{"traceType", "MODEL_EXECUTION"},
                              {"sessionAgentId", who.id},
                              {"title", who.name + " worked on the request"},
                              {"inputSummary", excerpt(input.empty() ? text_of(task, "title") : input, 200)},
                              {"metadata", {{"model", "zarnu-team-sim"}, {"tokens", tokens}}}});
      }
      if (auto goals = company_goals_trace(store, owner, text_of(task, "projectId"), who.id))
        workspace_.add_trace(owner, task, *goals);
      // rfind at position 0 only checks for a leading "/browser_qa".
      bool browser = kind == "browser_qa" || input.rfind("/browser_qa", 0) == 0;
      if (browser) {
        std::string url = target_url_of(input);
        // An empty URL gives empty sources, and the trace input then reads "Current chat page".
        Json receipt = {{"status", "COLLECTED"},
                        {"targetUrl", url},
                        {"sources", url.empty() ? Json::array() : Json::array({url})},
                        {"screenshots", Json::array()}};
        Json meta = {{"browserService", true},
                     {"workPackageKind", "browser_qa"},
                     {"targetUrl", url},
                     {"browserReceipt", receipt}};
        workspace_.add_trace(owner, task,
                             {{"traceType", "TOOL_CALL"},
                              {"toolName", "zarnu-browser-service"},
                              {"sessionAgentId", who.id},
                              {"title", "Browser QA run"},
                              {"inputSummary", url.empty() ? "Current chat page" : url},
                              {"metadata", meta}});
        workspace_.add_trace(owner, task,
                             {{"traceType", "TOOL_RESULT"},
                              {"toolName", "zarnu-browser-service"},
                              {"title", "Browser QA receipt"},
                              {"outputSummary", "Page opened, key actions checked, receipt recorded"},
                              {"metadata", meta}});
      } else if (kind == "web" || kind == "external" || kind == "media") {
        // These three kinds get a call-and-result trace pair with a fixed answer.
        std::string tool = kind == "web" ? "web-search" : kind == "external" ? "connector-lookup" : "media-transcriber";
        workspace_.add_trace(owner, task,
                             {{"traceType", "TOOL_CALL"},
                              {"toolName", tool},
                              {"title", "Called " + tool},
                              {"inputSummary", excerpt(input, 120)}});
        workspace_.add_trace(owner, task,
                             {{"traceType", "TOOL_RESULT"},
                              {"toolName", tool},
                              {"title", tool + " answered"},
                              {"outputSummary", "No outside sources are connected to this local workspace"}});
      }
      break;
    }
    case kGate: {
      // A gate applies when the task asks for confirmation or carries a `_humanGate`;
      // `_approvalRaised` keeps the approval from being raised twice for one task.
      bool needs = task.value("requireConfirmation", false) || !task["_humanGate"].is_null();
      if (needs && !task.value("_approvalRaised", false)) {
        const Json& gate = task["_humanGate"];
        std::string title = gate.is_object() ? text_of(gate, "approvalTitle", "Approval needed") : "Approval needed";
        Doc project = workspace_.require("project", text_of(task, "projectId"), owner);
        const Profession& prof = profession_of_project(project.body);
        Json fields = {{"summary", "Confirm before " + who.name + " continues: " + excerpt(text_of(task, "title"), 80)},
                       {"context", excerpt(input, 400)},
                       {"riskLevel", kind == "human_confirm" || gate.is_object() ? "MEDIUM" : "HIGH"},
                       {"agentName", who.name},
                       {"agentId", who.id},
                       {"title", title},
                       {"professionLabel", std::string(prof.label_en) + " · " + prof.label_zh}};
        if (gate.is_object()) {
          // The gate's own steps run before the approval is created, and its fields then replace
          // the defaults, the title used in the trace included.
          run_steps_before_gate(workspace_, owner, task, session.body, gate);
          fields.update(gate_approval_fields(gate, excerpt(text_of(task, "title"), 80)));
          title = fields["title"].get<std::string>();
        }
        workspace_.create_approval(owner, task, fields);
        workspace_.add_trace(owner, task,
                             {{"traceType", "ACTION_APPROVAL"},
                              {"status", "PENDING"},
                              {"sessionAgentId", who.id},
                              {"title", title},
                              {"inputSummary", "Waiting for a human decision"}});
        task["_approvalRaised"] = true;
        task["status"] = "WAITING_APPROVAL";
        // Jumping straight to kReply and returning skips the +1 at the end, so once the task
        // leaves "waiting" its next pass writes the reply.
        task["_step"] = kReply;
        doc.state = "waiting";
        set_agent_state("ACTIVE", nullptr);
        store.update(doc);
        return;
      }
      break;
    }
    case kReply: {
      if (by_model) {
        auto reply = model_->reply(doc, session.body, agent, zh);
        // For Waiting and Ended, ModelTeam has already stored the task, so returning skips the
        // step increment; Replied breaks to store it and go on to completion, and Simulate falls
        // through to the simulated reply below.
        if (reply == ModelTeam::Reply::Waiting) return;
        if (reply == ModelTeam::Reply::Ended) {
          set_agent_state("ACTIVE", nullptr);
          return;
        }
        if (reply == ModelTeam::Reply::Replied) break;
      }
      trace_skill_contract(workspace_, owner, task, session.body, agent);
      std::string text = reply_text(task, who, zh);
      // Example: a 200-byte reply spends 160 tokens.
      spend(60 + static_cast<std::int64_t>(text.size()) / 2);
      Json payload = {{"status", "COMPLETED"}};
      if (!kind.empty()) payload["workPackageKind"] = kind;
      workspace_.add_event(owner, session.body,
                           {{"eventType", "AI_MESSAGE"},
                            {"actorKind", "AI_AGENT"},
                            {"actorId", who.id},
                            {"actorLabel", who.name},
                            {"taskId", task["id"]},
                            {"body", text},
                            {"payload", payload}});
      write_followups(workspace_, owner, session.body, task, who.id, who.name, zh);
      std::string output = text;
      auto agents = workspace_.active_agents(owner, text_of(task, "sessionId"));
      // A review needs at least one other active agent in the chat.
      if (wants_review(kind) && agents.size() > 1) {
        // The reviewer is the next active agent after the author, wrapping round: with three
        // agents and the author at index 2, index 0 reviews. An author missing from the list
        // leaves idx at 0, so agents[1] reviews.
        std::size_t idx = 0;
        for (std::size_t i = 0; i < agents.size(); ++i) {
          if (agents[i]["id"] == who.id) idx = i;
        }
        Teammate reviewer = teammate_of(agents[(idx + 1) % agents.size()]);
        std::string reason =
            zh ? "请 " + reviewer.name + " 复核这份工作" : "Asking " + reviewer.name + " to review this work";
        // The id comes from the task id after its first four characters, so running this step
        // again finds the stored handoff instead of inserting a second one.
        Json handoff = {{"id", "hof_" + text_of(task, "id").substr(4)},
                        {"sessionId", task["sessionId"]},
                        {"fromTaskId", task["id"]},
                        {"toTaskId", nullptr},
                        {"fromSessionAgentId", who.id},
                        {"toSessionAgentId", reviewer.id},
                        {"status", "COMPLETED"},
                        {"title", "Review by " + reviewer.name},
                        {"instruction", "Review the work on: " + excerpt(text_of(task, "title"), 80)},
                        {"contextSummary", excerpt(text, 200)},
                        {"payload", {{"workPackageKind", kind}}},
                        {"createdAt", now},
                        {"updatedAt", now}};
        if (!store.get(handoff["id"])) {
          store.insert(Doc{handoff["id"], "handoff", owner, text_of(task, "id"), "", handoff});
        }
        workspace_.add_event(
            owner, session.body,
            {{"eventType", "AI_HANDOFF"},
             {"actorKind", "AI_AGENT"},
             {"actorId", who.id},
             {"actorLabel", who.name},
             {"taskId", task["id"]},
             {"title", "Handoff to " + reviewer.name},
             {"body", reason},
             {"payload", {{"fromAgentName", who.name}, {"toAgentName", reviewer.name}, {"reason", reason}}}});
        std::string review = zh ? reviewer.name + "（" + half(reviewer.role, true) + "）复核完毕：结构清楚，可以继续。"
                                : reviewer.name + " (" + half(reviewer.role, false) +
                                      ") reviewed it: the work is consistent and ready to move on.";
        // The review costs a flat 40 tokens.
        spend(40);
        workspace_.add_event(owner, session.body,
                             {{"eventType", "AI_MESSAGE"},
                              {"actorKind", "AI_AGENT"},
                              {"actorId", reviewer.id},
                              {"actorLabel", reviewer.name},
                              {"taskId", task["id"]},
                              {"body", review},
                              {"payload", payload}});
        // The stored output holds the reply followed by the review.
        output += "\n\n" + review;
      }
      // Document tasks also file the reply, with the request, as a markdown artifact through
      // write_output.
      if (kind == "doc" || kind == "document") {
        std::string title = excerpt(text_of(task, "title"), 60);
        OutputDraft draft;
        draft.content = "# " + title + "\n\n" + "Request: " + input + "\n\n## Draft\n\n" + text + "\n";
        draft.summary = "Draft for \"" + title + "\" by " + who.name;
        draft.content_kind = "markdown";
        draft.parser = "zarnu-team";
        draft.card = {{"qualityStatus", "PASS"}, {"qualityScore", 0.9}};
        write_output(workspace_, owner, session.body, task, who.id, who.name, draft);
      }
      // Only the simulated reply sets outputText here; a model reply breaks out before this point.
      task["outputText"] = output;
      break;
    }
    default: {
      task["status"] = "COMPLETED";
      task["finishedAt"] = now;
      workspace_.add_trace(owner, task,
                           {{"traceType", "STATUS_CHANGE"},
                            {"sessionAgentId", who.id},
                            {"title", "Task completed"},
                            {"outputSummary", "IN_PROGRESS → COMPLETED"}});
      set_agent_state("ACTIVE", nullptr);
      // Clearing the state ends the task, and returning skips the step increment.
      doc.state = "";
      store.update(doc);
      return;
    }
  }
  // The state stays "ready", so the next pass picks the task up again at its next step.
  task["_step"] = step + 1;
  store.update(doc);
}

}  // namespace zarnu::server
