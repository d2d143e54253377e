/*
 * Gives each test its own folder under the system temporary folder, made when constructed and
 * deleted with its contents when destroyed; write() stores bytes there and returns the file's path
 * as a string.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace zarnu::commands::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device entropy;
    // A random suffix keeps instances apart.
    path_ = std::filesystem::temp_directory_path() / ("zarnu-commands-" + std::to_string(entropy()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // Errors are ignored so the destructor cannot throw.
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::string write(std::string_view name, std::string_view content) const {
    auto file = path_ / std::string(name);
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), std::streamsize(content.size()));
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zarnu::commands::testing
