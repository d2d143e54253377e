/*
 * Pings a backend's /health address. It checks the address, creates a client and waits only for
 * the status line and headers. It then turns the status and the time until the headers arrived
 * into a JSON object. A failure at any step is returned with that step's text.
 */
#include "ping_backend.h"

#include <chrono>

#include "http_client.h"

namespace zarnu::commands {

Result<Json> ping_backend(const std::string& url) {
  using namespace std::chrono;
  const std::string address = http::join_address(url, "/health");
  // The clock starts before the address check and client creation, so latency_ms includes both as
  // well as the request.
  const auto started = steady_clock::now();
  auto valid = http::check_address(address);
  if (!valid) return Result<Json>::failure(valid.error());
  auto client = http::Client::create();
  if (!client) return Result<Json>::failure(client.error());
  auto answer = client.value().get_headers(address, http::Limits{seconds(10), seconds(15)});
  if (!answer) return Result<Json>::failure(answer.error());
  const long status = answer.value().status;
  const auto latency = duration_cast<milliseconds>(answer.value().headers_done - started).count();
  Json result = Json::object();
  // The keys are set in the order ok, status, latency_ms, which ordered_json keeps.
  result["ok"] = status >= 200 && status <= 299;
  result["status"] = status;
  result["latency_ms"] = static_cast<std::int64_t>(latency);
  return result;
}

}  // namespace zarnu::commands
