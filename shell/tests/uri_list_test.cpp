/*
 * Tests reading text/uri-list data: lines are trimmed, blank and comment lines skipped, only file
 * addresses with an empty or localhost host are kept, and percent escapes are decoded, so an entry
 * with a broken escape or a NUL byte is dropped. The scheme is matched in any case, a single-slash
 * form is accepted, and query and fragment are removed.
 */
#include "uri_list.h"

#include <gtest/gtest.h>

namespace zarnu::platform {
namespace {

TEST(UriList, GivesTheAbsolutePathsOfLocalFiles) {
  using Paths = std::vector<std::string>;
  const std::pair<std::string, Paths> cases[] = {
      {"file:///tmp/a.txt\r\nfile:///home/u/b%20c.png\r\n", {"/tmp/a.txt", "/home/u/b c.png"}},
      {"file:///tmp/%E6%8B%96.txt", {"/tmp/拖.txt"}},
      {"# a comment\r\n\r\nfile://localhost/etc/hosts\n", {"/etc/hosts"}},
      {"FILE:///x\nfile:/y", {"/x", "/y"}},
      {"https://zarnu.example/a\nfile:///only", {"/only"}},
      {"file://otherhost/share/x", {}},
      {"file:///bad%2", {}},
      {"file:///bad%zz", {}},
      {"file:///nul%00byte", {}},
      {"file:///q.txt?x=1#frag", {"/q.txt"}},
      {"", {}},
      {"  file:///spaced  \r\n", {"/spaced"}},
  };
  for (const auto& [list, paths] : cases) EXPECT_EQ(file_paths_from_uri_list(list), paths) << list;
}

TEST(UriList, OneAddressAlone) {
  // A single file address is decoded the same way; any other scheme gives no path.
  EXPECT_EQ(local_path_of_file_uri("file:///home/u/Pictures/Screenshot%20from%202024.png"),
            "/home/u/Pictures/Screenshot from 2024.png");
  EXPECT_EQ(local_path_of_file_uri("https://example.com/a.png"), std::nullopt);
}

}  // namespace
}  // namespace zarnu::platform
