#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace zarnu::commands::http {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Something that produces a request body of a length known up front, so every request
// declares it and none falls back to chunked transfer.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual std::uint64_t length() const = 0;
  // Copies up to `capacity` bytes into `buffer`; 0 means the end. A failure stops the
  // transfer; the source keeps its own account of what went wrong.
  virtual Result<std::size_t> read(char* buffer, std::size_t capacity) = 0;
  // Back to the first byte, for a request the client must send again on a fresh connection.
  virtual bool rewind() = 0;
};

struct Header {
  std::string name;
  std::string value;
};

struct Limits {
  std::chrono::milliseconds connect{0};  // 0: the client's default
  std::chrono::milliseconds total{0};    // 0: none
};

struct HeadResponse {
  long status = 0;
  std::chrono::steady_clock::time_point headers_done;
};

struct Response {
  long status = 0;
  std::string body;
};

// Called while a request body goes out with the number of its bytes sent so far; false
// stops the transfer, which then fails with the client's "aborted by callback" text.
using SendProgress = std::function<bool(std::uint64_t sent)>;

// One libcurl handle. Reused for several requests so they can share a connection; every
// request starts from clean options. Never sends or stores cookies and follows no redirects.
class Client {
 public:
  static Result<Client> create();

  // GET that stops as soon as the final status line and headers have arrived; the body is
  // never read.
  Result<HeadResponse> get_headers(const std::string& url, Limits limits);

  // POST of `body` with a declared Content-Length; reads the whole answer body. When the body
  // source gave up part-way, the failure is the client's; ask the source what went wrong.
  // Without `progress` the client keeps no account of the bytes sent.
  Result<Response> post(const std::string& url, const std::vector<Header>& headers, BodySource& body, Limits limits,
                        const SendProgress& progress = {});

 private:
  explicit Client(CurlEasy easy) : easy_(std::move(easy)) {}
  CurlEasy easy_;
};

// Checks that `text` is an absolute http or https address the client can use.
// Fails with the client's text for the parse error.
Result<Unit> check_address(std::string_view text);

// `base` without its trailing "/" characters, followed by `path`.
std::string join_address(std::string_view base, std::string_view path);

// A header value must stay on its own line: CR, LF and other control characters are refused.
bool is_valid_header_value(std::string_view value);

}  // namespace zarnu::commands::http
