/*
 * Runs model-call jobs on a fixed set of threads fed from one queue under one mutex. Each job gets
 * its own stop flag, which withdraw and stop set while the job waits or runs.
 */
#include "model/call_pool.h"

#include <algorithm>
#include <iostream>

namespace zarnu::server {

CallPool::CallPool(std::size_t threads) {
  // At least one thread is started, even when zero is asked for.
  for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) threads_.emplace_back([this] { loop(); });
}

CallPool::~CallPool() { stop(); }

void CallPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    // After stop, new jobs are dropped without running.
    if (stopping_) return;
    queue_.push_back(Entry{std::move(job), std::make_shared<StopFlag>(0)});
  }
  cv_.notify_one();
}

void CallPool::withdraw(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto matches = [&](const Entry& e) { return e.job.task_id == id || e.job.session_id == id; };
  for (auto& e : queue_) {
    if (matches(e)) e.flag->store(kWorkWithdrawn);
  }
  for (Entry* e : running_) {
    if (matches(*e)) e->flag->store(kWorkWithdrawn);
  }
}

void CallPool::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    queue_.clear();
    for (Entry* e : running_) e->flag->store(kServerStopping);
  }
  cv_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void CallPool::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // running_ points at this local entry only while its job runs; the lock is released so
    // withdraw and submit can proceed during the call.
    running_.push_back(&entry);
    lock.unlock();
    try {
      entry.job.run(*entry.flag);
    } catch (const std::exception& e) {
      std::cerr << "model call: " << e.what() << "\n";
    }
    lock.lock();
    running_.erase(std::find(running_.begin(), running_.end(), &entry));
  }
}

}  // namespace zarnu::server
