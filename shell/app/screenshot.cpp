/*
 * Takes a screenshot through the platform's capture service and keeps a copy of the picture in the
 * app's own folder for the page to upload. ScreenshotTaker::take allows one capture at a time
 * through busy_. It turns any outcome other than a picked file into a failure text, then copies
 * the file on a background thread and answers on the main thread. Each copy gets its own new
 * folder, and copies older than the lifetime are removed before each new one.
 */
#include "screenshot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "dropped_file.h"
#include "mime_types.h"
#include "uri_list.h"

namespace zarnu::app {

namespace fs = std::filesystem;
using platform::Json;
using platform::ScreenCapture;

namespace {

constexpr std::string_view copy_prefix = "shot-";

Result<Json> failure(std::string text) { return Result<Json>::failure("screenshot: " + std::move(text)); }

// Removes only directories named with the copy prefix whose last write is older than lifetime. A
// listing error ends the sweep, and a failed removal is ignored.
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

Result<Json> keep_screenshot(const std::string& source, const std::string& folder, std::chrono::hours lifetime) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return failure("cannot keep the picture: " + folder + ": " + error.message());
  remove_old_copies(folder, lifetime);

  std::string name = commands::file_name_of(source);
  // When file_name_of yields "file", the copy is named screenshot.png instead.
  if (name == "file") name = "screenshot.png";
  std::string pattern = (fs::path(folder) / (std::string(copy_prefix) + "XXXXXX")).string();
  std::vector<char> writable(pattern.begin(), pattern.end());
  writable.push_back('\0');
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder, so copies
  // with the same name never collide.
  if (!::mkdtemp(writable.data())) return failure("cannot keep the picture: " + std::string(std::strerror(errno)));
  const fs::path copy = fs::path(writable.data()) / name;
  fs::copy_file(source, copy, error);
  if (error) {
    std::error_code ignored;
    // A failed copy takes its new folder with it, so no empty folder stays behind.
    fs::remove_all(copy.parent_path(), ignored);
    return failure("cannot keep the picture: " + source + ": " + error.message());
  }
  const auto size = fs::file_size(copy, error);
  Json result = Json::object();
  result["local_path"] = copy.string();
  result["name"] = name;
  result["mime"] = std::string(commands::mime_type_for(name));
  // A size that cannot be read is reported as 0 rather than failing the call.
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
  // The callbacks hold only a weak pointer to alive_, and the destructor sets it false. Answers
  // that arrive after the taker is gone are dropped without touching this.
  auto alive = std::weak_ptr<bool>(alive_);
  platform_->capture_screen(window, [this, alive, reply](ScreenCapture capture) {
    auto living = alive.lock();
    if (!living || !*living) return;
    if (capture.outcome != ScreenCapture::Outcome::picked) {
      // busy_ is cleared on every path that replies, so a later take can start again.
      busy_ = false;
      return reply(Result<Json>::failure(screenshot_failure(capture)));
    }
    auto path = platform::local_path_of_file_uri(capture.uri);
    if (!path) {
      busy_ = false;
      return reply(failure("the screenshot service gave no file: " + capture.uri));
    }
    // Copying is file work: off the event loop, answered back on it.
    platform_->run_in_background([this, alive, reply, platform = platform_, source = *path, folder = folder_] {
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
