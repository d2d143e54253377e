#pragma once

#include <bitset>
#include <ctime>
#include <optional>
#include <string>

namespace zarnu::server {

// A five-field cron expression (minute hour day-of-month month day-of-week), evaluated in
// UTC. Fields take *, numbers, ranges a-b, steps */n and a-b/n, lists, month and weekday
// names, and 7 for Sunday. As in classic cron, when both day fields are restricted a day
// matches if either matches.
class CronExpr {
 public:
  // Nothing when the text is not a valid expression; `error` then says why.
  static std::optional<CronExpr> parse(const std::string& text, std::string* error = nullptr);
  // The first matching minute strictly after `after`; nothing when none within five years.
  std::optional<std::time_t> next_after(std::time_t after) const;
  bool matches(const std::tm& utc) const;

 private:
  std::bitset<60> minutes_;
  std::bitset<24> hours_;
  std::bitset<32> days_;
  std::bitset<13> months_;
  std::bitset<8> weekdays_;
  bool day_any_ = true;
  bool weekday_any_ = true;
};

}  // namespace zarnu::server
