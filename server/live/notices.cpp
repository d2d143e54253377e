/*
 * Turns one record change into the notices announced for it, chosen by the record's kind and by
 * which visible members differ between the body before and after. A change that touches only
 * bookkeeping yields nothing. Session and event records use their own helpers and can yield
 * several notices; every other kind yields at most one. reply_delta and utf16_length describe
 * growing text at the positions a client counts.
 */
#include "live/notices.h"

#include "store/workspace.h"

namespace zarnu::server {
namespace {

const char* change_word(const DocChange& c) {
  if (!c.before) return "added";
  if (!c.after) return "removed";
  return "changed";
}

// The members a screen shows: the server's own "_" members and the clocks of bookkeeping left out.
Json visible(const Json& body) {
  Json out = public_view(body);
  if (out.is_object()) {
    out.erase("updatedAt");
    out.erase("lastActivityAt");
  }
  return out;
}

Json member(const Json& body, const char* key) {
  // A non-object or a missing key gives null, so lookups can be chained through members that may
  // be absent.
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  return it == body.end() ? Json(nullptr) : *it;
}

Json id_or_null(const std::string& id) { return id.empty() ? Json(nullptr) : Json(id); }

bool streaming(const Json& event) {
  // Only a boolean true counts, either at the top level or under payload.
  if (member(event, "streaming") == true) return true;
  return member(member(event, "payload"), "streaming") == true;
}

void chat_event(std::vector<Notice>& out, const DocChange& c, const Doc& doc, const Json& was, const Json& now) {
  // The session comes from the record's parent, else from sessionId in the new body, else from
  // sessionId in the old one.
  std::string session = doc.parent.value_or(text_of(now, "sessionId", text_of(was, "sessionId")));
  // A record whose streaming flag just turned off still counts through the old body, so its last
  // words go out as a delta before the chat-event that ends it.
  bool streams = streaming(now) || streaming(was);
  if (c.before && c.after && streams) {
    std::string before_text = text_of(was, "body"), after_text = text_of(now, "body");
    // Example: with before "Hel" and after "Hello", the old text is a prefix, so the delta is "lo"
    // at 3. A body that was rewritten rather than extended gives no delta, only the chat-event.
    bool grew = after_text.size() > before_text.size() && after_text.compare(0, before_text.size(), before_text) == 0;
    if (grew) {
      // at counts UTF-16 units of the old text, not bytes, so an earlier "é" counts as one.
      out.push_back(reply_delta(session, doc.id, utf16_length(before_text), after_text.substr(before_text.size())));
      Json rest_was = visible(was), rest_now = visible(now);
      rest_was.erase("body");
      rest_now.erase("body");
      // While it streams, the words are the whole news; its end (or any other change) is one more.
      if (streaming(now) && rest_was == rest_now) return;
    }
  }
  out.push_back({"chat-event",
                 {{"sessionId", session},
                  {"eventId", doc.id},
                  {"eventType", text_of(now, "eventType", text_of(was, "eventType"))},
                  {"change", change_word(c)}}});
}

void chat(std::vector<Notice>& out, const DocChange& c, const Doc& doc, const Json& was, const Json& now) {
  auto notice = [&](const char* what) {
    out.push_back({"chat",
                   {{"sessionId", doc.id},
                    {"projectId", text_of(now, "projectId", text_of(was, "projectId"))},
                    {"change", what}}});
  };
  // Creation and deletion end here with a single notice. Otherwise one notice follows per changed
  // aspect, so a rename together with a pin gives two.
  if (!c.before) return notice("created");
  if (!c.after) return notice("deleted");
  Json rest_was = visible(was), rest_now = visible(now);
  if (member(was, "title") != member(now, "title")) notice("renamed");
  if (member(was, "pinned") != member(now, "pinned")) notice(member(now, "pinned") == true ? "pinned" : "unpinned");
  if (member(was, "status") != member(now, "status")) {
    std::string status = text_of(now, "status");
    // Any status other than DELETED or ARCHIVED, including a cleared one, is reported as restored.
    notice(status == "DELETED" ? "deleted" : status == "ARCHIVED" ? "archived" : "restored");
  }
  // The task count moves with every message, which is announced as a task of its own.
  for (const char* handled : {"title", "pinned", "status", "taskCount"}) {
    rest_was.erase(handled);
    rest_now.erase(handled);
  }
  // updated goes out only when visible members other than those already reported have changed.
  if (rest_was != rest_now) notice("updated");
}

}  // namespace

Notice reply_delta(const std::string& session_id, const std::string& event_id, std::size_t at,
                   const std::string& text) {
  return {"reply-delta", {{"sessionId", session_id}, {"eventId", event_id}, {"at", at}, {"text", text}}};
}

std::size_t utf16_length(const std::string& utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    // Only lead bytes count, and a lead byte of 0xF0 or above starts a four-byte sequence.
    // Example: "aé" is three bytes and counts 2.
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs
  }
  return units;
}

