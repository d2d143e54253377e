/*
 * Tests mime_type_for and file_name_of against tables, checking each row separately and printing
 * the input when a row fails. The extension rows cover case-insensitive matching, names with
 * several dots, and names with no usable extension, which give application/octet-stream. The path
 * rows cover trailing slashes, "." and ".." components and the empty path, which give "file".
 */
#include "mime_types.h"

#include <gtest/gtest.h>

#include "dropped_file.h"

namespace zarnu::commands {
namespace {

struct MimeCase {
  const char* file_name;
  const char* type;
};

TEST(MimeTypeFor, UsesTheExtensionWithoutRegardToCase) {
  // Only the last extension counts ("backup.tar.gz" gives gzip). ".bashrc" has no extension, but
  // "..png" still yields image/png.
  for (auto [file_name, type] :
       {MimeCase{"Photo.PNG", "image/png"}, MimeCase{"a.jpg", "image/jpeg"}, MimeCase{"a.JPEG", "image/jpeg"},
        MimeCase{"a.gif", "image/gif"}, MimeCase{"a.webp", "image/webp"}, MimeCase{"a.heic", "image/heic"},
        MimeCase{"a.svg", "image/svg+xml"}, MimeCase{"a.pdf", "application/pdf"}, MimeCase{"a.txt", "text/plain"},
        MimeCase{"server.log", "text/plain"}, MimeCase{"main.py", "text/plain"}, MimeCase{"README.md", "text/markdown"},
        MimeCase{"a.csv", "text/csv"}, MimeCase{"a.json", "application/json"},
        MimeCase{"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        MimeCase{"a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        MimeCase{"a.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        MimeCase{"a.zip", "application/zip"}, MimeCase{"a.mp3", "audio/mpeg"}, MimeCase{"a.mp4", "video/mp4"},
        MimeCase{"report.ts", "video/vnd.dlna.mpeg-tts"},
        // Registered rows outside the binding ones.
        MimeCase{"index.html", "text/html"}, MimeCase{"backup.tar.gz", "application/gzip"},
        // No extension, an unknown one, a leading dot only, a trailing dot.
        MimeCase{"notes", "application/octet-stream"}, MimeCase{"archive.xyz", "application/octet-stream"},
        MimeCase{".bashrc", "application/octet-stream"}, MimeCase{"draft.", "application/octet-stream"},
        MimeCase{"..png", "image/png"}}) {
    // The file name is printed so a failing row can be identified.
    EXPECT_EQ(mime_type_for(file_name), type) << file_name;
  }
}

struct NameCase {
  const char* path;
  const char* name;
};

TEST(FileNameOf, IsTheLastComponentOrFile) {
  // "/home/u/.." gives "file", not "u", and a doubled slash does not create an empty component.
  for (auto [path, name] : {NameCase{"/home/u/Photo.PNG", "Photo.PNG"}, NameCase{"notes", "notes"},
                            NameCase{"/home/u/dir/", "dir"}, NameCase{"/home/u/dir/.", "dir"}, NameCase{"/", "file"},
                            NameCase{"/home/u/..", "file"}, NameCase{"", "file"}, NameCase{"/a//b.txt", "b.txt"}}) {
    EXPECT_EQ(file_name_of(path), name) << path;
  }
}

}  // namespace
}  // namespace zarnu::commands
