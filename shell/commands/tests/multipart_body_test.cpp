/*
 * Tests MultipartBody, which streams a multipart/form-data body made of the file part followed by
 * text fields, together with quote_file_name and make_boundary. render pulls the body through read
 * until read returns 0 or fails, so a test sees both the bytes and any failure text. The cases
 * check the exact layout, that length() agrees with the bytes sent, that rewind allows a retry,
 * that file names are escaped, and what happens when the file changes size after it was opened.
 */
#include "multipart_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "temp_dir.h"

namespace zarnu::commands {
namespace {

using testing::TempDir;

// Drains a body in small, odd-sized reads so the seams between header, file and tail are crossed.
std::string render(MultipartBody& body, std::size_t step = 7) {
  // On a read failure, render returns everything as "failed: " plus the error, which tests match
  // as a prefix.
  std::string out;
  std::string buffer(step, '\0');
  for (;;) {
    auto got = body.read(buffer.data(), buffer.size());
    if (!got) return "failed: " + got.error();
    if (got.value() == 0) return out;
    out.append(buffer.data(), got.value());
  }
}

TEST(MultipartBody, IsByteExactInPartOrder) {
  TempDir dir;
  auto path = dir.write("a.txt", "hello\r\nworld");
  auto file = DroppedFile::open(path);
  ASSERT_TRUE(file) << file.error();
  // The file part comes first and the fields follow in the order given. An empty sessionId is
  // still sent, as a part with an empty value.
  MultipartBody body("BOUNDARY", "a.txt", "text/plain", file.value(),
                     {{"projectId", "p 1"}, {"role", "INPUT"}, {"sessionId", ""}});
  const std::string expected =
      "--BOUNDARY\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "hello\r\nworld\r\n"
      "--BOUNDARY\r\n"
      "Content-Disposition: form-data; name=\"projectId\"\r\n"
      "\r\n"
      "p 1\r\n"
      "--BOUNDARY\r\n"
      "Content-Disposition: form-data; name=\"role\"\r\n"
      "\r\n"
      "INPUT\r\n"
      "--BOUNDARY\r\n"
      "Content-Disposition: form-data; name=\"sessionId\"\r\n"
      "\r\n"
      "\r\n"
      "--BOUNDARY--\r\n";
  // length() must be known before sending and must match the bytes that reads produce.
  EXPECT_EQ(body.length(), expected.size());
  EXPECT_EQ(render(body), expected);
  EXPECT_EQ(body.content_type(), "multipart/form-data; boundary=BOUNDARY");

  // A second send (a retry on a fresh connection) gives the same bytes.
  ASSERT_TRUE(body.rewind());
  // Reading in 4096-byte steps shows the rewound output does not depend on the read size.
  EXPECT_EQ(render(body, 4096), expected);
}

TEST(MultipartBody, FileNameStaysOnOneHeaderLine) {
  TempDir dir;
  auto path = dir.write("x", "");
  auto file = DroppedFile::open(path);
  ASSERT_TRUE(file);
  // The name holds a quote, a backslash and CR LF followed by a header, which must stay inside the
  // quoted filename value.
  MultipartBody body("B", "a\"b\\c\r\nContent-Type: text/html.txt", "text/plain", file.value(), {});
  const std::string rendered = render(body);
  EXPECT_NE(rendered.find("filename=\"a\\\"b\\\\c\\r\\nContent-Type: text/html.txt\"\r\n"), std::string::npos)
      << rendered;
  // No raw line break may come before the injected header text.
  EXPECT_EQ(rendered.find("\nContent-Type: text/html"), std::string::npos);
}

TEST(QuoteFileName, EscapesBackslashQuoteAndLineBreaks) {
  EXPECT_EQ(quote_file_name("plain name.pdf"), "plain name.pdf");
  EXPECT_EQ(quote_file_name("say \"hi\".txt"), "say \\\"hi\\\".txt");
  EXPECT_EQ(quote_file_name("C:\\x"), "C:\\\\x");
  EXPECT_EQ(quote_file_name("a\rb\nc"), "a\\rb\\nc");
  EXPECT_EQ(quote_file_name("报告.pdf"), "报告.pdf");
}

TEST(MakeBoundary, IsRandomAndHeaderSafe) {
  const std::string first = make_boundary();
  // The boundary is four groups of 16 lower-case hex digits joined by hyphens, and a second call
  // gives a different one.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{16}(-[0-9a-f]{16}){3}"))) << first;
  EXPECT_NE(first, make_boundary());
}

TEST(MultipartBody, FailsWhenTheFileShrinksWhileBeingSent) {
  TempDir dir;
  auto path = dir.write("big.bin", std::string(10000, 'x'));
  auto file = DroppedFile::open(path);
  ASSERT_TRUE(file);
  // The file is cut to 100 bytes after opening, so the body still plans 10000 bytes of file and
  // the reads run out part way.
  std::filesystem::resize_file(path, 100);
  MultipartBody body("B", "big.bin", "application/octet-stream", file.value(), {});
  auto rendered = render(body, 512);
  // rfind(text, 0) == 0 checks a prefix. file_failure keeps the reason after read fails.
  EXPECT_EQ(rendered.rfind("failed: the file shrank while it was being sent", 0), 0u) << rendered;
  EXPECT_EQ(body.file_failure().rfind("the file shrank", 0), 0u);
}

TEST(MultipartBody, SendsOnlyTheSizeSeenAtOpenWhenTheFileGrows) {
  TempDir dir;
  auto path = dir.write("log.txt", "abc");
  auto file = DroppedFile::open(path);
  ASSERT_TRUE(file);
  {
    // Bytes appended after opening are not sent: only "abc" appears, and the body still matches
    // length().
    std::ofstream more(path, std::ios::app);
    more << "def";
  }
  MultipartBody body("B", "log.txt", "text/plain", file.value(), {});
  auto rendered = render(body);
  EXPECT_EQ(rendered.size(), body.length());
  EXPECT_NE(rendered.find("\r\n\r\nabc\r\n--B--"), std::string::npos) << rendered;
}

}  // namespace
}  // namespace zarnu::commands
