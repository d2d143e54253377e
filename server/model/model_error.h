#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zarnu::server {

// Why talking to a model server failed. `code` is stable and part of the API (the client and
// the settings section tell the cases apart by it); the rest fills in the message.
namespace model_error {
inline constexpr const char* kNotConfigured = "NOT_CONFIGURED";
inline constexpr const char* kNameNotFound = "NAME_NOT_FOUND";
inline constexpr const char* kConnectionRefused = "CONNECTION_REFUSED";
inline constexpr const char* kTlsFailure = "TLS_FAILURE";
inline constexpr const char* kTimeout = "TIMEOUT";
inline constexpr const char* kKeyRefused = "KEY_REFUSED";
inline constexpr const char* kModelNotOffered = "MODEL_NOT_OFFERED";
inline constexpr const char* kNoModels = "NO_MODELS";
inline constexpr const char* kBadAnswer = "BAD_ANSWER";
inline constexpr const char* kContextTooLong = "CONTEXT_TOO_LONG";
inline constexpr const char* kRateLimited = "RATE_LIMITED";
inline constexpr const char* kServerError = "SERVER_ERROR";
inline constexpr const char* kRedirectRefused = "REDIRECT_REFUSED";
inline constexpr const char* kEndpointNotFound = "ENDPOINT_NOT_FOUND";
inline constexpr const char* kRequestRefused = "REQUEST_REFUSED";
inline constexpr const char* kUnreachable = "UNREACHABLE";
inline constexpr const char* kCancelled = "CANCELLED";
}  // namespace model_error

// Which wait ran out, for TIMEOUT.
enum class TimeoutKind { None, Connect, FirstWord, WordGap, Answer };

struct ModelError {
  std::string code;
  int http_status = 0;
  std::string detail;  // short technical detail, never containing the key
  TimeoutKind timeout = TimeoutKind::None;
  int waited_ms = 0;                 // for TIMEOUT: the wait that ran out
  std::optional<int> retry_after_s;  // what a 429 or 503 asked for
  std::vector<std::string> offered;  // for MODEL_NOT_OFFERED: what the server offers
  std::string host;                  // for NAME_NOT_FOUND
};

inline ModelError model_failure(std::string code, std::string detail = {}) {
  ModelError e;
  e.code = std::move(code);
  e.detail = std::move(detail);
  return e;
}

// A value or the error that prevented it.
template <class T>
struct Outcome {
  std::optional<T> value;
  ModelError error;
  bool ok() const { return value.has_value(); }
  static Outcome failure(ModelError e) { return Outcome{std::nullopt, std::move(e)}; }
};

// What the user reads: what went wrong and what to do, in English or Chinese. `base_url` and
// `model` are the settings the call used.
std::string model_error_message(const ModelError& error, const std::string& base_url, const std::string& model,
                                bool zh = false);

// Keeps outside text fit for a message: no control characters, at most `limit` bytes (whole
// characters), and `secret`, when given, replaced wherever it appears.
std::string clean_detail(const std::string& text, const std::string& secret = {}, std::size_t limit = 200);

}  // namespace zarnu::server
