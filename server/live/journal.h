#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/clock.h"
#include "store/store.h"

namespace zarnu::server {

// One announcement of a change: an event name and a small JSON object naming what changed.
struct Notice {
  std::string name;
  Json data;
};

struct JournalEntry {
  std::int64_t id = 0;
  std::string name;
  std::string data;  // JSON text
};

// The stored per-user journal of notices behind the live stream. Ids increase per user and never
// repeat (the last one given is kept even after its entry is pruned), so a client that reconnects
// with the last id it saw gets exactly what it missed, also after a restart of the server.
class Journal {
 public:
  static constexpr std::chrono::hours kKeep{24};

  explicit Journal(Store& store, Clock::duration keep = kKeep);

  // Appends for `user`, inside the caller's transaction when there is one, and returns the new id.
  std::int64_t append(const std::string& user, const Notice& notice);
  // The last id given to `user` (0 before the first).
  std::int64_t head(const std::string& user);
  // Whether everything after `last_seen` is still kept: false once it was pruned, and for an id
  // this journal never gave (a database swapped underneath the client).
  bool can_resume(const std::string& user, std::int64_t last_seen);
  // Entries after `last_seen`, oldest first, at most `limit`.
  std::vector<JournalEntry> after(const std::string& user, std::int64_t last_seen, std::size_t limit);
  // Drops entries older than the kept window; returns how many went.
  std::size_t prune(Clock::time_point now);

  // Called after each append with the user it was for (still inside the writer's transaction).
  std::function<void(const std::string& user)> on_append;

 private:
  void prune_now_and_then(Clock::time_point now);

  Store& store_;
  Clock::duration keep_;
  std::mutex prune_mutex_;
  Clock::time_point last_prune_{};
};

}  // namespace zarnu::server
