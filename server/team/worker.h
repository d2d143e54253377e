#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "store/workspace.h"

namespace zarnu::server {

class ModelTeam;

// The simulated AI team: one thread that runs queued chat tasks oldest first, one step at
// a time, persisting the step after each so that a restarted server resumes where it was.
class TeamWorker {
 public:
  TeamWorker(Workspace& workspace, int step_delay_ms);
  ~TeamWorker();
  TeamWorker(const TeamWorker&) = delete;
  TeamWorker& operator=(const TeamWorker&) = delete;

  // With a model team, the tasks of users who set a model get their replies from it.
  void set_model_team(ModelTeam* team) { model_ = team; }
  void start();
  void stop();
  void wake();
  // Runs one step of the oldest runnable task; false when there was none.
  bool run_next_step();

 private:
  void loop();
  void run_step(Doc& task);

  Workspace& workspace_;
  ModelTeam* model_ = nullptr;
  int delay_ms_;
  // The pause between steps paces the simulated team; a model's work waits for nothing.
  bool last_step_paced_ = true;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool pending_ = false;
  std::thread thread_;
};

}  // namespace zarnu::server
