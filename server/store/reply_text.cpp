/*
 * Streams reply text into a chat event in three phases: an empty event_id creates the event,
 * marked streaming unless done; a chunk that is not the last is appended in the database without
 * reading the event back; the final chunk finishes the event in a transaction, removing the
 * streaming flag, merging fields and updating the session's lastActivityAt.
 */
#include "common/api_error.h"
#include "common/clock.h"
#include "store/workspace.h"

namespace zarnu::server {

Json Workspace::append_reply_text(const std::string& owner, const std::string& session_id, const std::string& event_id,
                                  const std::string& added_text, bool done, const Json& fields) {
  if (event_id.empty()) {
    Doc session = require("session", session_id, owner);
    Json event = fields.is_object() ? fields : Json::object();
    event["body"] = added_text;
    if (!done) event["streaming"] = true;
    return add_event(owner, session.body, std::move(event));
  }
  if (!done) {
    // append_to_member returns false for an unknown id, a document that is not an event, or
    // another owner's event; all three are reported as not found.
    if (!store_.append_to_member(event_id, "event", owner, "body", added_text)) throw not_found("event");
    return Json{{"id", event_id}};
  }
  return store_.transaction([&] {
    Doc doc = require("event", event_id, owner);
    Json& event = doc.body;
    if (!added_text.empty()) event["body"] = text_of(event, "body") + added_text;
    event.erase("streaming");
    // merge_patch follows JSON Merge Patch, so a null in fields deletes that member.
    if (fields.is_object()) event.merge_patch(fields);
    std::string now = now_iso();
    event["updatedAt"] = now;
    if (auto session = store_.get(session_id); session && session->kind == "session") {
      session->body["lastActivityAt"] = now;
      store_.update(*session);
    }
    store_.update(doc);
    return event;
  });
}

}  // namespace zarnu::server
