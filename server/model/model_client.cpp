/*
 * Talks to an OpenAI-style model server over libcurl: fetch_model_list gets the model ids, and
 * stream_chat posts a chat request and gathers the answer. Both set up a Transfer and a handle
 * with prepare, and the handle's callbacks share that Transfer. on_header takes Retry-After;
 * on_body keeps error bodies, whole bodies or streamed events; on_progress ends the transfer on a
 * stop or a word timeout. After the transfer, transport_error or status_error turns a failure into
 * a ModelError, passing the API key to clean_detail with every message.
 */
#include "model/model_client.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "model/sse_reader.h"

namespace zarnu::server {
namespace {

using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// Error bodies beyond 64 KiB are cut, and a non-streamed answer above 16 MiB fails the call.
constexpr std::size_t kMaxErrorBody = 64 * 1024;
constexpr std::size_t kMaxWholeBody = 16u << 20;
constexpr int kListAnswerMs = 15000;  // a model list comes quickly once connected

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, EasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

// curl_global_init must run once before any handle is made; call_once keeps concurrent first calls
// from running it twice.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long elapsed_ms(SteadyClock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count());
}

// Everything one transfer's callbacks share.
struct Transfer {
  CURL* easy = nullptr;
  const StopFlag* stop = nullptr;
  std::string secret;
  bool streaming = false;
  int first_word_ms = 0;  // 0: no limit (the list uses curl's own)
  // The longest pause allowed after the first activity; 0 disables it, as 0 does for
  // first_word_ms.
  int word_gap_ms = 0;
  SteadyClock::time_point started = SteadyClock::now();
  SteadyClock::time_point last_activity = started;
  bool any_activity = false;

  long status = 0;
  bool status_known = false;
  bool event_stream = false;
  std::optional<int> retry_after_s;
  std::string error_body;
  std::string whole_body;
  SseReader reader;
  std::vector<SseEvent> events;
  bool done = false;
  StreamedAnswer answer;
  const std::function<void(const std::string&)>* on_text = nullptr;

  std::optional<ModelError> failure;  // found by a callback; ends the transfer
  // The non-zero stop flag value that on_progress saw.
  int stopped_reason = 0;
  TimeoutKind timed_out = TimeoutKind::None;

  void learn_status() {
    // Queried once, at the first body chunk or after the transfer, since a response with no body
    // never reaches on_body.
    if (status_known) return;
    status_known = true;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    event_stream = type && std::strstr(type, "text/event-stream") != nullptr;
  }
};

// Takes the words of the streamed events that just arrived.
bool take_events(Transfer& t) {
  std::string added;
  // The text of all events in this chunk is gathered and handed to on_text in one call.
  for (auto& event : t.events) {
    if (event.type == "error") {
      ErrorBody body = parse_error_body(event.data);
      bool context = is_context_overflow(400, body);
      t.failure = model_failure(context ? model_error::kContextTooLong : model_error::kServerError,
                                clean_detail(body.message, t.secret));
      // The first failing event ends the loop and the rest of this chunk is discarded, but text
      // from events before it is still added and forwarded.
      break;
    }
    auto piece = parse_stream_data(event.data);
    if (!piece) {
      t.failure = model_failure(model_error::kBadAnswer, "a streamed piece was not a chat-completion chunk");
      break;
    }
    if (piece->error) {
      ErrorBody body{*piece->error, {}, {}};
      bool context = is_context_overflow(400, body);
      t.failure = model_failure(context ? model_error::kContextTooLong : model_error::kServerError,
                                clean_detail(*piece->error, t.secret));
      break;
    }
    if (piece->done) {
      t.done = true;
      continue;
    }
    if (piece->activity) {
      // Activity, not only text, resets the first-word and gap timers.
      t.any_activity = true;
      t.last_activity = SteadyClock::now();
    }
    if (piece->usage) t.answer.usage = piece->usage;
    if (!piece->model.empty()) t.answer.model = piece->model;
    added += piece->text;
  }
  t.events.clear();
  if (!added.empty()) {
    t.answer.text += added;
    if (t.on_text && *t.on_text) (*t.on_text)(added);
  }
  return !t.failure;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  t.learn_status();
  // Error bodies are kept for status_error; returning n lets curl finish reading rather than
  // abort.
  if (t.status < 200 || t.status >= 300) {
    if (t.error_body.size() < kMaxErrorBody)
      t.error_body.append(data, std::min(n, kMaxErrorBody - t.error_body.size()));
    return n;
  }
  // A list request, or a chat answer that is not an event stream, is collected whole and parsed
  // after the transfer.
  if (!t.streaming || !t.event_stream) {
    if (t.whole_body.size() + n > kMaxWholeBody) {
      t.failure = model_failure(model_error::kBadAnswer, "the answer is larger than 16 MiB");
      // Returning less than n makes curl abort the transfer; the failure stored here is what
      // transport_error reports.
      return 0;
    }
    t.whole_body.append(data, n);
    return n;
  }
  if (!t.reader.feed(std::string_view(data, n), t.events)) {
    t.failure = model_failure(model_error::kBadAnswer, "the event stream has a line longer than 4 MiB");
    return 0;
  }
  return take_events(t) ? n : 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string line(data, n);
  // Each call gets one header line with its line end; the length check requires something after
  // the colon.
  if (line.size() > 12 && strncasecmp(line.c_str(), "retry-after:", 12) == 0) {
    std::string value = line.substr(12);
    auto b = value.find_first_not_of(" \t");
    auto e = value.find_last_not_of(" \t\r\n");
    value = b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
    // Delta seconds with up to eight digits fit in an int for stoi. Anything else is tried as an
    // HTTP date, and a date in the past means a wait of 0.
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos && value.size() < 9) {
      t.retry_after_s = std::stoi(value);
    } else if (!value.empty()) {
      time_t at = curl_getdate(value.c_str(), nullptr);
      if (at > 0) t.retry_after_s = static_cast<int>(std::max<time_t>(0, at - time(nullptr)));
    }
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // curl makes progress calls even while no data flows, so stops and timeouts are noticed without
  // waiting for bytes.
  if (t.stop) {
    if (int reason = t.stop->load()) {
      t.stopped_reason = reason;
      // A non-zero return aborts with CURLE_ABORTED_BY_CALLBACK, which transport_error maps back
      // through stopped_reason or timed_out.
      return 1;
    }
  }
  // The model list has no word timers; its limit is CURLOPT_TIMEOUT.
  if (!t.streaming) return 0;
  auto now = SteadyClock::now();
  auto since = [&](SteadyClock::time_point p) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - p).count();
  };
  if (!t.any_activity && t.first_word_ms > 0 && since(t.started) > t.first_word_ms) {
    t.timed_out = TimeoutKind::FirstWord;
    return 1;
  }
  if (t.any_activity && t.word_gap_ms > 0 && since(t.last_activity) > t.word_gap_ms) {
    t.timed_out = TimeoutKind::WordGap;
    return 1;
  }
  return 0;
}

