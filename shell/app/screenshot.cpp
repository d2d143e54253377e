#include "screenshot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "dropped_file.h"
#include "mime_types.h"

namespace zarnu::app {

namespace fs = std::filesystem;
using platform::Json;
using platform::ScreenCapture;

namespace {

constexpr std::string_view copy_prefix = "shot-";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<Json> failure(std::string text) { return Result<Json>::failure("screenshot: " + std::move(text)); }

void remove_old_copies(const fs::path& folder, std::chrono::hours lifetime) {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(copy_prefix) || !it->is_directory(error)) continue;
    auto written = fs::last_write_time(it->path(), error);
    std::error_code ignored;
    if (!error && now - written > lifetime) fs::remove_all(it->path(), ignored);
  }
}

}  // namespace

Result<std::string> local_path_of(std::string_view uri) {
  auto refuse = [uri] { return Result<std::string>::failure("not a local file address: " + std::string(uri)); };
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size() || uri.substr(0, scheme.size()) != scheme) return refuse();
  std::string_view rest = uri.substr(scheme.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
  if (!rest.starts_with("/")) return refuse();
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') return refuse();
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const int high = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
    if (high < 0 || low < 0) return refuse();
    const char decoded = static_cast<char>(high * 16 + low);
    if (decoded == '\0' || decoded == '/') return refuse();
    path += decoded;
    i += 2;
  }
  return path;
}

Result<Json> keep_screenshot(const std::string& source, const std::string& folder, std::chrono::hours lifetime) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failure("cannot keep the picture: " + folder + ": " + error.message());
  remove_old_copies(folder, lifetime);

  std::string name = commands::file_name_of(source);
  if (name == "file") name = "screenshot.png";
  std::string pattern = (fs::path(folder) / (std::string(copy_prefix) + "XXXXXX")).string();
  std::vector<char> writable(pattern.begin(), pattern.end());
  writable.push_back('\0');
  if (!::mkdtemp(writable.data())) return failure("cannot keep the picture: " + std::string(std::strerror(errno)));
  const fs::path copy = fs::path(writable.data()) / name;
  fs::copy_file(source, copy, error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(copy.parent_path(), ignored);
    return failure("cannot keep the picture: " + source + ": " + error.message());
  }
  const auto size = fs::file_size(copy, error);
  Json result = Json::object();
  result["local_path"] = copy.string();
  result["name"] = name;
  result["mime"] = std::string(commands::mime_type_for(name));
  result["size"] = error ? 0 : size;
  return result;
}

std::string screenshot_failure(const ScreenCapture& capture) {
  switch (capture.outcome) {
    case ScreenCapture::Outcome::cancelled:
      return "screenshot: cancelled";
    case ScreenCapture::Outcome::unavailable:
      return "screenshot: no screenshot service is available on this desktop";
    case ScreenCapture::Outcome::picked:
    case ScreenCapture::Outcome::failed:
      break;
  }
  return "screenshot: the screenshot service failed: " + (capture.detail.empty() ? "no reason given" : capture.detail);
}

ScreenshotTaker::ScreenshotTaker(std::shared_ptr<platform::Platform> platform, std::string folder)
    : platform_(std::move(platform)), folder_(std::move(folder)) {}

ScreenshotTaker::~ScreenshotTaker() { *alive_ = false; }

void ScreenshotTaker::take(platform::Window& window, const platform::PageReply& reply) {
  // A second pick on top of the first would only confuse whose picture is whose.
  if (busy_) return reply(failure("a screenshot is already being taken"));
  busy_ = true;
  auto alive = std::weak_ptr<bool>(alive_);
  platform_->capture_screen(window, [this, alive, reply](ScreenCapture capture) {
    auto living = alive.lock();
    if (!living || !*living) return;
    if (capture.outcome != ScreenCapture::Outcome::picked) {
      busy_ = false;
      return reply(Result<Json>::failure(screenshot_failure(capture)));
    }
    auto path = local_path_of(capture.uri);
    if (!path) {
      busy_ = false;
      return reply(failure("the screenshot service gave no file: " + capture.uri));
    }
    // Copying is file work: off the event loop, answered back on it.
    platform_->run_in_background([this, alive, reply, platform = platform_, source = path.value(), folder = folder_] {
      auto kept = keep_screenshot(source, folder);
      platform->post_to_main([this, alive, reply, kept = std::move(kept)]() mutable {
        auto still = alive.lock();
        if (!still || !*still) return;
        busy_ = false;
        reply(std::move(kept));
      });
    });
  });
}

}  // namespace zarnu::app
