#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "common/clock.h"
#include "store/workspace.h"

namespace zarnu::server {

// Scheduled hand-offs: stores schedules and fires the due ones as chat tasks.
class Scheduler {
 public:
  explicit Scheduler(Workspace& workspace) : workspace_(workspace) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void start();
  void stop();
  // Fires every enabled schedule whose next firing time is at or before `now`.
  void scan(Clock::time_point now);

  Json create(const std::string& owner, const Json& body);
  Json patch(const std::string& owner, const std::string& id, const Json& body);
  void remove(const std::string& owner, const std::string& id);
  Json run_now(const std::string& owner, const std::string& id, const Json& body);
  Json list(const std::string& owner);
  Json health();

 private:
  Json fire(Doc& schedule, const Json& overrides, Clock::time_point now);
  // Validates trigger and timing, and computes the next firing time into the record.
  void plan(Json& schedule, Clock::time_point now);

  Workspace& workspace_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool started_ = false;
  std::string last_scan_at_;
  std::thread thread_;
};

}  // namespace zarnu::server
