#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu::server {

// One event of a Server-Sent Events stream: its `event:` type ("message" when none was given;
// "error" for the `error:` line some model servers send instead of data) and its `data:` lines
// joined by line breaks.
struct SseEvent {
  std::string type;
  std::string data;
};

// Reads an event stream as it arrives, in pieces cut anywhere: inside a line, between the CR
// and LF of a line end, inside a multi-byte character. Lines are only cut at CR or LF, which
// never occur inside a UTF-8 sequence, so every event's data holds whole characters.
class SseReader {
 public:
  explicit SseReader(std::size_t max_line_bytes = 4u << 20) : max_line_(max_line_bytes) {}

  // Takes the next bytes and appends the events they complete to `out`. False when a line
  // grew past the limit (the stream is not an event stream); the reader is then spent.
  bool feed(std::string_view bytes, std::vector<SseEvent>& out);

 private:
  void take_line(std::vector<SseEvent>& out);

  std::size_t max_line_;
  std::string line_;
  std::string type_;
  std::string data_;
  bool has_data_ = false;
  bool after_cr_ = false;
  bool started_ = false;
  bool spent_ = false;
};

}  // namespace zarnu::server
