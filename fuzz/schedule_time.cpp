// The schedules' times: cron expressions and the next minute they fire, and ISO 8601 firing
// times. A fire time found is a matching minute after the start with none before it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "check.h"
#include "common/clock.h"
#include "schedules/cron.h"

namespace {

using namespace zarnu::server;

bool matches_at(const CronExpr& cron, std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return cron.matches(tm);
}

void check_next(const CronExpr& cron, std::time_t after) {
  auto next = cron.next_after(after);
  const std::time_t first = after - (after % 60 + 60) % 60 + 60;
  // A day of minutes is checked one by one.
  const std::time_t checked_until = first + 24 * 3600;
  if (next) {
    ZARNU_FUZZ_CHECK(*next > after && *next % 60 == 0 && matches_at(cron, *next));
    ZARNU_FUZZ_CHECK(*next <= after + 5LL * 366 * 24 * 3600 + 60);
  }
  for (std::time_t t = first; t < checked_until && (!next || t < *next); t += 60)
    ZARNU_FUZZ_CHECK(!matches_at(cron, t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Times the server can meet: its clock, moved by up to ten years either way.
  const std::time_t after = input.ConsumeIntegralInRange<std::int64_t>(0, 4102444800LL);
  const std::string text = input.ConsumeRemainingBytesAsString();

  std::string error;
  if (auto cron = CronExpr::parse(text, &error)) {
    check_next(*cron, after);
  } else {
    ZARNU_FUZZ_CHECK(!error.empty());
  }

  if (auto at = parse_iso(text)) {
    std::string written = iso_time(*at);
    auto again = parse_iso(written);
    ZARNU_FUZZ_CHECK(again);
    const auto since_epoch = std::chrono::duration_cast<std::chrono::seconds>(at->time_since_epoch()).count();
    if (since_epoch >= 0 && since_epoch < 253402300800LL) ZARNU_FUZZ_CHECK(*again == *at);
  }
  return 0;
}
