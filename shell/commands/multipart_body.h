#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropped_file.h"
#include "http_client.h"

namespace zarnu::commands {

struct TextField {
  std::string name;
  std::string value;
};

// The file name as it goes between the quotes of a Content-Disposition header: backslash
// and double quote escaped by a backslash; CR and LF written as "\r" and "\n", so that no
// name can end the header line early.
std::string quote_file_name(std::string_view name);

// A random multipart boundary.
std::string make_boundary();

// A multipart/form-data body (RFC 7578) of one file part followed by text parts, produced
// piece by piece so the file is streamed from disk; its length is known before sending.
class MultipartBody : public http::BodySource {
 public:
  MultipartBody(std::string boundary, std::string_view file_name, std::string_view mime, DroppedFile& file,
                const std::vector<TextField>& fields);

  std::string content_type() const { return "multipart/form-data; boundary=" + boundary_; }
  std::uint64_t length() const override;
  Result<std::size_t> read(char* buffer, std::size_t capacity) override;
  bool rewind() override;

  // How many bytes of the file lie within the first `body_bytes` bytes of the body.
  std::uint64_t file_bytes_within(std::uint64_t body_bytes) const;

  // Why reading the file failed, when a read did; empty otherwise.
  const std::string& file_failure() const { return file_failure_; }

 private:
  std::string boundary_;
  std::string head_;  // delimiter and headers of the file part
  DroppedFile& file_;
  std::string tail_;  // end of the file part, the text parts and the close delimiter
  std::uint64_t position_ = 0;
  std::string file_failure_;
};

}  // namespace zarnu::commands
