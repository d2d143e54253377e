/*
 * Reads and writes small files whole. A write goes to a temporary file beside the target, which is
 * then renamed over it. The temporary name carries the process id, so two processes never share
 * one.
 */
#include "text_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zarnu::app {

namespace fs = std::filesystem;

Result<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result<std::string>::failure("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Result<Unit> replace_file(const std::string& path, std::string_view text) {
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  const std::string temporary = path + ".new-" + std::to_string(::getpid());
  auto fail = [&](const std::string& why) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return Result<Unit>::failure("cannot write " + path + ": " + why);
  };
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // The stream's state after flush covers both the write and the flush; any failure removes the
    // temporary file.
    if (!out) return fail(std::strerror(errno));
  }
  fs::rename(temporary, path, error);
  if (error) return fail(error.message());
  return Unit{};
}

}  // namespace zarnu::app
