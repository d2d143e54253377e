/*
 * Checks the embedded asset table built from the fixture directory. Every regular file on disk
 * must be found under its '/'-rooted path and decompress to the same bytes, and the table must
 * hold no extra entries and be sorted by path. Lookup must match only exact paths, also on an
 * empty table. Shrunken or grown sizes must give an error instead of wrong bytes. Content types
 * must follow the last path component's extension, with a UTF-8 charset on text kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "asset_table.h"

namespace zarnu::assets {
// The fixture table that every test here reads.
FileTable fixture_files();
}

namespace zarnu::assets {
namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFiles, HoldEveryFileOfTheBuildByItsRequestPath) {
  const std::filesystem::path root = ZARNU_FIXTURE_DIR;
  std::size_t on_disk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++on_disk;
    // A file at <root>/nested/deep/notes.txt becomes "/nested/deep/notes.txt", the form that
    // lookups use.
    std::string path = "/" + std::filesystem::relative(entry.path(), root).generic_string();
    const EmbeddedFile* file = find_file(fixture_files(), path);
    ASSERT_NE(file, nullptr) << path;
    auto bytes = decompress(*file);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(bytes.value(), read(entry.path())) << path;
  }
  // Equal counts, with every disk file found, mean the table has no entries beyond the directory's
  // files.
  EXPECT_EQ(fixture_files().size(), on_disk);
  EXPECT_TRUE(std::is_sorted(fixture_files().begin(), fixture_files().end(),
                             [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; }));
}

TEST(EmbeddedFiles, LookupIsByExactPath) {
  EXPECT_NE(find_file(fixture_files(), "/index.html"), nullptr);
  EXPECT_NE(find_file(fixture_files(), "/nested/deep/notes.txt"), nullptr);
  // Near misses must all fail: a missing leading slash, a directory, a changed case, a trailing
  // slash and an unnormalised "..".
  for (const char* path : {"index.html", "/index.htm", "/", "", "/assets", "/assets/", "/INDEX.HTML", "/index.html/",
                           "/assets/../index.html", "/zzz"})
    EXPECT_EQ(find_file(fixture_files(), path), nullptr) << path;
  EXPECT_EQ(find_file(FileTable{}, "/index.html"), nullptr);
}

TEST(EmbeddedFiles, DamagedDataIsAnErrorNotGarbage) {
  EmbeddedFile file = *find_file(fixture_files(), "/index.html");
  // Halving compressed_size cuts the input short, and decompress must report this with the file's
  // path.
  file.compressed_size /= 2;
  auto bytes = decompress(file);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "embedded file /index.html is damaged");
  EmbeddedFile wrong_size = *find_file(fixture_files(), "/index.html");
  // A size one byte larger than the real content must fail as well.
  wrong_size.size += 1;
  EXPECT_FALSE(decompress(wrong_size));
}

TEST(ContentType, TextKindsCarryTheirCharset) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-DIBDB3RF.js", "text/javascript; charset=utf-8"},
      {"/assets/index.CSS", "text/css; charset=utf-8"},
      {"/assets/x.js.map", "application/json; charset=utf-8"},
      {"/logo.svg", "image/svg+xml; charset=utf-8"},
      {"/icon.png", "image/png"},
      {"/font.woff2", "font/woff2"},
      {"/README", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/archive.bin", "application/octet-stream"},
  };
  // Only the last component counts: "/dir.js/file" has no extension, and ".CSS" shows that
  // matching ignores case.
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace zarnu::assets
