#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace zarnu::server {

using Clock = std::chrono::system_clock;

// ISO 8601 in UTC with milliseconds and the suffix Z, the form every record carries.
std::string iso_time(Clock::time_point t);
std::string now_iso();
// Parses "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional Z or +00:00; other offsets are applied.
std::optional<Clock::time_point> parse_iso(const std::string& text);
// "YYYY-MM" of the time in UTC: the key of the monthly usage counter.
std::string month_key(Clock::time_point t);

}  // namespace zarnu::server
