/*
 * Wraps stream_chat with the retry rules. Each attempt builds its request and forwards streamed
 * words. On failure the code gives up, resends a shorter request, or sleeps and tries again.
 * Sleeps poll the stop flag, so a cancellation ends them within about 25 ms.
 */
#include "model/model_call.h"

#include <chrono>
#include <random>
#include <thread>

namespace zarnu::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Sleeps `ms`, or less when `stop` is set meanwhile; false when stopped.
bool wait_unless_stopped(int ms, const StopFlag* stop) {
  auto until = SteadyClock::now() + std::chrono::milliseconds(ms);
  while (SteadyClock::now() < until) {
    if (stop && stop->load()) return false;
    std::this_thread::sleep_for(
        std::min<SteadyClock::duration>(std::chrono::milliseconds(25), until - SteadyClock::now()));
  }
  return !(stop && stop->load());
}

// Exponential back-off with jitter: base · 2^(n-1), scaled by a random factor in [0.5, 1.5).
int backoff_ms(int base_ms, int retry_number) {
  static thread_local std::mt19937 random{std::random_device{}()};
  double scale = std::uniform_real_distribution<double>(0.5, 1.5)(random);
  // Example with base 1000: retry 1 waits 500 to 1500 ms, and retry 2 waits 1000 to 3000 ms.
  return static_cast<int>(base_ms * static_cast<double>(1 << (retry_number - 1)) * scale);
}

bool retryable(const ModelError& e) {
  return e.code == model_error::kRateLimited || e.code == model_error::kServerError;
}

}  // namespace

Outcome<CallReport> run_model_call(const ModelEndpoint& endpoint,
                                   const std::function<nlohmann::json(bool)>& request_for, const StopFlag* stop,
                                   const std::function<void(const std::string&)>& on_text, const RetryPolicy& policy) {
  using Result = Outcome<CallReport>;
  auto started = SteadyClock::now();
  CallReport report;
  int retries_left = policy.retries;
  bool words_arrived = false;
  auto forward = [&](const std::string& text) {
    words_arrived = true;
    if (on_text) on_text(text);
  };
  for (;;) {
    ++report.attempts;
    auto outcome = stream_chat(endpoint, request_for(report.shortened), stop, forward);
    if (outcome.ok()) {
      report.answer = std::move(*outcome.value);
      report.duration_ms = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count());
      return Result{std::move(report), {}};
    }
    ModelError error = outcome.error;
    // Once any text has reached on_text, a retry would repeat it, so every failure after the first
    // word is final.
    if (words_arrived) return Result::failure(error);
    // The shortened resend happens once and does not use up a retry.
    if (error.code == model_error::kContextTooLong && !report.shortened) {
      report.shortened = true;
      continue;
    }
    if (!retryable(error) || retries_left == 0) return Result::failure(error);
    // Example with 2 retries: the first retry is number 1 and the second is number 2.
    int retry_number = policy.retries - retries_left + 1;
    --retries_left;
    int wait = backoff_ms(policy.base_ms, retry_number);
    // A Retry-After replaces the jittered back-off; one above longest_retry_after_s ends the call
    // instead of waiting.
    if (error.retry_after_s) {
      if (*error.retry_after_s > policy.longest_retry_after_s) return Result::failure(error);
      wait = *error.retry_after_s * 1000;
    }
    if (!wait_unless_stopped(wait, stop)) {
      return Result::failure(model_failure(model_error::kCancelled));
    }
  }
}

}  // namespace zarnu::server
