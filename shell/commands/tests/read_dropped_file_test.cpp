/*
 * Tests read_dropped_file with the default limit, with small and huge limits, and with each
 * failure prefix (open, read, utf8). It also tests utf8_problem directly on valid and invalid
 * sequences, checking the reported index and byte count.
 */
#include "read_dropped_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "temp_dir.h"

namespace zarnu::commands {
namespace {

using testing::TempDir;

TEST(ReadDroppedFile, DefaultLimitReturnsTheFirst65536Bytes) {
  TempDir dir;
  std::string content;
  // The content cycles through 'a'–'z' up to 100000 bytes, more than the default limit, so the cut
  // at 65536 is visible.
  for (int i = 0; content.size() < 100000; ++i) content += char('a' + i % 26);
  auto path = dir.write("big.txt", content);
  auto text = read_dropped_file(path, kDefaultReadLimit);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), content.substr(0, 65536));
}

TEST(ReadDroppedFile, LimitsAndShortFiles) {
  TempDir dir;
  auto path = dir.write("short.txt", "héllo");
  struct Case {
    std::uint64_t limit;
    const char* expected;
  };
  // "héllo" is 6 bytes, because é takes two. Limit 3 keeps "h" and all of é, and a limit of
  // UINT64_MAX is capped to the largest read, which is still longer than the file.
  for (auto [limit, expected] : {Case{0, ""}, Case{1, "h"}, Case{3, "hé"}, Case{100, "héllo"},
                                 Case{std::numeric_limits<std::uint64_t>::max(), "héllo"}}) {
    auto text = read_dropped_file(path, limit);
    ASSERT_TRUE(text) << limit << ": " << text.error();
    EXPECT_EQ(text.value(), expected) << limit;
  }
}

TEST(ReadDroppedFile, Failures) {
  TempDir dir;
  auto cut = dir.write("cut.txt", "ab\xe4\xbd\xa0");  // "ab你"
  auto bad = dir.write("bad.bin", "ok\xff rest");
  struct Case {
    std::string path;
    std::uint64_t limit;
    const char* error;
  };
  for (const auto& c : {
           // A limit of 4 keeps "ab" and two of the three bytes that follow, so the sequence
           // starting at index 2 is incomplete.
           Case{cut, 4, "utf8: incomplete utf-8 byte sequence from index 2"},
           Case{bad, 100, "utf8: invalid utf-8 sequence of 1 bytes from index 2"},
           Case{(dir.path() / "missing.txt").string(), 100, "open: No such file or directory"},
           Case{dir.path().string(), 100, "read: Is a directory"},
           Case{std::string("a\0b", 3), 100, "open: file name contained an unexpected NUL byte"},
       }) {
    auto text = read_dropped_file(c.path, c.limit);
    ASSERT_FALSE(text) << c.path;
    EXPECT_EQ(text.error(), c.error);
  }
}

TEST(Utf8Problem, DescribesTheFirstInvalidSequence) {
  struct Case {
    std::string bytes;
    const char* problem;
  };
  for (const auto& c : {
           Case{"plain ascii", ""},
           Case{"\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80", ""},
           Case{"a\xc3", "incomplete utf-8 byte sequence from index 1"},
           Case{"a\xf0\x9f\x98", "incomplete utf-8 byte sequence from index 1"},
           Case{"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
           Case{"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},
           Case{"\xe4\xbdx", "invalid utf-8 sequence of 2 bytes from index 0"},
           Case{"xy\xf0\x9f\x98z", "invalid utf-8 sequence of 3 bytes from index 2"},
           Case{"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
           Case{"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
       }) {
    EXPECT_EQ(utf8_problem(c.bytes), c.problem) << c.bytes;
  }
}

}  // namespace
}  // namespace zarnu::commands
