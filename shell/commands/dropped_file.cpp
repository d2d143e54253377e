/*
 * Opens dropped files for upload and reads them with a length known in advance. UniqueFd closes
 * its descriptor on destruction unless release() hands it off. DroppedFile::open either keeps a
 * regular file's descriptor together with its fstat size, or drains any other kind of file into
 * memory. After that, read() and rewind() serve both cases through the same offset.
 */
#include "dropped_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace zarnu::commands {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Self-move is skipped; otherwise the old descriptor is closed before the other's is taken, so
  // neither leaks nor gets closed twice.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string system_error_text(int error) { return std::system_category().message(error); }

Result<UniqueFd> open_for_reading(const std::string& path) {
  // c_str() would end the name at the first NUL and open a different file, so such a path is
  // refused; O_CLOEXEC keeps the descriptor out of child processes.
  if (path.find('\0') != std::string::npos)
    return Result<UniqueFd>::failure("file name contained an unexpected NUL byte");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Result<UniqueFd>::failure(system_error_text(errno));
  return UniqueFd(fd);
}

namespace {

// read(2) that retries when a signal interrupts it.
ssize_t read_some(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, capacity);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

Result<DroppedFile> DroppedFile::open(const std::string& path) {
  auto fd = open_for_reading(path);
  if (!fd) return Result<DroppedFile>::failure(fd.error());
  struct stat info {};
  // fstat runs on the opened descriptor rather than the path, so the size belongs to the very file
  // that will be read; opening a directory read-only succeeds, hence the explicit EISDIR.
  if (::fstat(fd.value().get(), &info) != 0) return Result<DroppedFile>::failure(system_error_text(errno));
  if (S_ISDIR(info.st_mode)) return Result<DroppedFile>::failure(system_error_text(EISDIR));
  if (S_ISREG(info.st_mode)) return DroppedFile(std::move(fd.value()), std::uint64_t(info.st_size));

  std::string content;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    ssize_t got = read_some(fd.value().get(), chunk.data(), chunk.size());
    if (got < 0) return Result<DroppedFile>::failure(system_error_text(errno));
    if (got == 0) break;
    content.append(chunk.data(), std::size_t(got));
  }
  return DroppedFile(std::move(content));
}

Result<std::size_t> DroppedFile::read(char* buffer, std::size_t capacity) {
  // Reads are capped at what is left of the size seen at open: with size 10, offset 8 and capacity
  // 4096, want is 2, and bytes the file gains later are never sent.
  std::uint64_t left = size_ - offset_;
  std::size_t want = std::size_t(std::min<std::uint64_t>(left, capacity));
  if (want == 0) return std::size_t{0};
  if (in_memory_) {
    std::memcpy(buffer, content_.data() + offset_, want);
    offset_ += want;
    return want;
  }
  ssize_t got = read_some(fd_.get(), buffer, want);
  if (got < 0) return Result<std::size_t>::failure(system_error_text(errno));
  if (got == 0)
    return Result<std::size_t>::failure("the file shrank while it was being sent (" + std::to_string(offset_) + " of " +
                                        std::to_string(size_) + " bytes read)");
  offset_ += std::uint64_t(got);
  return std::size_t(got);
}

bool DroppedFile::rewind() {
  // lseek returns the new offset, so anything but 0 (including -1) counts as failure and leaves
  // offset_ unchanged.
  if (!in_memory_ && ::lseek(fd_.get(), 0, SEEK_SET) != 0) return false;
  offset_ = 0;
  return true;
}

std::string file_name_of(std::string_view path) {
  // Components as a path library sees them: empty ones (repeated or trailing "/") and "."
  // are not names.
  std::string_view last;
  std::size_t start = 0;
  // The `<=` also visits the empty piece after a trailing slash: "/a/b/" yields "", "a", "b", ""
  // and keeps "b"; both "" and "/a/.." end as "file".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == "..") return "file";
  return std::string(last);
}

}  // namespace zarnu::commands
