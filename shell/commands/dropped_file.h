#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace zarnu::commands {

// Owns one POSIX file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

// The system's text for an errno value ("No such file or directory").
std::string system_error_text(int error);

// Opens `path` for reading. Fails with the system's text. A path holding a NUL character
// is refused instead of being cut short at it.
Result<UniqueFd> open_for_reading(const std::string& path);

// A dropped file opened for upload: a regular file is streamed from disk, so its size is
// known before the first byte is sent; anything else (a pipe, a file under /proc) is read
// whole first, because every request declares its length.
class DroppedFile {
 public:
  static Result<DroppedFile> open(const std::string& path);

  std::uint64_t size() const { return size_; }
  // The next bytes of the file, never past `size()`. Fails with the system's text, or when
  // the file turns out shorter than it was when opened.
  Result<std::size_t> read(char* buffer, std::size_t capacity);
  bool rewind();

 private:
  DroppedFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  DroppedFile(std::string content) : size_(content.size()), content_(std::move(content)), in_memory_(true) {}

  UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  std::string content_;
  bool in_memory_ = false;
};

// The name a dropped file is sent under: the last component of its path, or "file" when the
// path has no final name ("/", a path ending in "..").
std::string file_name_of(std::string_view path);

}  // namespace zarnu::commands
