// Any request to the workspace server, through cpp-httplib's parsing, the router and every
// route's body and query handling, then the team and the scheduler over what it stored. Each
// answer is well-formed HTTP, and a refusal is the envelope with a code: a 500 means a route
// let an exception through that a request should never cause.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "check.h"
#include "workspace_server.h"

namespace {

int status_of(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return -1;
  return std::stoi(answer.substr(9, 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& workspace = zarnu::fuzz::prepared_workspace();
  auto server = zarnu::fuzz::fresh_server();
  std::string request = zarnu::fuzz::sendable(std::string_view(reinterpret_cast<const char*>(data), size), workspace);
  std::string answer = server->answer(request);
  // ZARNU_FUZZ_SHOW=1 prints each exchange (replaying one input by hand).
  static const bool show = std::getenv("ZARNU_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "%s\n--- answer ---\n%.2000s\n=== ===\n", request.c_str(), answer.c_str());
  // Nothing at all comes back only when the request line could not be read.
  if (answer.empty()) return 0;
  int status = status_of(answer);
  ZARNU_FUZZ_CHECK(status >= 100 && status <= 599);
  ZARNU_FUZZ_CHECK(status != 500);

  auto head_end = answer.find("\r\n\r\n");
  ZARNU_FUZZ_CHECK(head_end != std::string::npos);
  std::string head = answer.substr(0, head_end);
  // An answer to HEAD has the headers of the envelope without its body.
  const bool has_body = request.rfind("HEAD ", 0) != 0;
  if (status >= 400 && has_body && head.find("Content-Type: application/json") != std::string::npos) {
    auto envelope = nlohmann::json::parse(answer.substr(head_end + 4), nullptr, false);
    ZARNU_FUZZ_CHECK(envelope.is_object() && envelope.value("success", true) == false);
    ZARNU_FUZZ_CHECK(envelope.contains("error") && envelope["error"].is_string());
  }
  // What a write left behind is taken up by the team and the scheduler.
  const std::string_view method(request.data(), request.find(' ') == std::string::npos ? 0 : request.find(' '));
  if (method != "GET" && method != "HEAD" && method != "OPTIONS") {
    server->run_workers(20, request.find(" /schedules") != std::string::npos);
    // A task may fail for what it asks, never because the team tripped over a member's type.
    for (const auto& task : server->store().list_all("task"))
      ZARNU_FUZZ_CHECK(zarnu::server::text_of(task.body, "errorMessage").find("json.exception") == std::string::npos);
  }
  return 0;
}
