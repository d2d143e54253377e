#pragma once

// What the tests of the model-driven team share: a server whose retries wait only briefly, and
// settings that point it at a stand-in model server.
#include "model_standin.h"
#include "test_client.h"

namespace zarnu::server::testing {

inline Options model_server_options() {
  Options o = TestServer::memory_options();
  o.model_retry_base_ms = 20;
  return o;
}

// The body of PUT /workspace/model for a stand-in, with short waits; `extra` overrides.
inline Json stand_in_settings(const standin::ModelStandIn& standin, const Json& extra = Json::object()) {
  Json body = {{"baseUrl", standin.base_url()},
               {"model", "standin-model"},
               {"apiKey", "sk-test-key"},
               {"firstWordTimeoutMs", 3000},
               {"wordGapTimeoutMs", 3000}};
  body.update(extra);
  return body;
}

}  // namespace zarnu::server::testing
