#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform.h"
#include "result.h"

namespace zarnu::app {

// capture_screenshot in the running app. The desktop's screenshot service lets the user pick
// an area or a window (or cancel); the picture is copied into the app's own folder, since the
// place the service puts it may not last (a document-portal mount, /tmp), and the page gets
// {local_path, name, mime, size} to upload like a dropped file. Failures, one text each:
//   "screenshot: cancelled"                                       the user cancelled the pick
//   "screenshot: no screenshot service is available on this desktop"
//   "screenshot: a screenshot is already being taken"
//   "screenshot: the screenshot service failed: {detail}"
//   "screenshot: the screenshot service gave no file: {address}"
//   "screenshot: cannot keep the picture: {error}"
class ScreenshotTaker {
 public:
  // Copies live in `folder` and go a day after they were taken.
  ScreenshotTaker(std::shared_ptr<platform::Platform> platform, std::string folder);
  ~ScreenshotTaker();
  ScreenshotTaker(const ScreenshotTaker&) = delete;
  ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

  // A page call from `window`; `reply` runs once, on the event-loop thread.
  void take(platform::Window& window, const platform::PageReply& reply);

 private:
  std::shared_ptr<platform::Platform> platform_;
  std::string folder_;
  bool busy_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline constexpr std::chrono::hours screenshot_lifetime{24};

// Copies the picture at `source` into a new folder under `folder`, keeping its name, and
// describes the copy. Copies older than `lifetime` are removed first.
Result<platform::Json> keep_screenshot(const std::string& source, const std::string& folder,
                                       std::chrono::hours lifetime = screenshot_lifetime);

// The failure text of a capture that gave no picture.
std::string screenshot_failure(const platform::ScreenCapture& capture);

}  // namespace zarnu::app
