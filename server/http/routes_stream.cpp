// The live stream: Server-Sent Events of what changed in the signed-in user's workspace.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "http/connection_socket.h"
#include "http/routes.h"
#include "live/live.h"
#include "live/sse.h"

namespace zarnu::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Entries written to the socket per round, so a long catch-up never holds the journal for long.
constexpr std::size_t kBatch = 200;
// How often a quiet stream looks whether its reader has gone.
constexpr auto kSlice = std::chrono::seconds(1);
// What the client waits before reconnecting when it follows the stream's own advice.
constexpr int kRetryMs = 1000;
// A reader that acknowledges nothing for this long is gone (three heartbeats).
constexpr int kUnacknowledgedMs = 45000;

// The last id a reconnecting client saw: the Last-Event-ID header, else the `lastEventId` query
// parameter (for readers that cannot set headers). Absent: nothing to resume. Not an id of ours: -1.
std::optional<std::int64_t> resume_point(const RequestContext& ctx) {
  std::string text = trimmed(ctx.req.get_header_value("Last-Event-ID"));
  if (text.empty()) text = trimmed(ctx.query("lastEventId"));
  if (text.empty()) return std::nullopt;
  if (text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

class EventStream {
 public:
  EventStream(Live& live, std::string user, std::optional<std::int64_t> resume, LiveHub::Slot slot, int fd)
      : live_(live), user_(std::move(user)), resume_(resume), slot_(std::move(slot)), fd_(fd) {}

  // Called by cpp-httplib again and again while it returns true; blocks until it has something
  // to write, the reader has gone, or the server stops.
  bool pump(httplib::DataSink& sink) {
    try {
      return opened_ ? follow(sink) : open(sink);
    } catch (const std::exception& e) {
      std::cerr << "live stream: " << e.what() << "\n";
      return false;  // the reader reconnects and resumes where it was
    }
  }

 private:
  bool open(httplib::DataSink& sink) {
    opened_ = true;
    seen_ = live_.hub().generation(user_);
    Journal& journal = live_.journal();
    std::string out = sse_comment("connected") + sse_retry(kRetryMs);
    std::int64_t head = journal.head(user_);
    last_ = head;
    if (resume_) {
      if (journal.can_resume(user_, *resume_)) {
        last_ = *resume_;
        behind_ = last_ < head;
      } else {
        // Too old to replay, or an id this server never gave: read everything again.
        const char* reason = *resume_ >= 0 && *resume_ <= head ? "expired" : "unknown";
        out += sse_event(head, "reset", Json{{"reason", reason}}.dump());
      }
    }
    return write(sink, out);
  }

  bool follow(httplib::DataSink& sink) {
    LiveHub& hub = live_.hub();
    for (;;) {
      if (hub.stopping()) {
        sink.done();
        return true;
      }
      std::uint64_t generation = hub.generation(user_);
      if (generation != seen_ || behind_) {
        seen_ = generation;
        auto entries = live_.journal().after(user_, last_, kBatch);
        behind_ = entries.size() == kBatch;
        if (!entries.empty()) {
          std::string out;
          for (const auto& e : entries) out += sse_event(e.id, e.name, e.data);
          last_ = entries.back().id;
          return write(sink, out);
        }
      }
      if (!ready_sent_) {
        // Caught up: from here on everything arrives as it happens.
        ready_sent_ = true;
        return write(sink, sse_event(last_, "ready", Json{{"lastEventId", last_}}.dump()));
      }
      if (peer_closed(fd_)) return false;
      auto now = SteadyClock::now();
      auto heartbeat_due = last_write_ + live_.settings().heartbeat;
      if (now >= heartbeat_due) return write(sink, sse_comment("keep-alive"));
      hub.wait(user_, seen_, std::min(now + kSlice, heartbeat_due));
    }
  }

  bool write(httplib::DataSink& sink, const std::string& bytes) {
    last_write_ = SteadyClock::now();
    return sink.write(bytes.data(), bytes.size());
  }

  Live& live_;
  std::string user_;
  std::optional<std::int64_t> resume_;
  LiveHub::Slot slot_;
  int fd_;
  bool opened_ = false, behind_ = false, ready_sent_ = false;
  std::uint64_t seen_ = 0;
  std::int64_t last_ = 0;
  SteadyClock::time_point last_write_{};
};

Json open_stream(RequestContext& ctx) {
  Live* live = ctx.services.live;
  if (!live) throw not_found("live stream");
  LiveHub::Slot slot = live->hub().open(ctx.user_id);
  int fd = connection_socket(ctx.req.remote_addr, ctx.req.remote_port, ctx.req.local_port);
  limit_unacknowledged(fd, kUnacknowledgedMs);
  auto stream = std::make_shared<EventStream>(*live, ctx.user_id, resume_point(ctx), std::move(slot), fd);
  ctx.res.status = 200;
  ctx.res.set_header("Cache-Control", "no-cache");
  ctx.res.set_header("X-Accel-Buffering", "no");
  // Exactly this type: cpp-httplib never compresses it, and a compressor would hold the events back.
  ctx.res.set_chunked_content_provider("text/event-stream",
                                       [stream](std::size_t, httplib::DataSink& sink) { return stream->pump(sink); });
  ctx.raw = true;
  return nullptr;
}

}  // namespace

void register_stream_routes(Router& r) { r.add("GET", "/workspace/stream", Access::Bearer, open_stream); }

}  // namespace zarnu::server
