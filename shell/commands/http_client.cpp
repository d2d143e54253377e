/*
 * Wraps one libcurl easy handle for two kinds of request: a GET that stops after the final header
 * block, and a POST that streams a BodySource of declared length. Each request resets the handle
 * and applies set_common_options. It then wires file-local callbacks that receive that request's
 * own state (HeadState, the BodySource, the response string or the progress function) through
 * libcurl's user pointers. init_curl_once runs before any handle or URL object is made. The
 * remaining functions are standalone address and header checks for callers building requests.
 */
#include "http_client.h"

#include <charconv>
#include <mutex>

namespace zarnu::commands::http {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

void init_curl_once() {
  // curl_global_init must not run concurrently, so call_once makes the first caller on any thread
  // run it exactly once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The options every request starts from: only http and https, no signals (we run on worker
// threads), the caller's time limits, and an error buffer for the client's own text.
void set_common_options(CURL* easy, const std::string& url, Limits limits, char* error_buffer) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  // A proxy's "200 Connection established" is not the server's answer.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // A zero limit sets nothing, leaving libcurl's default in place after curl_easy_reset.
  if (limits.connect.count() > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connect.count()));
  if (limits.total.count() > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(limits.total.count()));
}

std::string failure_text(CURLcode code, const char* error_buffer) {
  // When libcurl filled the buffer, it holds a more specific message than the generic text for the
  // code.
  if (error_buffer[0] != '\0') return error_buffer;
  return curl_easy_strerror(code);
}

// "HTTP/1.1 503 Service Unavailable" or "HTTP/2 200": the three digits after the first space.
long status_of(std::string_view line) {
  auto space = line.find(' ');
  // Requires three characters after the space: "HTTP/2 200" has its space at 6 and length 10, so
  // it passes; from_chars must then consume all three, so "HTTP/1.1 20x" gives 0.
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  long status = 0;
  auto digits = line.substr(space + 1, 3);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return status;
}

struct HeadState {
  long status = 0;
  bool done = false;
  std::chrono::steady_clock::time_point at;
};

size_t on_head_header(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<HeadState*>(user);
  std::string_view line(data, size * count);
  // An unreadable status line sets 0, which the blank-line branch then treats as a final answer.
  if (line.starts_with("HTTP/")) {
    state->status = status_of(line);
  } else if (line == "\r\n" || line == "\n") {
    // Interim 1xx answers are followed by the real one; any other blank line ends the
    // final header block, and nothing after it is wanted.
    if (state->status >= 100 && state->status < 200) return size * count;
    // Returning fewer bytes than given makes libcurl abort with a write error, which is why
    // get_headers checks `done` before the result code.
    state->done = true;
    state->at = std::chrono::steady_clock::now();
    return 0;  // stops the transfer before the body
  }
  return size * count;
}

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

size_t append_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t read_body(char* buffer, size_t size, size_t count, void* user) {
  auto* body = static_cast<BodySource*>(user);
  auto got = body->read(buffer, size * count);
  if (!got) return CURL_READFUNC_ABORT;
  return got.value();
}

int report_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  const auto& progress = *static_cast<const SendProgress*>(user);
  // The fifth argument is the number of bytes uploaded so far; any nonzero return makes libcurl
  // abort.
  return progress(sent > 0 ? static_cast<std::uint64_t>(sent) : 0) ? 0 : 1;
}

int seek_body(void* user, curl_off_t offset, int origin) {
  auto* body = static_cast<BodySource*>(user);
  // Only a rewind to the very start is supported, which is what a resend needs; any other seek is
  // reported as impossible.
  if (origin == SEEK_SET && offset == 0 && body->rewind()) return CURL_SEEKFUNC_OK;
  return CURL_SEEKFUNC_CANTSEEK;
}

}  // namespace

Result<Client> Client::create() {
  init_curl_once();
  CurlEasy easy(curl_easy_init());
  if (!easy) return Result<Client>::failure("failed to create the HTTP client");
  return Client(std::move(easy));
}

