#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zarnu::server {

struct StreamLimits {
  int per_user = 8;
  // Across all users; the HTTP server keeps this many threads for streams besides its own.
  int total = 64;
};

// The open live streams: how many each user holds, and the wake-up of a user's streams when
// something was recorded for that user.
class LiveHub {
 public:
  explicit LiveHub(StreamLimits limits = {}) : limits_(limits) {}
  LiveHub(const LiveHub&) = delete;
  LiveHub& operator=(const LiveHub&) = delete;

  // One open stream; closing it (destroying the slot) frees its place.
  class Slot {
   public:
    Slot(LiveHub* hub, std::string user) : hub_(hub), user_(std::move(user)) {}
    Slot(Slot&& other) noexcept : hub_(other.hub_), user_(std::move(other.user_)) { other.hub_ = nullptr; }
    Slot& operator=(Slot&&) = delete;
    Slot(const Slot&) = delete;
    ~Slot();

   private:
    LiveHub* hub_;
    std::string user_;
  };

  // A place for one more stream of `user`; ApiError 429 when the user holds all of theirs,
  // 503 when the server holds all it serves.
  Slot open(const std::string& user);
  void notify(const std::string& user);
  // Counts the user's notifications; a stream compares it before and after it reads.
  std::uint64_t generation(const std::string& user);
  // Waits until the user's generation moves past `seen`, the hub stops, or `until` passes.
  void wait(const std::string& user, std::uint64_t seen, std::chrono::steady_clock::time_point until);
  // Ends every wait for good: the server is stopping.
  void stop();
  bool stopping();
  int open_streams(const std::string& user);
  const StreamLimits& limits() const { return limits_; }

 private:
  struct UserState {
    int open = 0;
    std::uint64_t generation = 0;
    std::condition_variable wake;
  };
  UserState& state(const std::string& user);  // with mutex_ held
  void release(const std::string& user);

  StreamLimits limits_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<UserState>> users_;
  int total_open_ = 0;
  bool stopping_ = false;
};

}  // namespace zarnu::server
