/*
 * Checks the cron expression parser and its search for the next firing minute, along with the ISO
 * time parser and formatter the checks depend on. A parameterized table sends each row's
 * expression through CronExpr::parse, searches from the row's start instant with next_after, and
 * compares the iso_time text of the result. Separate tests check four more things. Malformed
 * expressions must fail with a non-empty message that names the field and its allowed range. A
 * date that never occurs must give no next time. ISO text the clock cannot hold must be refused,
 * while milliseconds and UTC offsets survive a round trip.
 */
#include "schedules/cron.h"

#include <gtest/gtest.h>

#include "common/clock.h"

namespace zarnu::server {
namespace {

// One table row: a five-field expression, the ISO instant to search from, and the exact text
// expected for the next firing, including the .000Z ending that iso_time writes.
struct CronCase {
  const char* expr;
  const char* after;
  const char* next;
};

// Converts ISO text to seconds since the epoch by dereferencing parse_iso's result without a
// check, so every start instant in the table must parse.
std::time_t at(const char* iso) { return Clock::to_time_t(*parse_iso(iso)); }

class CronNext : public ::testing::TestWithParam<CronCase> {};

TEST_P(CronNext, FindsTheNextFiringMinute) {
  const auto& c = GetParam();
  auto cron = CronExpr::parse(c.expr);
  ASSERT_TRUE(cron) << c.expr;
  // The search is strictly after the start: the second row starts exactly on a firing minute and
  // still expects the minute after it.
  auto next = cron->next_after(at(c.after));
  ASSERT_TRUE(next) << c.expr;
  EXPECT_EQ(iso_time(Clock::from_time_t(*next)), c.next) << c.expr << " after " << c.after;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CronNext,
    ::testing::Values(CronCase{"* * * * *", "2026-03-01T10:15:30Z", "2026-03-01T10:16:00.000Z"},
                      CronCase{"* * * * *", "2026-03-01T10:15:00Z", "2026-03-01T10:16:00.000Z"},  // strictly after
                      CronCase{"0 9 * * *", "2026-03-01T08:59:59Z", "2026-03-01T09:00:00.000Z"},
                      CronCase{"0 9 * * *", "2026-03-01T09:00:00Z", "2026-03-02T09:00:00.000Z"},
                      CronCase{"0 9 * * 1-5", "2026-12-18T10:00:00Z", "2026-12-21T09:00:00.000Z"},  // Friday → Monday
                      CronCase{"0 9 * * 1", "2026-12-16T10:00:00Z", "2026-12-21T09:00:00.000Z"},
                      CronCase{"*/15 * * * *", "2026-01-01T00:07:00Z", "2026-01-01T00:15:00.000Z"},
                      CronCase{"5,35 */6 * * *", "2026-01-01T06:36:00Z", "2026-01-01T12:05:00.000Z"},
                      CronCase{"0 0 1 * *", "2026-01-31T12:00:00Z", "2026-02-01T00:00:00.000Z"},
                      CronCase{"0 0 31 * *", "2026-02-01T00:00:00Z", "2026-03-31T00:00:00.000Z"},  // skips short months
                      CronCase{"0 0 29 2 *", "2026-03-01T00:00:00Z", "2028-02-29T00:00:00.000Z"},  // leap day
                      CronCase{"30 23 31 12 *", "2026-12-31T23:30:00Z", "2027-12-31T23:30:00.000Z"},
                      CronCase{"0 12 * jan,jul sun", "2026-01-05T00:00:00Z", "2026-01-11T12:00:00.000Z"},
                      CronCase{"0 0 * * 7", "2026-12-16T00:00:00Z", "2026-12-20T00:00:00.000Z"},   // 7 is Sunday
                      CronCase{"0 0 13 * 5", "2026-12-14T00:00:00Z", "2026-12-18T00:00:00.000Z"},  // day OR weekday
                      CronCase{"0 0 */10 * *", "2026-01-02T00:00:00Z", "2026-01-11T00:00:00.000Z"},
                      CronCase{"10-20/5 8 * * *", "2026-01-01T08:16:00Z", "2026-01-01T08:20:00.000Z"}));

// Each string breaks one rule: it is empty, has four or six fields, holds a value outside its
// field's range, uses a zero step, a reversed range, a letter or negative token, or has an empty
// list item. Parse must return nothing and also fill the error text.
TEST(CronParse, RejectsMalformedExpressions) {
  for (const char* bad :
       {"", "* * * *", "* * * * * *", "60 * * * *", "* 24 * * *", "* * 0 * *", "* * 32 * *", "* * * 13 *", "* * * * 8",
        "*/0 * * * *", "5-1 * * * *", "a * * * *", "1,,2 * * * *", "-1 * * * *"}) {
    std::string error;
    EXPECT_FALSE(CronExpr::parse(bad, &error)) << '"' << bad << '"';
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(CronParse, ErrorsNameTheFieldAndWhatItTakes) {
  struct Case {
    const char* expr;
    const char* says;
  };
  // Messages are matched by substring, so only the quoted phrases are fixed and the parser may add
  // text around them.
  for (const Case& c :
       {Case{"61 * * * *", "invalid minute field \"61\": use 0-59"},
        Case{"* 24 * * *", "invalid hour field \"24\": use 0-23"},
        Case{"* * 0 * *", "invalid day-of-month field \"0\": use 1-31"},
        Case{"* * * foo *", "invalid month field \"foo\": use 1-12 or jan-dec"},
        Case{"* * * * 1-9", "invalid weekday field \"1-9\": use 0-7 or sun-sat"}, Case{"* * *", "five fields"}}) {
    std::string error;
    EXPECT_FALSE(CronExpr::parse(c.expr, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << c.expr << ": " << error;
  }
}

TEST(CronParse, ImpossibleDateHasNoNextTime) {
  // February never has a 30th, so the expression parses but next_after must come back empty.
  auto cron = CronExpr::parse("0 0 30 2 *");
  ASSERT_TRUE(cron);
  EXPECT_FALSE(cron->next_after(at("2026-01-01T00:00:00Z")));
}

TEST(IsoTimes, RefuseWhatTheClockCannotHoldAndKeepTheirMilliseconds) {
  // Years the clock cannot hold once overflowed its ticks; "nan" seconds and negative fields
  // passed the range checks.
  for (const char* text : {"20-02-30T23:59Z", "1600-01-01T00:00Z", "2300-01-01T00:00Z", "2024-01-01T00:00:nanZ",
                           "2024-01-01T-1:00Z", "2024-01-01T00:-5Z", "2024-13-01T00:00Z"})
    EXPECT_FALSE(parse_iso(text)) << text;
  // Each text is already in iso_time's canonical form, so parsing and then printing must give back
  // the same string, millisecond included.
  for (const char* text : {"2024-02-29T23:59:59.999Z", "2030-01-02T03:04:01.234Z", "1970-01-01T00:00:00.001Z"}) {
    auto parsed = parse_iso(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(iso_time(*parsed), text);
  }
  // The +05:30 offset is subtracted to reach UTC, so 05:30 local becomes 00:00Z.
  EXPECT_EQ(iso_time(*parse_iso("2030-01-01T05:30:00+05:30")), "2030-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace zarnu::server