std::string host_of(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  auto end = url.find_first_of(":/", start);
  if (end != std::string::npos && url[start] == '[') end = url.find(']', start) + 1;
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool is_tls_failure(CURLcode rc) {
  switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

// The error of a transfer that did not complete.
ModelError transport_error(const Transfer& t, CURLcode rc, const std::string& url, const char* error_text,
                           int connect_ms, int answer_ms) {
  // A failure found by a callback wins over curl's code, which for an aborted write only says the
  // write failed.
  if (t.failure) return *t.failure;
  std::string detail = clean_detail(error_text && *error_text ? error_text : curl_easy_strerror(rc), t.secret);
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    // Any stop reason gives kCancelled, before any timeout is considered.
    if (t.stopped_reason) return model_failure(model_error::kCancelled);
    ModelError e = model_failure(model_error::kTimeout);
    e.timeout = t.timed_out;
    // waited_ms is the limit that ran out, not the time measured.
    e.waited_ms = t.timed_out == TimeoutKind::FirstWord ? t.first_word_ms : t.word_gap_ms;
    return e;
  }
  if (rc == CURLE_COULDNT_RESOLVE_HOST) {
    ModelError e = model_failure(model_error::kNameNotFound, detail);
    e.host = host_of(url);
    return e;
  }
  if (rc == CURLE_COULDNT_CONNECT) return model_failure(model_error::kConnectionRefused, detail);
  if (is_tls_failure(rc)) return model_failure(model_error::kTlsFailure, detail);
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    ModelError e = model_failure(model_error::kTimeout, detail);
    long connect_us = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connect_us);
    // A zero connect time means the connection was never made, so the connect limit is what ran
    // out.
    bool connected = connect_us > 0;
    e.timeout = connected ? TimeoutKind::Answer : TimeoutKind::Connect;
    e.waited_ms = connected ? answer_ms : connect_ms;
    return e;
  }
  // Any other curl error counts as unreachable.
  return model_failure(model_error::kUnreachable, detail);
}

// The error a refusal by status means.
ModelError status_error(const Transfer& t, const std::string& path) {
  ErrorBody body = parse_error_body(t.error_body);
  ModelError e;
  e.http_status = static_cast<int>(t.status);
  e.retry_after_s = t.retry_after_s;
  e.detail = clean_detail(body.message, t.secret);
  // Order matters here. A 404 is sorted before the context check, and a context overflow is sorted
  // before 429 and 5xx, so such a refusal is resent shorter rather than retried.
  if (t.status >= 300 && t.status < 400) {
    e.code = model_error::kRedirectRefused;
  } else if (t.status == 401 || t.status == 403) {
    e.code = model_error::kKeyRefused;
  } else if (t.status == 404) {
    e.code = names_missing_model(body) ? model_error::kModelNotOffered : model_error::kEndpointNotFound;
    // For an unknown endpoint, the detail is the path that was tried, in place of the server's
    // message.
    if (e.code == model_error::kEndpointNotFound) e.detail = path;
  } else if (is_context_overflow(static_cast<int>(t.status), body)) {
    e.code = model_error::kContextTooLong;
  } else if (t.status == 429) {
    e.code = model_error::kRateLimited;
  } else if (t.status >= 500) {
    e.code = model_error::kServerError;
  } else {
    e.code = model_error::kRequestRefused;
  }
  return e;
}

