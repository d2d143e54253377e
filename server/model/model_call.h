#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

#include "model/model_client.h"

namespace zarnu::server {

struct RetryPolicy {
  int retries = 2;                 // after the first try, for 429 and 5xx
  int base_ms = 1000;              // back-off before the first retry, doubled for each next one
  int longest_retry_after_s = 60;  // a server asking to wait longer is not waited for
};

struct CallReport {
  StreamedAnswer answer;
  int attempts = 0;
  bool shortened = false;  // the request was sent again with a shorter history
  long duration_ms = 0;
};

// One answer from the model. 429 and 5xx are tried again (at most `retries` times, with
// exponential back-off, jitter, and the server's Retry-After when it gives one) as long as no
// word has arrived; a refusal because the conversation is too long is tried once more with
// `request_for(true)`, the shorter request. Waits end early when `stop` is set.
Outcome<CallReport> run_model_call(const ModelEndpoint& endpoint,
                                   const std::function<nlohmann::json(bool shorter)>& request_for, const StopFlag* stop,
                                   const std::function<void(const std::string&)>& on_text,
                                   const RetryPolicy& policy = {});

}  // namespace zarnu::server
