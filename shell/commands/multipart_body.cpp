/*
 * Builds a multipart/form-data upload body around a DroppedFile. The constructor renders
 * everything except the file's bytes into head_ and tail_ once, so length() is known up front.
 * read() then walks head, file and tail in order, tracking one position_. rewind() restarts both
 * that position and the file.
 */
#include "multipart_body.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace zarnu::commands {

std::string quote_file_name(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\n':
        quoted += "\\n";
        break;
      default:
        quoted += c;
        break;
    }
  }
  return quoted;
}

std::string make_boundary() {
  std::random_device entropy;
  std::uniform_int_distribution<std::uint64_t> word;
  std::string boundary;
  // Four random 64-bit words, 16 hex digits each, are joined by "-" into 67 characters, within the
  // 70 that RFC 2046 allows for a boundary.
  for (int i = 0; i < 4; ++i) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(word(entropy)));
    if (i > 0) boundary += '-';
    boundary += text;
  }
  return boundary;
}

MultipartBody::MultipartBody(std::string boundary, std::string_view file_name, std::string_view mime, DroppedFile& file,
                             const std::vector<TextField>& fields)
    : boundary_(std::move(boundary)), file_(file) {
  head_ = "--" + boundary_ + "\r\n";
  head_ += "Content-Disposition: form-data; name=\"file\"; filename=\"" + quote_file_name(file_name) + "\"\r\n";
  head_ += "Content-Type: " + std::string(mime) + "\r\n\r\n";
  // The tail opens with the CRLF that ends the file's bytes before the next delimiter; the final
  // delimiter carries "--" to close the body.
  tail_ = "\r\n";
  for (const auto& field : fields) {
    tail_ += "--" + boundary_ + "\r\n";
    tail_ += "Content-Disposition: form-data; name=\"" + quote_file_name(field.name) + "\"\r\n\r\n";
    tail_ += field.value + "\r\n";
  }
  tail_ += "--" + boundary_ + "--\r\n";
}

std::uint64_t MultipartBody::length() const { return head_.size() + file_.size() + tail_.size(); }

std::uint64_t MultipartBody::file_bytes_within(std::uint64_t body_bytes) const {
  // With a 150-byte head and a 1000-byte file, 100 body bytes give 0, 400 give 250, and 2000 give
  // the whole 1000.
  if (body_bytes <= head_.size()) return 0;
  return std::min<std::uint64_t>(body_bytes - head_.size(), file_.size());
}

Result<std::size_t> MultipartBody::read(char* buffer, std::size_t capacity) {
  std::size_t written = 0;
  auto copy_text = [&](const std::string& text, std::uint64_t from) {
    std::size_t n = std::min<std::size_t>(text.size() - std::size_t(from), capacity - written);
    std::memcpy(buffer + written, text.data() + from, n);
    written += n;
    position_ += n;
  };
  // One call can span segments, running from the end of head_ through the file into tail_;
  // DroppedFile::read never goes past the file's size, so the file branch cannot spill into the
  // tail.
  while (written < capacity && position_ < length()) {
    const std::uint64_t file_start = head_.size();
    const std::uint64_t tail_start = file_start + file_.size();
    if (position_ < file_start) {
      copy_text(head_, position_);
    } else if (position_ < tail_start) {
      auto got = file_.read(buffer + written, capacity - written);
      if (!got) {
        // The reason is kept here because libcurl only reports that the read was aborted.
        file_failure_ = got.error();
        return Result<std::size_t>::failure(got.error());
      }
      written += got.value();
      position_ += got.value();
    } else {
      copy_text(tail_, position_ - tail_start);
    }
  }
  return written;
}

bool MultipartBody::rewind() {
  // The file is rewound first, so a failed rewind leaves position_ untouched.
  if (!file_.rewind()) return false;
  position_ = 0;
  return true;
}

}  // namespace zarnu::commands
