#include <memory>

#include "open_url.h"
#include "ping_backend.h"
#include "read_dropped_file.h"
#include "registry.h"
#include "upload_drop.h"

namespace zarnu::commands {

namespace {

bool checks_only(CommandMode mode) { return mode == CommandMode::check_arguments; }

Result<Json> run_upload_drop(const Json& args, const CallContext& context, UploadCancels& cancels, CommandMode mode) {
  auto record = object_arg(args, "upload_drop", "args");
  if (!record) return Result<Json>::failure(record.error());
  auto parsed = parse_upload_args(record.value());
  if (!parsed) return Result<Json>::failure(parsed.error());
  if (checks_only(mode)) return Json(nullptr);
  return upload_drop(parsed.value(), {.tell_page = context.tell_page, .cancels = &cancels});
}

// Cancels one file of a running drop, by the id the page gave it. The file's own result says
// "cancelled" unless it had already ended; the answer is nothing either way.
Result<Json> run_cancel_upload(const Json& args, UploadCancels& cancels) {
  auto id = string_arg(args, "cancel_upload", "id");
  if (!id) return Result<Json>::failure(id.error());
  cancels.cancel(id.value());
  return Json(nullptr);
}

Result<Json> run_read_dropped_file(const Json& args, CommandMode mode) {
  auto path = string_arg(args, "read_dropped_file", "path");
  if (!path) return Result<Json>::failure(path.error());
  auto limit = optional_unsigned_arg(args, "read_dropped_file", "maxBytes", kDefaultReadLimit);
  if (!limit) return Result<Json>::failure(limit.error());
  if (checks_only(mode)) return Json(nullptr);
  auto text = read_dropped_file(path.value(), limit.value());
  if (!text) return Result<Json>::failure(text.error());
  return Json(std::move(text.value()));
}

Result<Json> run_open_url(const Json& args, CommandMode mode) {
  auto url = string_arg(args, "open_url", "url");
  if (!url) return Result<Json>::failure(url.error());
  // The scheme check is part of what the page may ask, so it runs in both modes.
  auto opened = checks_only(mode) ? open_url(url.value(), [](const std::string&) -> Result<Unit> { return Unit{}; })
                                  : open_url(url.value());
  if (!opened) return Result<Json>::failure(opened.error());
  return Json(nullptr);
}

Result<Json> run_ping_backend(const Json& args, CommandMode mode) {
  auto url = string_arg(args, "ping_backend", "url");
  if (!url) return Result<Json>::failure(url.error());
  if (checks_only(mode)) return Json(nullptr);
  return ping_backend(url.value());
}

// The running app answers capture_screenshot itself, through the desktop's screenshot
// service and its window (app/screenshot.h); without a window there is nothing to ask.
Result<Json> run_capture_screenshot(const Json&) {
  return Result<Json>::failure("screenshot: only the running app can take a screenshot");
}

}  // namespace

void register_native_commands(Registry& registry, CommandMode mode) {
  auto cancels = std::make_shared<UploadCancels>();
  registry.add("upload_drop", [cancels, mode](const Json& args, const CallContext& context) {
    return run_upload_drop(args, context, *cancels, mode);
  });
  registry.add("cancel_upload", [cancels](const Json& args) { return run_cancel_upload(args, *cancels); });
  registry.add("read_dropped_file", [mode](const Json& args) { return run_read_dropped_file(args, mode); });
  registry.add("open_url", [mode](const Json& args) { return run_open_url(args, mode); });
  registry.add("ping_backend", [mode](const Json& args) { return run_ping_backend(args, mode); });
  registry.add("capture_screenshot", run_capture_screenshot);
}

}  // namespace zarnu::commands
