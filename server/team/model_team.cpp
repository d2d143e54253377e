/*
 * Drives a task through a model call that spans two calls of reply. The first marks the task state
 * "model" with a fresh callId and hands the call to the pool. run_call streams the answer into one
 * AI_MESSAGE event, stores the outcome under _model.result, sets the task back to "ready" and
 * wakes the worker. The second call sees the result, and finish records usage, traces, follow-ups,
 * hand-offs and outputs, or fail marks the task failed. Once a newer callId replaces the old one
 * or the task leaves "model", an old call's writes are dropped; resume_interrupted releases tasks
 * left in "model".
 */
#include "team/model_team.h"

#include <algorithm>
#include <iostream>

#include "common/clock.h"
#include "common/ids.h"
#include "common/text.h"
#include "model/openai_wire.h"
#include "team/followups.h"
#include "team/handoffs.h"
#include "team/model_prompt.h"
#include "team/outputs.h"
#include "team/tuning.h"

namespace zarnu::server {
namespace {

// Shown both as trace text and as a chat notice when a call had to shorten the history.
constexpr const char* kShortenedEn = "The conversation is longer than the model's context; shortened and tried again";
constexpr const char* kShortenedZh = "对话超出了模型的上下文；已缩短后重试";

// Creates _model, or replaces a non-object value, so callers can index into it freely.
Json& model_state(Json& task) {
  if (!task.contains("_model") || !task["_model"].is_object()) task["_model"] = Json::object();
  return task["_model"];
}

// Passing null for task leaves out taskId, as the context notice in finish does.
Json system_event(const Json& task, const std::string& type, const std::string& title, const std::string& body,
                  Json payload) {
  Json event = {{"eventType", type}, {"actorKind", "SYSTEM"}, {"actorLabel", "Zarnu"},
                {"title", title},    {"body", body},          {"payload", std::move(payload)}};
  if (task.is_object()) event["taskId"] = task["id"];
  return event;
}

}  // namespace

ModelTeam::ModelTeam(Workspace& workspace, ModelService& models, std::size_t concurrent_calls, RetryPolicy retry)
    : workspace_(workspace), models_(models), retry_(retry), pool_(concurrent_calls) {}

ModelTeam::~ModelTeam() { stop(); }

// An owner is model-driven only with models enabled and a base URL set.
bool ModelTeam::drives(const std::string& owner) {
  ModelSettings s = models_.settings(owner);
  return s.enabled && !s.base_url.empty();
}

void ModelTeam::withdraw(const std::string& id) { pool_.withdraw(id); }

void ModelTeam::stop() { pool_.stop(); }

ModelTeam::Reply ModelTeam::reply(Doc& doc, const Json& session, const Json& agent, bool zh) {
  Json& task = doc.body;
  // A stored result is taken up first, so a finished call still lands even if the model settings
  // changed since.
  if (model_state(task).contains("result")) return finish(doc, session, agent, zh);
  // Simulate tells the caller to handle the task without a model.
  if (!drives(doc.owner)) return Reply::Simulate;
  if (text_of(session, "status") == "DELETED") {
    // Nobody reads a deleted chat: no call for it.
    task["status"] = "CANCELLED";
    task["cancelledAt"] = now_iso();
    // Clearing the state takes the task out of any state-based listing, such as the "model" scan
    // in resume_interrupted.
    doc.state = "";
    workspace_.store().update(doc);
    return Reply::Ended;
  }
  start_call(doc, session, agent, zh);
  return Reply::Waiting;
}

void ModelTeam::start_call(Doc& doc, const Json& session, const Json& agent, bool zh) {
  Json& task = doc.body;
  trace_skill_contract(workspace_, doc.owner, task, session, agent);
  // Each call gets its own id; run_call and its stream writes act only while the task still
  // carries it.
  std::string call_id = random_hex(8);
  Json& state = model_state(task);
  state["callId"] = call_id;
  // A new call must open a new reply event rather than append to an earlier attempt's.
  state.erase("eventId");
  doc.state = "model";
  // Saved before the submit, so the check in run_call for state "model" and this callId passes
  // when the call starts.
  workspace_.store().update(doc);
  // The job is keyed by task id and session, and the lambda holds its own copies of session and
  // agent, since the call outlives this stack frame.
  pool_.submit({doc.id, text_of(task, "sessionId"),
                [this, owner = doc.owner, task_id = doc.id, session, agent, call_id, zh](const StopFlag& stop) {
                  run_call(owner, task_id, session, agent, call_id, stop, zh);
                }});
}

void ModelTeam::run_call(const std::string& owner, const std::string& task_id, const Json& session, const Json& agent,
                         const std::string& call_id, const StopFlag& stop, bool zh) {
  Store& store = workspace_.store();
  // The task as long as this call is still the one it waits for (a retry or a stop replaces it).
  auto current = [&]() -> std::optional<Doc> {
    auto d = store.get(task_id);
    if (!d || d->state != "model" || text_of(d->body.value("_model", Json::object()), "callId") != call_id)
      return std::nullopt;
    return d;
  };
  // A task already withdrawn or given a newer call does nothing.
  auto doc = current();
  if (!doc) return;
  const std::string session_id = text_of(doc->body, "sessionId");
  ModelSettings s = models_.settings(owner);
  std::string model = s.model;
  std::optional<ModelError> error;
  Prompt prompt;
  // Settings are read again here, so if models were turned off in between, the task fails with a
  // not-configured error instead of calling.
  if (!s.enabled || s.base_url.empty()) {
    error = model_failure(model_error::kNotConfigured);
  } else {
    prompt = build_prompt(workspace_, owner, doc->body, session, agent, zh);
    // With no model chosen, the first model the endpoint offers is used; an empty list is an
    // error.
    if (model.empty()) {
      auto offered = models_.offered(s, &stop);
      if (!offered.ok()) {
        error = offered.error;
      } else if (offered.value->empty()) {
        error = model_failure(model_error::kNoModels);
      } else {
        model = offered.value->front();
      }
    }
  }

  // event_id stays empty until the first text arrives, so a call that fails before streaming
  // leaves no reply event.
  std::string event_id;
  AssembledPrompt sent;
  CallReport report;
  if (!error) {
    Json payload = {{"status", "IN_PROGRESS"}};
    if (std::string kind = text_of(doc->body, "workPackageKind"); !kind.empty()) payload["workPackageKind"] = kind;
    Json reply_event = {{"eventType", "AI_MESSAGE"},
                        {"actorKind", "AI_AGENT"},
                        {"actorId", text_of(agent, "id")},
                        {"actorLabel", text_of(agent, "name", "Zarnu AI")},
                        {"taskId", task_id},
                        {"payload", payload}};
    auto on_text = [&](const std::string& added) {
      if (!event_id.empty()) {
        workspace_.append_reply_text(owner, session_id, event_id, added, false);
        return;
      }
      // The reply and the task's note of it are written together: a server killed between the
      // two would leave a reply that streams for ever, since the restart would not know of it.
      store.transaction([&] {
        Json event = workspace_.append_reply_text(owner, session_id, "", added, false, reply_event);
        event_id = text_of(event, "id");
        if (auto d = current()) {
          d->body["_model"]["eventId"] = event_id;
          store.update(*d);
        }
      });
    };
    // On the shortened retry the prompt is assembled for half the context budget, e.g. 8192 tokens
    // become 4096; sent keeps the last assembly for the token figures below.
    auto request_for = [&](bool shorter) {
      sent = assemble_prompt(prompt, shorter ? s.context_tokens / 2 : s.context_tokens);
      return chat_request(model, sent.messages);
    };
    auto outcome = run_model_call(s.endpoint(), request_for, &stop, on_text, retry_);
    if (outcome.ok()) {
      report = std::move(*outcome.value);
    } else {
      error = outcome.error;
    }
  }
  // A 404 for the model, or for an address that does answer the list: say which models there are.
  if (error && (error->code == model_error::kModelNotOffered || error->code == model_error::kEndpointNotFound) &&
      !model.empty() && !stop.load()) {
    // The error becomes kModelNotOffered with the offered list only when the model is missing from
    // that list; a failed listing keeps the original error.
    auto offered = models_.offered(s, &stop);
    if (offered.ok() && std::find(offered.value->begin(), offered.value->end(), model) == offered.value->end()) {
      error->code = model_error::kModelNotOffered;
      error->offered = *offered.value;
    }
  }
  // kCancelled covers both a user stop and a server shutdown; the stop flag's value tells them
  // apart.
  bool cancelled = error && error->code == model_error::kCancelled;
  bool server_stopping = cancelled && stop.load() == kServerStopping;
  // Status given to the streamed reply: COMPLETED, FAILED, INTERRUPTED on shutdown, otherwise
  // CANCELLED.
  const char* reply_status = !error            ? "COMPLETED"
                             : !cancelled      ? "FAILED"
                             : server_stopping ? "INTERRUPTED"
                                               : "CANCELLED";

  // When the endpoint reports no usage, tokensIn and tokensOut fall back to the assembled prompt's
  // estimate and an estimate of the answer.
  Json result;
  if (!error) {
    const auto& answer = report.answer;
    result = {{"ok", true},
              {"text", answer.text},
              {"model", answer.model.empty() ? model : answer.model},
              {"tokensIn", answer.usage ? answer.usage->prompt : sent.estimated_tokens},
              {"tokensOut", answer.usage ? answer.usage->completion : estimate_tokens(answer.text)},
              {"usageReported", answer.usage.has_value()},
              {"durationMs", report.duration_ms},
              {"attempts", report.attempts},
              {"shortened", report.shortened},
              {"historyMessages", sent.history_kept},
              {"historyLeftOut", sent.history_left_out},
              {"contextTokens", s.context_tokens}};
  } else {
    // The error names the model actually tried, or the configured one when none was picked; both
    // languages are stored so fail can choose later.
    std::string shown_model = model.empty() ? s.model : model;
    result = {{"ok", false},
              {"cancelled", cancelled},
              {"code", error->code},
              {"httpStatus", error->http_status},
              {"model", shown_model},
              {"message", model_error_message(*error, s.base_url, shown_model, false)},
              {"messageZh", model_error_message(*error, s.base_url, shown_model, true)}};
  }
  if (!event_id.empty()) result["eventId"] = event_id;
  // The reply's end and the result the task takes up next are written together: a server killed
  // between the two would leave the reply finished and the task asking the model again.
  bool stored = store.transaction([&] {
    if (!event_id.empty()) {
      workspace_.append_reply_text(owner, session_id, event_id, "", true, {{"payload", {{"status", reply_status}}}});
    }
    // On shutdown the task stays in state "model", which resume_interrupted turns back to "ready".
    if (server_stopping) return false;  // the task resumes after a restart
    auto d = current();
    // A stale call, withdrawn or replaced, stores nothing.
    if (!d) return false;
    d->body["_model"]["result"] = result;
    d->state = "ready";
    store.update(*d);
    return true;
  });
  // Wakes the worker only when a result was stored, so it picks the task up for finish.
  if (stored && wake_worker) wake_worker();
}

ModelTeam::Reply ModelTeam::finish(Doc& doc, const Json& session, const Json& agent, bool zh) {
  Json& task = doc.body;
  Json& state = model_state(task);
  // Copied before the erase, since result is removed from the task just below.
  Json result = state["result"];
  state.erase("result");
  // Without result and callId, a later reply starts a fresh call instead of finishing again.
  state.erase("callId");
  const std::string& owner = doc.owner;
  // A stopped call ends the task as cancelled, with no failure traces or event.
  if (result.value("cancelled", false)) {
    task["status"] = "CANCELLED";
    task["cancelledAt"] = now_iso();
    task["outputText"] = "Stopped: the model call was stopped.";
    doc.state = "";
    workspace_.store().update(doc);
    return Reply::Ended;
  }
  if (!result.value("ok", false)) {
    fail(doc, session, agent, result, zh);
    return Reply::Ended;
  }

  std::string text = text_of(result, "text");
  std::int64_t tokens_in = result.value("tokensIn", std::int64_t{0});
  std::int64_t tokens_out = result.value("tokensOut", std::int64_t{0});
  // Tokens add to those already counted on the task, e.g. 1200 in and 300 out on a task at 500
  // gives 2000; the same total goes to the owner's usage for the current month.
  task["tokensUsed"] = task.value("tokensUsed", std::int64_t{0}) + tokens_in + tokens_out;
  workspace_.store().add_usage(owner, month_key(Clock::now()), tokens_in + tokens_out);
  std::string model = text_of(result, "model");
  std::string agent_id = text_of(agent, "id");
  std::string name = text_of(agent, "name", "Zarnu AI");
  workspace_.add_trace(owner, task,
                       {{"traceType", "MODEL_EXECUTION"},
                        {"sessionAgentId", agent_id},
                        {"title", "Model call"},
                        {"inputSummary", model + " · " + std::to_string(result.value("historyMessages", 0)) +
                                             " earlier messages · " + std::to_string(tokens_in) + " tokens in"},
                        {"outputSummary", excerpt(text, 200)},
                        {"metadata",
                         {{"model", model},
                          {"tokensIn", tokens_in},
                          {"tokensOut", tokens_out},
                          {"tokens", tokens_in + tokens_out},
                          {"usageReported", result["usageReported"]},
                          {"durationMs", result["durationMs"]},
                          {"attempts", result["attempts"]},
                          {"shortened", result["shortened"]},
                          {"historyMessages", result["historyMessages"]},
                          {"historyLeftOut", result["historyLeftOut"]},
                          {"contextTokens", result["contextTokens"]}}}});
  // A shortened history is recorded both as a trace and as a notice in the chat.
  if (result.value("shortened", false)) {
    workspace_.add_trace(owner, task,
                         {{"traceType", "CONTEXT_COMPRESSION"},
                          {"sessionAgentId", agent_id},
                          {"title", "History shortened"},
                          {"outputSummary", kShortenedEn}});
    workspace_.add_event(owner, session,
                         system_event(nullptr, "MODEL_NOTICE", zh ? "上下文已缩短" : "Context shortened",
                                      zh ? kShortenedZh : kShortenedEn, {{"code", "CONTEXT_SHORTENED"}}));
  }

  // The reply text is passed as answer, so a turn_into_plan task's plan is the model's own text.
  write_followups(workspace_, owner, session, task, agent_id, name, zh, text);
  // Any @mention of another active teammate queues a hand-off; the returned task is not needed
  // here.
  hand_off_by_mention(workspace_, owner, session, task, agent, text, zh);
  std::string kind = text_of(task, "workPackageKind");
  // Document and code kinds also save the reply as an output: markdown for documents and code for
  // code. The summary reads like "Draft for "<title cut to 60 chars>" by Ann".
  if (kind == "doc" || kind == "document" || kind == "code") {
    OutputDraft draft;
    draft.content = text;
    draft.summary =
        (kind == "code" ? "Code for \"" : "Draft for \"") + excerpt(text_of(task, "title"), 60) + "\" by " + name;
    draft.content_kind = kind == "code" ? "code" : "markdown";
    draft.parser = "zarnu-model";
    draft.metadata = {{"model", model}};
    write_output(workspace_, owner, session, task, agent_id, name, draft);
  }
  // finish makes no store.update of the task itself; the caller receives the changed doc.
  task["outputText"] = text;
  return Reply::Replied;
}

void ModelTeam::fail(Doc& doc, const Json& session, const Json& agent, const Json& error, bool zh) {
  Json& task = doc.body;
  const std::string& owner = doc.owner;
  std::string message = text_of(error, "message");
  std::string now = now_iso();
  // The task keeps the English message, while the chat event below uses messageZh when zh is set.
  task["status"] = "FAILED";
  task["finishedAt"] = now;
  task["errorMessage"] = message;
  task["errorCode"] = error["code"];
  workspace_.add_trace(
      owner, task,
      {{"traceType", "MODEL_EXECUTION"},
       {"status", "FAILED"},
       {"sessionAgentId", text_of(agent, "id")},
       {"title", "Model call failed"},
       {"errorMessage", message},
       {"metadata", {{"model", error["model"]}, {"code", error["code"]}, {"httpStatus", error["httpStatus"]}}}});
  workspace_.add_trace(owner, task,
                       {{"traceType", "STATUS_CHANGE"},
                        {"status", "FAILED"},
                        {"sessionAgentId", text_of(agent, "id")},
                        {"title", "Task failed"},
                        {"errorMessage", message}});
  Json payload = {{"status", "FAILED"}, {"errorCode", error["code"]}};
  workspace_.add_event(owner, session,
                       system_event(task, "TASK_FAILED", zh ? "任务失败" : "Task failed",
                                    zh ? text_of(error, "messageZh", message) : message, payload));
  // Clearing the state ends processing of the task, and reply reports Ended for it.
  doc.state = "";
  workspace_.store().update(doc);
}

void ModelTeam::resume_interrupted() {
  Store& store = workspace_.store();
  // Each task still in state "model" has its streaming reply closed as INTERRUPTED and returns to
  // "ready" without a result, so its next reply starts a new call.
  for (auto& doc : store.by_state("task", "model")) {
    // Errors are logged per task, so one bad task does not stop the rest.
    try {
      Json& state = model_state(doc.body);
      std::string event_id = text_of(state, "eventId");
      // Only a reply event still marked streaming is closed.
      if (auto event = store.get(event_id); event && event->body.value("streaming", false)) {
        workspace_.append_reply_text(doc.owner, text_of(doc.body, "sessionId"), event_id, "", true,
                                     {{"payload", {{"status", "INTERRUPTED"}}}});
      }
      state.erase("eventId");
      state.erase("callId");
      doc.state = "ready";
      store.update(doc);
    } catch (const std::exception& e) {
      std::cerr << "model team: cannot resume task " << doc.id << ": " << e.what() << "\n";
    }
  }
}

}  // namespace zarnu::server
