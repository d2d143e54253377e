#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarnu::commands::testing {

struct RecordedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;                 // non-multipart bodies, as received
  std::vector<RecordedPart> parts;  // multipart bodies, part by part in wire order
  int remote_port = 0;              // tells whether requests shared a connection
};

struct Reply {
  int status = 200;
  std::string body = "{}";
  std::string content_type = "application/json";
};

// A cpp-httplib server on a free 127.0.0.1 port, running for the lifetime of the object.
// It records every request and answers from a queue of replies (the last one repeats).
// GET /stall/health sends its status line and headers, then holds the body back until
// release_stalled_body() or the server's end.
class TestServer {
 public:
  TestServer() {
    server_.Post(".*",
                 [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                   RecordedRequest recorded = start_record(req);
                   if (req.is_multipart_form_data()) {
                     reader(
                         [&](const httplib::MultipartFormData& part) {
                           recorded.parts.push_back({part.name, part.filename, part.content_type, ""});
                           return true;
                         },
                         [&](const char* data, size_t size) {
                           recorded.parts.back().content.append(data, size);
                           return true;
                         });
                   } else {
                     reader([&](const char* data, size_t size) {
                       recorded.body.append(data, size);
                       return true;
                     });
                   }
                   answer(std::move(recorded), res);
                 });
    server_.Get("/stall/health", [this](const httplib::Request& req, httplib::Response& res) {
      record(start_record(req));
      res.status = 200;
      res.set_content_provider(5, "text/plain", [this](size_t, size_t, httplib::DataSink& sink) {
        std::unique_lock lock(mutex_);
        stall_.wait(lock, [this] { return released_; });
        sink.write("ready", 5);
        return true;
      });
    });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(start_record(req), res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop has started would be lost, and the loop never end.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~TestServer() {
    release_stalled_body();
    server_.stop();
    thread_.join();
  }

  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

  void reply_with(std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    replies_.assign(replies.begin(), replies.end());
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  bool stalled_body_released() const {
    std::lock_guard lock(mutex_);
    return released_;
  }

  void release_stalled_body() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    stall_.notify_all();
  }

 private:
  static RecordedRequest start_record(const httplib::Request& req) {
    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    recorded.headers = req.headers;
    recorded.body = req.body;
    recorded.remote_port = req.remote_port;
    return recorded;
  }

  void record(RecordedRequest recorded) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(recorded));
  }

  void answer(RecordedRequest recorded, httplib::Response& res) {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(recorded));
      if (!replies_.empty()) {
        reply = replies_.front();
        if (replies_.size() > 1) replies_.pop_front();
      }
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type);
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stall_;
  bool released_ = false;
  std::deque<Reply> replies_;
  std::vector<RecordedRequest> requests_;
};

// A port on 127.0.0.1 with nothing listening: bound to learn a free number, then closed.
inline int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace zarnu::commands::testing
