#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"
#include "team/catalog.h"

namespace zarnu::server {

// Members whose name starts with "_" are the server's own bookkeeping and never leave it.
Json public_view(const Json& body);
// Text member of an object, or the fallback when absent or not a text.
std::string text_of(const Json& obj, const char* key, const std::string& fallback = {});
// Flag member of a request body: absent or null gives the fallback; anything but true or false
// is a 400 INVALID_BODY.
bool request_flag(const Json& request, const char* key, bool fallback);

// A task as it joins the queue: what the caller gives (owner, chat, teammates, title, text, how it
// was routed) over a new id and the bookkeeping every new task starts with.
Json queued_task(const Json& fields);

// The workspace records and the rules that tie them together, shared by the HTTP routes
// and the simulated team. Every method checks that the records belong to `owner`.
class Workspace {
 public:
  explicit Workspace(Store& store) : store_(store) {}
  Store& store() { return store_; }

  // Called after a task becomes runnable (created, retried, approved).
  std::function<void()> on_task_ready;
  // Called with a task id or a chat id whose work in flight must stop (a retried or stopped
  // task, a deleted chat): ends its model calls.
  std::function<void(const std::string&)> on_work_stopped;
  void stop_work(const std::string& task_or_session_id) {
    if (on_work_stopped) on_work_stopped(task_or_session_id);
  }

  Doc require(const std::string& kind, const std::string& id, const std::string& owner);
  Doc require_session(const std::string& id, const std::string& owner);

  User ensure_developer(const std::string& phone);
  Json create_project(const std::string& owner, const std::string& name, const std::string& profession_id);
  Json project_with_sessions(const std::string& owner, const Doc& project);
  Json create_session(const std::string& owner, const Doc& project, const std::string& title, const Json& extra,
                      bool with_team);
  Json add_agent(const std::string& owner, const Json& session, const Json& fields);
  std::vector<Json> active_agents(const std::string& owner, const std::string& session_id);
  Json add_event(const std::string& owner, const Json& session, Json event);
  Json add_trace(const std::string& owner, const Json& task, Json trace);
  // Every change to a teammate's reply while it streams goes through here. With an empty
  // `event_id` it creates the event from `fields` (an AI_MESSAGE) with `added_text` as its body,
  // marked `streaming: true` unless `done`; otherwise it appends `added_text` to the event's body,
  // and `done` ends the streaming (dropping the mark and merging `fields` into the event).
  // Returns the event; a plain append returns only its `id` (it does not read the event back).
  Json append_reply_text(const std::string& owner, const std::string& session_id, const std::string& event_id,
                         const std::string& added_text, bool done, const Json& fields = nullptr);

  Json workflow(const std::string& owner, const Json& session);
  Json save_workflow(const std::string& owner, const Json& session, const Json& config, bool customized);
  Json apply_collaboration_template(const std::string& owner, const Json& session, const std::string& template_id,
                                    bool replace_existing);
  Json session_memory(const std::string& owner, const Json& session);
  // `expected_revision`: the revision the writer read; another one gives a 412 MEMORY_CHANGED.
  Json patch_session_memory(const std::string& owner, const Json& session, const Json& changes,
                            std::optional<std::int64_t> expected_revision = std::nullopt);

  // A new chat task from a message body (the composer's, a template's, a schedule's).
  Json create_task(const std::string& owner, const Json& request, const std::string& route_source);
  Json retry_task(const std::string& owner, const std::string& task_id);
  // Stops a task that has not finished: CANCELLED, its model call ended (409 once finished).
  Json cancel_task(const std::string& owner, const std::string& task_id);

  Json create_approval(const std::string& owner, const Json& task, const Json& fields);
  Json decide_approval(const std::string& owner, const std::string& approval_id, bool approve);

  Json create_artifact(const std::string& owner, Json fields, const std::string& bytes);

 private:
  Store& store_;
};

}  // namespace zarnu::server
