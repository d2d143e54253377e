#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zarnu::server::testing {

struct SseEvent {
  std::string id;
  std::string event;
  std::string data;
  nlohmann::json json() const { return nlohmann::json::parse(data, nullptr, false); }
};

// A live-stream reader over a plain socket, so a test controls exactly when it reads, what it
// sends and when it hangs up.
class SseConnection {
 public:
  using Headers = std::map<std::string, std::string>;
  SseConnection(int port, const std::string& token, Headers extra = {}, const std::string& path = "/workspace/stream");
  ~SseConnection();
  SseConnection(const SseConnection&) = delete;
  SseConnection& operator=(const SseConnection&) = delete;

  int status() const { return status_; }
  std::string header(const std::string& name) const;  // case-insensitive; empty when absent
  // The body of an answer that is not a stream (an error envelope).
  const std::string& body() const { return body_; }

  // Reads until `done` holds for the events so far, the stream ends, or `limit` passes.
  bool read_until(const std::function<bool(const std::vector<SseEvent>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Reads until an event of this name arrived after the first `from` events; returns it.
  std::optional<SseEvent> next(const std::string& name, std::size_t from = 0,
                               std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Reads until the server ends the stream (true) or `limit` passes (false).
  bool read_to_end(std::chrono::milliseconds limit);
  void close();

  const std::vector<SseEvent>& events() const { return events_; }
  // Every comment line's text, in order.
  const std::vector<std::string>& comments() const { return comments_; }
  // The retry field, when one came.
  std::optional<int> retry() const { return retry_; }
  bool ended() const { return ended_; }

 private:
  bool fill(std::chrono::steady_clock::time_point until);  // reads more bytes; false at the end
  void decode();                                           // chunked transfer → body text
  void parse();                                            // body text → events

  int fd_ = -1;
  int status_ = 0;
  std::map<std::string, std::string> headers_;
  bool chunked_ = false, ended_ = false;
  std::string wire_;  // bytes not yet decoded
  std::string body_;  // decoded body not yet parsed (or the whole body of a non-stream answer)
  std::vector<SseEvent> events_;
  std::vector<std::string> comments_;
  std::optional<int> retry_;
  SseEvent pending_;
};

}  // namespace zarnu::server::testing
