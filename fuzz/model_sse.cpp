// The model client's reader of chat-completion event streams. The same bytes must give the same
// events however the network cuts them: fed whole, and fed in pieces cut where the input says
// (inside a CR LF, a multi-byte character, a field name). Every event holds whole lines: its
// type and data carry no CR, and the type no LF. Each event's data then goes through the chunk
// decoder, which must take anything without crashing.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "model/openai_wire.h"
#include "model/sse_reader.h"

namespace {

using namespace zarnu::server;

struct Outcome {
  std::vector<SseEvent> events;
  bool ok = true;
};

Outcome read_in_pieces(std::string_view stream, const std::vector<std::size_t>& cuts, std::size_t max_line) {
  SseReader reader(max_line);
  Outcome out;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    if (cut <= at || cut >= stream.size()) continue;
    out.ok = reader.feed(stream.substr(at, cut - at), out.events) && out.ok;
    at = cut;
  }
  out.ok = reader.feed(stream.substr(at), out.events) && out.ok;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // A small line limit now and then, so the reader's refusal of an endless line is reached too.
  const std::size_t max_line = in.ConsumeBool() ? 64 : (4u << 20);
  std::vector<std::size_t> cuts;
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 16); n > 0; --n)
    cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(0, 1u << 16));
  std::sort(cuts.begin(), cuts.end());
  const std::string stream = in.ConsumeRemainingBytesAsString();

  Outcome whole = read_in_pieces(stream, {}, max_line);
  Outcome pieces = read_in_pieces(stream, cuts, max_line);
  ZARNU_FUZZ_CHECK(whole.ok == pieces.ok);
  ZARNU_FUZZ_CHECK(whole.events.size() == pieces.events.size());
  for (std::size_t i = 0; i < whole.events.size(); ++i) {
    const SseEvent& a = whole.events[i];
    const SseEvent& b = pieces.events[i];
    ZARNU_FUZZ_CHECK(a.type == b.type && a.data == b.data);
    ZARNU_FUZZ_CHECK(!a.type.empty() && a.type.find_first_of("\r\n") == std::string::npos);
    ZARNU_FUZZ_CHECK(a.data.find('\r') == std::string::npos);
    if (auto piece = parse_stream_data(a.data)) (void)piece;
  }
  return 0;
}
