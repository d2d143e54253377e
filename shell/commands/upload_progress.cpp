/*
 * ProgressThrottle passes its first call and afterwards only calls at least an interval apart.
 * UploadCancels keeps a mutex-guarded, duplicate-free queue of cancelled ids that drops its oldest
 * entry past capacity.
 */
#include "upload_progress.h"

#include <algorithm>

namespace zarnu::commands {

bool ProgressThrottle::due(Clock::time_point now) {
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

void UploadCancels::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end()) return;
  cancelled_.push_back(id);
  // With capacity 256, the 257th distinct id evicts the first.
  if (cancelled_.size() > capacity_) cancelled_.pop_front();
}

bool UploadCancels::is_cancelled(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end();
}

void UploadCancels::forget(const std::string& id) {
  std::lock_guard lock(mutex_);
  std::erase(cancelled_, id);
}

}  // namespace zarnu::commands