Result<HeadResponse> Client::get_headers(const std::string& url, Limits limits) {
  CURL* easy = easy_.get();
  // curl_easy_reset drops every option from the previous request, while the handle and its open
  // connections stay.
  curl_easy_reset(easy);
  char error_buffer[CURL_ERROR_SIZE] = {};
  HeadState state;
  set_common_options(easy, url, limits, error_buffer);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_head_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard_body);
  CURLcode code = curl_easy_perform(easy);
  // A completed header block wins even though the early stop turns the code into a write error;
  // its time is when the blank line arrived.
  if (state.done) return HeadResponse{state.status, state.at};
  if (code == CURLE_OK) {
    // A transfer that ended without a blank line after the headers still answered.
    return HeadResponse{state.status, std::chrono::steady_clock::now()};
  }
  return Result<HeadResponse>::failure(failure_text(code, error_buffer));
}

Result<Response> Client::post(const std::string& url, const std::vector<Header>& headers, BodySource& body,
                              Limits limits, const SendProgress& progress) {
  CURL* easy = easy_.get();
  curl_easy_reset(easy);
  char error_buffer[CURL_ERROR_SIZE] = {};
  set_common_options(easy, url, limits, error_buffer);

  CurlList header_list;
  // curl_slist_append returns the list head (the same pointer once the list is non-empty), or null
  // with the old list intact; release comes first because reset with the same pointer would free
  // the list being kept.
  auto append = [&header_list](const std::string& line) {
    curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
    if (!grown) return false;
    (void)header_list.release();
    header_list.reset(grown);
    return true;
  };
  for (const auto& header : headers) {
    if (!append(header.name + ": " + header.value)) return Result<Response>::failure("out of memory");
  }
  // The body is sent at once: waiting for "100 Continue" only costs a round trip (or a
  // second against servers that never send it).
  if (!append("Expect:")) return Result<Response>::failure("out of memory");

  Response response;
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  // The declared size makes libcurl send Content-Length rather than chunked encoding, and
  // read_body then supplies exactly that many bytes.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.length()));
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, read_body);
  curl_easy_setopt(easy, CURLOPT_READDATA, &body);
  curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, seek_body);
  curl_easy_setopt(easy, CURLOPT_SEEKDATA, &body);
  curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response.body);
  if (progress) {
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, report_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
    // The transfer-info callback only runs once progress meters are switched on.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }
  CURLcode code = curl_easy_perform(easy);
  // The list must outlive the transfer, and the handle must not keep a pointer to it.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  if (code != CURLE_OK) return Result<Response>::failure(failure_text(code, error_buffer));
  // Any HTTP status, including 4xx and 5xx, is returned as success; only transport failures become
  // errors.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

Result<Unit> check_address(std::string_view text) {
  // This check comes first because c_str() below would end the text at the NUL and check a shorter
  // address.
  if (text.find('\0') != std::string_view::npos)
    return Result<Unit>::failure("URL using bad/illegal format or missing URL: contains a NUL character");
  init_curl_once();
  CurlUrl url(curl_url());
  if (!url) return Result<Unit>::failure("out of memory");
  // With no flags, the parser accepts only an absolute URL that carries a scheme.
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0);
  if (code != CURLUE_OK)
    return Result<Unit>::failure(std::string("URL using bad/illegal format or missing URL: ") +
                                 curl_url_strerror(code));
  char* raw_scheme = nullptr;
  code = curl_url_get(url.get(), CURLUPART_SCHEME, &raw_scheme, 0);
  // libcurl allocates the scheme string; CurlText makes curl_free release it on every path out.
  CurlText scheme(raw_scheme);
  if (code != CURLUE_OK || !scheme)
    return Result<Unit>::failure(std::string("URL using bad/illegal format or missing URL: ") +
                                 curl_url_strerror(code));
  std::string_view name(scheme.get());
  if (name != "http" && name != "https")
    return Result<Unit>::failure("Unsupported protocol: URL scheme `" + std::string(name) + "` is not http or https");
  return Unit{};
}

std::string join_address(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string joined(base);
  joined += path;
  return joined;
}

bool is_valid_header_value(std::string_view value) {
  for (unsigned char c : value) {
    // Tab is the only control byte let through; bytes from 0x80 up, such as UTF-8 text, pass.
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

}  // namespace zarnu::commands::http
