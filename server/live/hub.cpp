/*
 * Counts open live streams per user and in total under one mutex, and lets stream threads wait on
 * a per-user change counter. open hands out a Slot whose destructor gives the place back through
 * release, so a stream keeps its place until its Slot is destroyed. notify bumps a user's
 * generation and wakes waiters, and stop wakes every waiter and makes later open calls fail.
 */
#include "live/hub.h"

#include "common/api_error.h"

namespace zarnu::server {

LiveHub::Slot::~Slot() {
  if (hub_) hub_->release(user_);
}

// Creates the entry on first use; the unique_ptr keeps each condition variable at a fixed address
// while the map grows.
LiveHub::UserState& LiveHub::state(const std::string& user) {
  auto& slot = users_[user];
  if (!slot) slot = std::make_unique<UserState>();
  return *slot;
}

LiveHub::Slot LiveHub::open(const std::string& user) {
  std::lock_guard lock(mutex_);
  if (stopping_) throw ApiError(503, "SERVER_STOPPING", "The server is stopping; reconnect in a moment");
  UserState& s = state(user);
  // Checked before the total, so a user at their own limit gets 429 even when the server is also
  // full.
  if (s.open >= limits_.per_user) {
    throw ApiError(429, "TOO_MANY_STREAMS",
                   "At most " + std::to_string(limits_.per_user) + " live streams may be open per user");
  }
  if (total_open_ >= limits_.total) {
    throw ApiError(503, "STREAMS_BUSY", "The server holds all the live streams it serves; polls still work");
  }
  ++s.open;
  ++total_open_;
  return Slot(this, user);
}

void LiveHub::release(const std::string& user) {
  std::lock_guard lock(mutex_);
  --state(user).open;
  --total_open_;
}

void LiveHub::notify(const std::string& user) {
  std::lock_guard lock(mutex_);
  UserState& s = state(user);
  ++s.generation;
  s.wake.notify_all();
}

std::uint64_t LiveHub::generation(const std::string& user) {
  std::lock_guard lock(mutex_);
  return state(user).generation;
}

void LiveHub::wait(const std::string& user, std::uint64_t seen, std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  UserState& s = state(user);
  // Returns when the generation differs from the one the caller last saw, on stop, or at the
  // deadline; the predicate also catches a notify that came before the wait began.
  s.wake.wait_until(lock, until, [&] { return stopping_ || s.generation != seen; });
}

void LiveHub::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto& [user, s] : users_) s->wake.notify_all();
}

bool LiveHub::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

int LiveHub::open_streams(const std::string& user) {
  std::lock_guard lock(mutex_);
  return state(user).open;
}

}  // namespace zarnu::server
