#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace zarnu::commands {

// Lets a progress report through at most once per interval. The first report always passes:
// the page learns at once that a file has started.
class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressThrottle(std::chrono::milliseconds interval) : interval_(interval) {}
  bool due(Clock::time_point now);

 private:
  std::chrono::milliseconds interval_;
  std::optional<Clock::time_point> last_;
};

// The page's requests to cancel single files of running drops, by the ids the page gave them.
// Shared by upload_drop and cancel_upload, which run on worker threads of their own. The two
// calls race to their workers, so a cancel that comes before its file has started is kept
// until the file's turn; the oldest of such requests are forgotten past `capacity`.
class UploadCancels {
 public:
  explicit UploadCancels(std::size_t capacity = 256) : capacity_(capacity) {}
  void cancel(const std::string& id);
  bool is_cancelled(const std::string& id) const;
  // The file is done, whatever became of it: its cancel request is no longer needed.
  void forget(const std::string& id);

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> cancelled_;
  std::size_t capacity_;
};

}  // namespace zarnu::commands
