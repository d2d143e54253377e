#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace zarnu::server {

// The wall clock of the server. A fixed offset can move it (`--clock-offset`), so that
// tests and demonstrations can reach a schedule's firing time without waiting for it.
struct Clock {
  using base = std::chrono::system_clock;
  using rep = base::rep;
  using period = base::period;
  using duration = base::duration;
  using time_point = base::time_point;
  static constexpr bool is_steady = false;

  static time_point now();
  static std::time_t to_time_t(time_point t) { return base::to_time_t(t); }
  static time_point from_time_t(std::time_t t) { return base::from_time_t(t); }
  static void set_offset(std::chrono::seconds offset);
};

// ISO 8601 in UTC with milliseconds and the suffix Z, the form every record carries.
std::string iso_time(Clock::time_point t);
std::string now_iso();
// Parses "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional Z or +00:00; other offsets are applied.
std::optional<Clock::time_point> parse_iso(const std::string& text);
// "YYYY-MM" of the time in UTC: the key of the monthly usage counter.
std::string month_key(Clock::time_point t);

}  // namespace zarnu::server
