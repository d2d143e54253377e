#pragma once

#include <functional>
#include <string>

#include "model/call_pool.h"
#include "model/model_call.h"
#include "model/model_settings.h"
#include "store/workspace.h"

namespace zarnu::server {

// The teammates when a language model drives them: the reply step of a task, run through the
// user's model server on the call pool while the team worker goes on with other work.
//
// A task's model state lives in its `_model` member: `engine` ("model" once the task started
// under a model), `callId` of the call in flight (the task waits in state "model" meanwhile),
// `eventId` of the reply it streams, and `result` once the call ended. The worker's next step
// on the task turns the result into the chat's events, traces, hand-offs and outputs.
class ModelTeam {
 public:
  ModelTeam(Workspace& workspace, ModelService& models, std::size_t concurrent_calls, RetryPolicy retry);
  ~ModelTeam();
  ModelTeam(const ModelTeam&) = delete;
  ModelTeam& operator=(const ModelTeam&) = delete;

  // Wakes the team worker once a call's result is stored.
  std::function<void()> wake_worker;

  // Whether this user's team is driven by a model now (decided when a task starts).
  bool drives(const std::string& owner);

  enum class Reply {
    Waiting,   // the call runs; the task was stored in state "model"
    Replied,   // the reply is written; the task (not stored yet) goes on to completion
    Ended,     // the task failed or was stopped, and was stored so
    Simulate,  // the user went back to the simulated team: reply as it would
  };
  // The reply step of a task whose engine is the model; `task` is the worker's record.
  Reply reply(Doc& task, const Json& session, const Json& agent, bool zh);

  // Tells the calls of a task, or of every task of a chat, to stop.
  void withdraw(const std::string& task_or_session_id);
  // Tasks whose call was cut by a stop of the server run their reply step again; a reply that
  // was streaming then is closed as it stands.
  void resume_interrupted();
  // Ends the calls in flight (within about a second) and the pool's threads.
  void stop();

 private:
  void start_call(Doc& task, const Json& session, const Json& agent, bool zh);
  void run_call(const std::string& owner, const std::string& task_id, const Json& session, const Json& agent,
                const std::string& call_id, const StopFlag& stop, bool zh);
  Reply finish(Doc& task, const Json& session, const Json& agent, bool zh);
  void fail(Doc& task, const Json& session, const Json& agent, const Json& error, bool zh);

  Workspace& workspace_;
  ModelService& models_;
  RetryPolicy retry_;
  CallPool pool_;
};

}  // namespace zarnu::server
