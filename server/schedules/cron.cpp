/*
 * Parses a five-field cron expression into one bitset per field, then answers whether a time
 * matches and which minute comes next. parse fills the bitsets through parse_field, which reads
 * lists, ranges, steps and month or weekday names, so matches and next_after only test bits.
 * next_after works in UTC through gmtime_r and timegm. It skips whole months, days or hours that
 * cannot match rather than trying every minute.
 */
#include "schedules/cron.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace zarnu::server {
namespace {

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Names are tried first, ignoring case, and map to names_base plus their position, so jan is 1 and
// sun is 0. Numbers are limited to three digits so stoi cannot overflow.
std::optional<int> parse_value(std::string s, int names_base, const char* const* names, int name_count) {
  if (s.empty()) return std::nullopt;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  if (names) {
    for (int i = 0; i < name_count; ++i) {
      if (s == names[i]) return names_base + i;
    }
  }
  if (s.size() > 3 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return std::stoi(s);
}

// Sets the bits of one field; false on any malformed part or value out of [lo, hi].
template <std::size_t N>
bool parse_field(const std::string& field, int lo, int hi, std::bitset<N>& bits, bool& any, int names_base = 0,
                 const char* const* names = nullptr, int name_count = 0) {
  // Classic cron treats a field that starts with "*" as unrestricted for the day rule.
  any = !field.empty() && (field[0] == '*' || field[0] == '?');
  std::stringstream parts(field);
  std::string part;
  bool seen = false;
  while (std::getline(parts, part, ',')) {
    seen = true;
    int step = 1;
    auto slash = part.find('/');
    std::string range = part;
    if (slash != std::string::npos) {
      auto s = parse_value(part.substr(slash + 1), 0, nullptr, 0);
      if (!s || *s <= 0) return false;
      step = *s;
      range = part.substr(0, slash);
    }
    int a = lo, b = hi;
    if (range == "*" || range == "?") {
    } else {
      auto dash = range.find('-');
      auto first = parse_value(range.substr(0, dash), names_base, names, name_count);
      if (!first) return false;
      a = *first;
      if (dash != std::string::npos) {
        auto second = parse_value(range.substr(dash + 1), names_base, names, name_count);
        if (!second) return false;
        b = *second;
      } else {
        // A single value with a step runs to the top of the field: minutes "5/15" set 5, 20, 35
        // and 50.
        b = slash != std::string::npos ? hi : a;
      }
    }
    // Reversed ranges such as 10-5 are refused, not wrapped around.
    if (a < lo || b > hi || a > b) return false;
    for (int v = a; v <= b; v += step) bits.set(static_cast<std::size_t>(v));
  }
  // A field from which no part was read fails here.
  return seen;
}

}  // namespace

std::optional<CronExpr> CronExpr::parse(const std::string& text, std::string* error) {
  std::stringstream in(text);
  std::vector<std::string> fields;
  std::string f;
  while (in >> f) fields.push_back(f);
  auto fail = [&](const std::string& why) -> std::optional<CronExpr> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Any run of whitespace separates fields.
  if (fields.size() != 5) return fail("a cron expression has five fields: minute hour day month weekday");
  CronExpr c;
  bool unused = false;
  // Names the field and what it takes, so the person who typed it sees what to change.
  auto bad = [&](const char* name, const std::string& field, const char* takes) {
    return fail("invalid " + std::string(name) + " field \"" + field + "\": use " + takes);
  };
  if (!parse_field(fields[0], 0, 59, c.minutes_, unused))
    return bad("minute", fields[0], "0-59, *, ranges, lists or */n");
  if (!parse_field(fields[1], 0, 23, c.hours_, unused)) return bad("hour", fields[1], "0-23, *, ranges, lists or */n");
  if (!parse_field(fields[2], 1, 31, c.days_, c.day_any_))
    return bad("day-of-month", fields[2], "1-31, *, ranges, lists or */n");
  if (!parse_field(fields[3], 1, 12, c.months_, unused, 1, kMonths, 12))
    return bad("month", fields[3], "1-12 or jan-dec, *, ranges, lists or */n");
  if (!parse_field(fields[4], 0, 7, c.weekdays_, c.weekday_any_, 0, kDays, 7))
    return bad("weekday", fields[4], "0-7 or sun-sat (0 and 7 are Sunday), *, ranges, lists or */n");
  // Weekday 7 is copied to bit 0 because tm_wday numbers Sunday as 0.
  if (c.weekdays_.test(7)) c.weekdays_.set(0);
  return c;
}

bool CronExpr::matches(const std::tm& t) const {
  if (!minutes_.test(static_cast<std::size_t>(t.tm_min)) || !hours_.test(static_cast<std::size_t>(t.tm_hour)) ||
      !months_.test(static_cast<std::size_t>(t.tm_mon + 1))) {
    return false;
  }
  bool dom = days_.test(static_cast<std::size_t>(t.tm_mday));
  bool dow = weekdays_.test(static_cast<std::size_t>(t.tm_wday));
  return day_any_ || weekday_any_ ? dom && dow : dom || dow;
}

std::optional<std::time_t> CronExpr::next_after(std::time_t after) const {
  // Rounds down to the minute, using a non-negative remainder, then steps one minute on, so the
  // result is always later than `after`. Both 125 and 120 give 180, and -5 gives 0.
  std::time_t t = after - (after % 60 + 60) % 60 + 60;  // next whole minute
  // Caps the search at about five years. An expression that can never match, such as "0 0 31 2 *",
  // ends with nothing instead of looping.
  const std::time_t limit = after + 5LL * 366 * 24 * 3600;
  while (t <= limit) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    if (!months_.test(static_cast<std::size_t>(tm.tm_mon + 1))) {
      // jump to the first minute of the next month
      tm.tm_mday = 1;
      tm.tm_hour = 0;
      tm.tm_min = 0;
      tm.tm_sec = 0;
      // timegm normalizes a month of 12 into January of the next year.
      tm.tm_mon += 1;
      t = timegm(&tm);
      continue;
    }
    bool dom = days_.test(static_cast<std::size_t>(tm.tm_mday));
    bool dow = weekdays_.test(static_cast<std::size_t>(tm.tm_wday));
    // As in classic cron: both day fields must match when either starts with "*", else either may.
    bool day_ok = day_any_ || weekday_any_ ? dom && dow : dom || dow;
    if (!day_ok) {
      // Jumps to the next midnight: at 13:45, adding 11 hours less 45 minutes reaches 00:00 the
      // next day.
      t += (24 - tm.tm_hour) * 3600 - tm.tm_min * 60;
      continue;
    }
    if (!hours_.test(static_cast<std::size_t>(tm.tm_hour))) {
      // Jumps to the top of the next hour: at 13:45, adding 15 minutes gives 14:00.
      t += 3600 - tm.tm_min * 60;
      continue;
    }
    if (!minutes_.test(static_cast<std::size_t>(tm.tm_min))) {
      t += 60;
      continue;
    }
    return t;
  }
  return std::nullopt;
}

}  // namespace zarnu::server
