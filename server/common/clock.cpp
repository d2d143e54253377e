/*
 * Adds a process-wide offset to the system clock and converts times to and from the ISO text that
 * records use. The offset is atomic, so set_offset and now can run on different threads. iso_time
 * formats any time_point in UTC with milliseconds, parse_iso reads that form back with optional
 * seconds and a zone, and month_key takes the year and month from iso_time.
 */
#include "common/clock.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace zarnu::server {

namespace {
std::atomic<std::int64_t> offset_seconds{0};
}  // namespace

// Each call reads the current offset, so a change takes effect on the next call.
Clock::time_point Clock::now() { return base::now() + std::chrono::seconds(offset_seconds.load()); }

void Clock::set_offset(std::chrono::seconds offset) { offset_seconds.store(offset.count()); }

// Before the epoch the remainder is negative: -1500 ms gives secs -1 and millis -500. These are
// corrected to -2 and 500, that is 1969-12-31T23:59:58.500Z.
std::string iso_time(Clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  long millis = static_cast<long>(ms % 1000);
  if (millis < 0) {
    millis += 1000;
    secs -= 1;
  }
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

std::string now_iso() { return iso_time(Clock::now()); }

std::optional<Clock::time_point> parse_iso(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  int consumed = 0;
  // %n records how far the date, hours and minutes reach; fewer than five fields is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &consumed) < 5) return std::nullopt;
  std::size_t pos = static_cast<std::size_t>(consumed);
  // Seconds are optional and may carry a fraction: ":07.25" gives s = 7.25.
  if (pos < text.size() && text[pos] == ':') {
    int more = 0;
    if (std::sscanf(text.c_str() + pos, ":%lf%n", &s, &more) < 1) return std::nullopt;
    pos += static_cast<std::size_t>(more);
  }
  long offset_minutes = 0;
  if (pos < text.size()) {
    std::string rest = text.substr(pos);
    // "Z" means UTC. "+02:00" gives an offset of 120 minutes, which is subtracted, so 10:00+02:00
    // becomes 08:00Z. Any other tail, including an offset shorter than six characters, is refused.
    if (rest == "Z" || rest == "z") {
    } else if ((rest[0] == '+' || rest[0] == '-') && rest.size() >= 6) {
      int oh = 0, om = 0;
      if (std::sscanf(rest.c_str() + 1, "%2d:%2d", &oh, &om) < 2) return std::nullopt;
      offset_minutes = (rest[0] == '+' ? 1 : -1) * (oh * 60 + om);
    } else {
      return std::nullopt;
    }
  }
  // Years the clock can hold (its ticks span 1678 to 2262); "nan" seconds fail the range test too.
  if (y < 1900 || y > 2200 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      !(s >= 0 && s < 61))
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // timegm reads the fields as UTC. For "12:30:07.25+01:00" the result is 12:30 plus 7,250 ms
  // minus 3,600,000 ms.
  std::time_t base = timegm(&tm);
  auto ms = static_cast<long long>(base) * 1000 + std::llround(s * 1000) - offset_minutes * 60000LL;
  return Clock::time_point(std::chrono::milliseconds(ms));
}

// The first seven characters of the ISO text: the four-digit year, a hyphen and the month.
std::string month_key(Clock::time_point t) { return iso_time(t).substr(0, 7); }

}  // namespace zarnu::server
