/*
 * Connects the store to live streams: each written record becomes notices for its owner, each
 * notice is appended to the journal, and each append wakes that owner's waiting streams through
 * the hub.
 */
#include "live/live.h"

#include "live/notices.h"

namespace zarnu::server {

Live::Live(Store& store, LiveSettings settings)
    : store_(store), settings_(settings), journal_(store, settings.keep), hub_(settings.limits) {
  journal_.on_append = [this](const std::string& user) { hub_.notify(user); };
  store_.set_change_observer([this](const DocChange& change) {
    // A removal has no after state, so the owner is read from the record as it was.
    const Doc& doc = change.after ? *change.after : *change.before;
    for (const auto& notice : notices_for(change)) publish(doc.owner, notice);
  });
}

Live::~Live() {
  store_.set_change_observer(nullptr);
  hub_.stop();
}

std::int64_t Live::publish(const std::string& user, const Notice& notice) { return journal_.append(user, notice); }

std::int64_t Live::publish_reply_delta(const std::string& user, const std::string& session_id,
                                       const std::string& event_id, std::size_t at, const std::string& text) {
  return publish(user, reply_delta(session_id, event_id, at, text));
}

}  // namespace zarnu::server
