#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/model_client.h"

namespace zarnu::server {

// Why a call was told to stop (the value of its StopFlag).
enum StopReason : int {
  kServerStopping = 1,  // the server is shutting down: the work resumes after a restart
  kWorkWithdrawn = 2,   // the task was retried or stopped, or its chat deleted
};

// The model calls in flight, on a few threads of their own, so that a slow or dead model
// server holds up neither the HTTP threads nor the team worker. Calls beyond the number of
// threads wait their turn in order.
class CallPool {
 public:
  struct Job {
    std::string task_id;
    std::string session_id;
    std::function<void(const StopFlag& stop)> run;
  };

  explicit CallPool(std::size_t threads);
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  void submit(Job job);
  // Tells the calls of this task, or of every task of this chat, to stop (queued ones run at
  // once and see the flag set).
  void withdraw(const std::string& task_or_session_id);
  // Tells every running call to stop, drops the queued ones and waits for the threads.
  void stop();

 private:
  struct Entry {
    Job job;
    std::shared_ptr<StopFlag> flag;
  };
  void loop();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Entry> queue_;
  std::vector<Entry*> running_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zarnu::server