std::vector<Notice> notices_for(const DocChange& c) {
  std::vector<Notice> out;
  const Doc& doc = c.after ? *c.after : *c.before;
  // Added and removed records compare against an empty object, so lookups on the missing side find
  // nothing.
  static const Json none = Json::object();
  const Json& was = c.before ? c.before->body : none;
  const Json& now = c.after ? c.after->body : none;
  // Changes that differ only in hidden members or in bookkeeping clocks produce no notice.
  if (c.before && c.after && visible(was) == visible(now)) return out;
  const std::string& kind = doc.kind;
  std::string change = change_word(c);

  if (kind == "event") {
    chat_event(out, c, doc, was, now);
  } else if (kind == "session") {
    chat(out, c, doc, was, now);
  } else if (kind == "task") {
    // A removed task reports DELETED; an update that keeps the status produces nothing.
    std::string status = c.after ? text_of(now, "status") : "DELETED";
    if (c.before && c.after && status == text_of(was, "status")) return out;
    out.push_back({"task-status",
                   {{"sessionId", text_of(now, "sessionId", text_of(was, "sessionId"))},
                    {"taskId", doc.id},
                    {"status", status}}});
  } else if (kind == "trace" || kind == "handoff") {
    out.push_back({"task-audit", {{"taskId", doc.parent.value_or("")}}});
  } else if (kind == "approval") {
    // A removal is reported as decided with status DELETED, since it has a before state.
    if (c.before && c.after && text_of(was, "status") == text_of(now, "status")) return out;
    const Json& a = c.after ? now : was;
    out.push_back({"approval",
                   {{"approvalId", doc.id},
                    {"projectId", text_of(a, "projectId")},
                    {"sessionId", id_or_null(text_of(a, "sessionId"))},
                    {"taskId", id_or_null(text_of(a, "taskId"))},
                    {"status", c.after ? text_of(now, "status") : "DELETED"},
                    {"change", c.before ? "decided" : "raised"}}});
  } else if (kind == "session_agent") {
    // Archiving a teammate is announced as its removal.
    if (c.after && text_of(now, "status") == "ARCHIVED" && text_of(was, "status") != "ARCHIVED") change = "removed";
    out.push_back(
        {"teammate", {{"sessionId", doc.parent.value_or("")}, {"sessionAgentId", doc.id}, {"change", change}}});
  } else if (kind == "session_memory") {
    out.push_back({"chat-memory", {{"sessionId", doc.parent.value_or("")}}});
  } else if (kind == "memory_item") {
    out.push_back(
        {"project-memory", {{"projectId", doc.parent.value_or("")}, {"memoryId", doc.id}, {"change", change}}});
  } else if (kind == "artifact") {
    const Json& a = c.after ? now : was;
    out.push_back({"output",
                   {{"artifactId", doc.id},
                    {"projectId", text_of(a, "projectId")},
                    {"sessionId", id_or_null(text_of(a, "sessionId"))},
                    {"change", change}}});
  } else if (kind == "schedule") {
    Json data = {{"scheduleId", doc.id}, {"change", c.before ? (c.after ? "changed" : "removed") : "created"}};
    // A changed run count means the schedule fired; the notice then carries the status and task id
    // of latestRun instead of plain changed.
    if (c.before && c.after && member(now, "runCount") != member(was, "runCount")) {
      const Json& run = member(now, "latestRun");
      data["change"] = "fired";
      data["runStatus"] = text_of(run, "status");
      data["taskId"] = id_or_null(text_of(run, "workspaceTaskId"));
    }
    out.push_back({"schedule", data});
  } else if (kind == "workflow") {
    out.push_back({"workflow", {{"sessionId", doc.parent.value_or("")}}});
  } else if (kind == "project") {
    out.push_back({"project", {{"projectId", doc.id}, {"change", change}}});
  } else if (kind == "connector_connection") {
    out.push_back({"connector", {{"providerId", doc.parent.value_or("")}, {"change", change}}});
  }
  // Kinds not listed above produce no notices.
  return out;
}

}  // namespace zarnu::server
