#pragma once

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/model_error.h"
#include "model/openai_wire.h"

namespace zarnu::server {

// How long a call may wait, in milliseconds.
struct ModelTimeouts {
  int connect_ms = 5000;
  int first_word_ms = 120000;
  int word_gap_ms = 60000;
};

// Where a call goes and with which key. The key is sent to this address only: redirects are
// refused, never followed.
struct ModelEndpoint {
  std::string base_url;  // ".../v1", without a trailing slash
  std::string api_key;   // empty: no Authorization header
  ModelTimeouts timeouts;
};

// Set to a non-zero reason by whoever wants a call to end; the call notices within a second.
using StopFlag = std::atomic<int>;

struct ModelList {
  std::vector<std::string> ids;
  long latency_ms = 0;
};
// GET {base}/models.
Outcome<ModelList> fetch_model_list(const ModelEndpoint& endpoint, const StopFlag* stop);

struct StreamedAnswer {
  std::string text;
  std::optional<TokenUsage> usage;  // as the server reported it
  std::string model;
};
// POST {base}/chat/completions with `request` and hands the answer's words to `on_text` as they
// arrive (several words at once when they came together). A server that answers in one piece
// instead of streaming is understood too.
Outcome<StreamedAnswer> stream_chat(const ModelEndpoint& endpoint, const nlohmann::json& request, const StopFlag* stop,
                                    const std::function<void(const std::string&)>& on_text);

}  // namespace zarnu::server
