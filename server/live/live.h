#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "live/hub.h"
#include "live/journal.h"
#include "store/store.h"

namespace zarnu::server {

struct LiveSettings {
  StreamLimits limits;
  // A comment goes out when a stream has been quiet this long, so clients and proxies see it alive.
  std::chrono::milliseconds heartbeat{15000};
  Clock::duration keep = Journal::kKeep;
};

// Live updates: every record the store writes is announced to its owner's open streams through
// the stored journal, in the same transaction as the write itself.
class Live {
 public:
  Live(Store& store, LiveSettings settings = {});
  ~Live();
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;

  // Records a notice for `user` (inside the caller's transaction when there is one) and wakes
  // the user's streams; returns its id.
  std::int64_t publish(const std::string& user, const Notice& notice);
  // Words added to a streamed reply. Updates of an event record that carries `streaming: true`
  // announce their added words by themselves; this is for text that grows anywhere else.
  std::int64_t publish_reply_delta(const std::string& user, const std::string& session_id, const std::string& event_id,
                                   std::size_t at, const std::string& text);

  Journal& journal() { return journal_; }
  LiveHub& hub() { return hub_; }
  const LiveSettings& settings() const { return settings_; }

 private:
  Store& store_;
  LiveSettings settings_;
  Journal journal_;
  LiveHub hub_;
};

}  // namespace zarnu::server