CurlEasy prepare(const ModelEndpoint& endpoint, const std::string& url, Transfer& t, CurlList& headers,
                 char* error_buffer) {
  ensure_curl();
  CurlEasy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* h = easy.get();
  t.easy = h;
  t.secret = endpoint.api_key;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Only http and https are allowed as schemes.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // The key goes to the configured address only: a redirect is reported, never followed.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // NOSIGNAL keeps curl from using signals for its timeouts, which threads doing transfers need.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(endpoint.timeouts.connect_ms));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "zarnu-server");
  // Progress must be on for on_progress to run.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_slist* list = nullptr;
  list = curl_slist_append(list, "Accept: text/event-stream, application/json");
  if (!endpoint.api_key.empty()) list = curl_slist_append(list, ("Authorization: Bearer " + endpoint.api_key).c_str());
  // The list is owned by headers; callers set CURLOPT_HTTPHEADER after adding their own lines.
  headers.reset(list);
  return easy;
}

}  // namespace

Outcome<ModelList> fetch_model_list(const ModelEndpoint& endpoint, const StopFlag* stop) {
  using Result = Outcome<ModelList>;
  Transfer t;
  t.stop = stop;
  CurlList headers;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string url = endpoint.base_url + "/models";
  CurlEasy easy = prepare(endpoint, url, t, headers, error_buffer);
  if (!easy) return Result::failure(model_failure(model_error::kUnreachable, "could not start an HTTP transfer"));
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  // The whole list request, connect included, is limited to the connect time plus 15 s.
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(endpoint.timeouts.connect_ms + kListAnswerMs));
  CURLcode rc = curl_easy_perform(easy.get());
  // Latency covers the whole transfer, measured from the creation of the Transfer.
  long latency = elapsed_ms(t.started);
  if (rc != CURLE_OK) {
    return Result::failure(transport_error(t, rc, url, error_buffer, endpoint.timeouts.connect_ms, kListAnswerMs));
  }
  // An error status is reported only after curl succeeded, so transport failures take precedence.
  t.learn_status();
  if (t.status < 200 || t.status >= 300) return Result::failure(status_error(t, "/models"));
  auto ids = parse_model_list(t.whole_body);
  if (!ids)
    return Result::failure(model_failure(model_error::kBadAnswer, "the model list is not an OpenAI-style list"));
  return Result{ModelList{std::move(*ids), latency}, {}};
}

Outcome<StreamedAnswer> stream_chat(const ModelEndpoint& endpoint, const Json& request, const StopFlag* stop,
                                    const std::function<void(const std::string&)>& on_text) {
  using Result = Outcome<StreamedAnswer>;
  Transfer t;
  t.stop = stop;
  t.streaming = true;
  t.first_word_ms = endpoint.timeouts.first_word_ms;
  t.word_gap_ms = endpoint.timeouts.word_gap_ms;
  t.on_text = &on_text;
  CurlList headers;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string url = endpoint.base_url + "/chat/completions";
  CurlEasy easy = prepare(endpoint, url, t, headers, error_buffer);
  if (!easy) return Result::failure(model_failure(model_error::kUnreachable, "could not start an HTTP transfer"));
  // curl_slist_append returns the head of the list, which the owner takes back.
  headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
  // body lives until after curl_easy_perform, since CURLOPT_POSTFIELDS does not copy the data.
  std::string body = request.dump(-1, ' ', false, Json::error_handler_t::replace);
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
  CURLcode rc = curl_easy_perform(easy.get());
  // Only a completed event-stream transfer is flushed; a stop or an error leaves the partial
  // buffer unread.
  if (rc == CURLE_OK && t.status_known && t.status >= 200 && t.status < 300 && t.event_stream) {
    // A stream cut without a closing blank line may still hold a last event.
    t.reader.feed("\n\n", t.events);
    take_events(t);
  }
  if (rc != CURLE_OK || t.failure) {
    // The first-word limit is reported as the answer wait when a curl timeout happened after
    // connecting.
    return Result::failure(
        transport_error(t, rc, url, error_buffer, endpoint.timeouts.connect_ms, endpoint.timeouts.first_word_ms));
  }
  t.learn_status();
  if (t.status < 200 || t.status >= 300) return Result::failure(status_error(t, "/chat/completions"));
  // A plain JSON answer is parsed whole, and its text is passed to on_text in one piece.
  if (!t.event_stream) {
    auto whole = parse_whole_answer(t.whole_body);
    if (!whole) return Result::failure(model_failure(model_error::kBadAnswer, "the answer is not a chat completion"));
    t.answer.text = whole->text;
    t.answer.usage = whole->usage;
    t.answer.model = whole->model;
    if (!t.answer.text.empty() && on_text) on_text(t.answer.text);
  }
  // An answer without text, streamed or whole, is a failure even with a 2xx status.
  if (t.answer.text.empty()) return Result::failure(model_failure(model_error::kBadAnswer, "the answer has no words"));
  return Result{std::move(t.answer), {}};
}

}  // namespace zarnu::server
