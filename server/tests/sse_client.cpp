/*
 * Opens a raw loopback TCP connection, sends a hand-built HTTP GET that asks for an event stream,
 * and turns the response into server-sent events in three stages. fill appends socket bytes to
 * wire_, decode strips chunked framing from wire_ into body_, and parse cuts body_ into lines that
 * become events_, comments_ and retry_. read_until drives these stages in a loop, and next and
 * read_to_end are predicates run through it. A response without chunked encoding is read whole in
 * the constructor and kept in body_ unparsed.
 */
#include "sse_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zarnu::server::testing {
namespace {

// Header names are stored lowercased so lookups ignore case; the cast to unsigned char keeps
// tolower defined for bytes above 127.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

SseConnection::SseConnection(int port, const std::string& token, Headers extra, const std::string& path) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  for (const auto& [k, v] : extra) request += k + ": " + v + "\r\n";
  request += "\r\n";
  if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    throw std::runtime_error("send");
  }
  // One ten-second deadline covers the whole head, however many reads it takes.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t end;
  // The head can arrive in pieces, so reading goes on until the blank line that ends it; bytes
  // past it stay in wire_ as the start of the body.
  while ((end = wire_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(until)) throw std::runtime_error("no answer head");
  }
  std::string head = wire_.substr(0, end);
  wire_.erase(0, end + 4);
  // The status is the three characters after the first space, e.g. "HTTP/1.1 200 OK" gives 200.
  status_ = std::stoi(head.substr(head.find(' ') + 1, 3));
  // pos starts at the end of the status line, so that line is skipped; each header lies between
  // two CRLFs, and a repeated name keeps its last value.
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    std::size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      headers_[lower(line.substr(0, colon))] = value;
    }
    pos = next;
  }
  chunked_ = lower(header("Transfer-Encoding")) == "chunked";
  if (!chunked_) {
    // An answer of known length (a refusal): read all of it.
    std::size_t length = header("Content-Length").empty() ? 0 : std::stoul(header("Content-Length"));
    while (wire_.size() < length && fill(until)) {
    }
    body_ = wire_;
    ended_ = true;
  }
}

SseConnection::~SseConnection() { close(); }

void SseConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string SseConnection::header(const std::string& name) const {
  auto it = headers_.find(lower(name));
  return it == headers_.end() ? std::string() : it->second;
}

bool SseConnection::fill(std::chrono::steady_clock::time_point until) {
  // A timeout or poll failure returns false without setting ended_; only a recv of zero or an
  // error marks the stream ended.
  if (fd_ < 0) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[4096];
  ssize_t n = recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  wire_.append(buf, static_cast<std::size_t>(n));
  return true;
}

void SseConnection::decode() {
  if (!chunked_) return;
  for (;;) {
    auto line_end = wire_.find("\r\n");
    if (line_end == std::string::npos) return;
    // The size line is hex. A zero-size chunk ends the stream and discards anything after it.
    std::size_t size = std::stoul(wire_.substr(0, line_end), nullptr, 16);
    if (size == 0) {
      ended_ = true;
      wire_.clear();
      return;
    }
    // Waits for the whole chunk and its trailing CRLF: for "5\r\nhello\r\n", line_end is 1 and
    // 1+2+5+2 = 10 bytes are needed.
    if (wire_.size() < line_end + 2 + size + 2) return;
    body_ += wire_.substr(line_end + 2, size);
    wire_.erase(0, line_end + 2 + size + 2);
  }
}

void SseConnection::parse() {
  std::size_t end;
  // Only complete lines are taken, so a partial line stays in body_ until more arrives.
  while ((end = body_.find('\n')) != std::string::npos) {
    std::string line = body_.substr(0, end);
    body_.erase(0, end + 1);
    if (line.empty()) {
      // A blank line dispatches the pending event; a block with neither event nor data, such as
      // only an id, is dropped.
      if (!pending_.event.empty() || !pending_.data.empty()) events_.push_back(pending_);
      pending_ = {};
      continue;
    }
    auto colon = line.find(':');
    std::string field = line.substr(0, colon);
    // A line without a colon is a field name with an empty value.
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (field.empty()) {
      comments_.push_back(value);
    } else if (field == "id") {
      pending_.id = value;
    } else if (field == "event") {
      pending_.event = value;
    } else if (field == "data") {
      // Several data lines join with newlines: "data: a" then "data: b" gives "a\nb".
      pending_.data += pending_.data.empty() ? value : "\n" + value;
    } else if (field == "retry") {
      retry_ = std::stoi(value);
    }
  }
}

bool SseConnection::read_until(const std::function<bool(const std::vector<SseEvent>&)>& done,
                               std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    decode();
    parse();
    if (done(events_)) return true;
    // Once no more bytes can come, done gets a final say on everything buffered.
    if (ended_ || !fill(until)) {
      decode();
      parse();
      return done(events_);
    }
  }
}

std::optional<SseEvent> SseConnection::next(const std::string& name, std::size_t from,
                                            std::chrono::milliseconds limit) {
  std::optional<SseEvent> found;
  read_until(
      [&](const std::vector<SseEvent>& events) {
        // from skips events a caller has already seen, e.g. events().size() from an earlier call.
        for (std::size_t i = from; i < events.size(); ++i) {
          if (events[i].event == name) {
            found = events[i];
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

bool SseConnection::read_to_end(std::chrono::milliseconds limit) {
  // The predicate ignores events and only waits for ended_.
  read_until([&](const std::vector<SseEvent>&) { return ended_; }, limit);
  return ended_;
}

}  // namespace zarnu::server::testing
