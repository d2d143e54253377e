// The browser's return from a provider: the callback's `state` and `code` (and `error`), with
// states that are forged, genuine, altered or replayed; and the provider's answers to the code
// exchange and to "who is this", as the server reads them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "common/clock.h"
#include "connectors/connectors.h"
#include "connectors/oauth.h"
#include "stand_in_providers.h"
#include "store/store.h"

namespace {

using namespace zarnu::server;

// Keeps the value as written in the address: from just after "&state=" (7 characters) to the next
// '&', or to the end when none follows. The check aborts when state is not a later parameter.
std::string state_of(const Json& started) {
  std::string address = started["authorizeUrl"];
  auto at = address.find("&state=");
  ZARNU_FUZZ_CHECK(at != std::string::npos);
  at += 7;
  return address.substr(at, address.find('&', at) - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Store store(":memory:");
  Connectors connectors(
      store, Connectors::Settings{.providers = zarnu::fuzz::stand_in_providers(), .key_file = "", .redirect_base = ""});

  const int provider_choice = input.ConsumeIntegralInRange(0, 2);
  const std::string provider = provider_choice == 0   ? "github"
                               : provider_choice == 1 ? "notion"
                                                      : input.ConsumeRandomLengthString(40);
  const int state_kind = input.ConsumeIntegralInRange(0, 3);  // forged, genuine, altered, replayed
  std::string state;
  if (state_kind == 0) {
    state = input.ConsumeRandomLengthString(200);
  } else {
    // The genuine state is always started for github, so finish may be called with a provider
    // other than the one it was issued for.
    state = state_of(connectors.start("usr_fuzz", "github", "zarnu://app/index.html#/me", "http://127.0.0.1:8080"));
    if (state_kind == 2 && !state.empty()) {
      std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, state.size() - 1);
      char replacement = input.ConsumeIntegral<char>();
      // XOR with 1 makes the chosen byte really change, so an altered state never equals the
      // genuine one.
      if (state[at] == replacement) replacement ^= 1;
      state[at] = replacement;
    }
  }
  const std::string code = input.ConsumeRandomLengthString(200);
  const std::string error = input.ConsumeBool() ? input.ConsumeRandomLengthString(100) : "";

  auto outcome = connectors.finish(provider, code, state, error);
  // Nothing here can complete a connection: only a genuine state may even reach the exchange.
  ZARNU_FUZZ_CHECK(!outcome.connected && !outcome.message.empty());
  ZARNU_FUZZ_CHECK(outcome.status == 400 || outcome.status == 404 || outcome.status == 502);
  if (outcome.status == 502) ZARNU_FUZZ_CHECK(state_kind == 1 || state_kind == 3);
  if (state_kind == 3) {
    // The replay: the same state, already used once, must never reach the exchange again.
    auto again = connectors.finish(provider, code, state, error);
    ZARNU_FUZZ_CHECK(!again.connected && again.status != 502);
  }

  // Half the time 200, otherwise any status from 100 to 599, with one of four content types. Both
  // readers then meet success and refusal answers.
  const int status = input.ConsumeBool() ? 200 : input.ConsumeIntegralInRange(100, 599);
  const char* types[] = {"application/json", "application/x-www-form-urlencoded", "text/plain", "text/html"};
  const std::string content_type = types[input.ConsumeIntegralInRange(0, 3)];
  const std::string body = input.ConsumeRandomLengthString(4096);
  auto tokens = read_token_answer(status, body, content_type, Clock::to_time_t(Clock::now()));
  if (tokens)
    ZARNU_FUZZ_CHECK(status == 200 && !tokens.value->access_token.empty());
  else
    ZARNU_FUZZ_CHECK(!tokens.failure.message.empty());
  if (tokens) {
    // A token set the reader accepted must survive the JSON round trip used for storing it, access
    // token intact.
    auto stored = TokenSet::from_json(tokens.value->to_json());
    ZARNU_FUZZ_CHECK(stored && stored->access_token == tokens.value->access_token);
  }
  auto identity = read_identity_answer(status, body);
  if (identity) ZARNU_FUZZ_CHECK(status == 200);
  return 0;
}
