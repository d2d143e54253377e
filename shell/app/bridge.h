#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "config.h"
#include "platform.h"
#include "registry.h"

namespace zarnu::app {

// The native side of the page bridge: checks each call against the window's allowed set,
// runs native commands on worker threads and hands every outcome back to the event loop.
class Bridge {
 public:
  // Workers keep `executor` alive until their outcome is posted.
  Bridge(std::shared_ptr<const commands::Registry> registry, PermissionSet permissions,
         std::shared_ptr<platform::Executor> executor);

  // A facility of the window itself (not a command): runs on the event-loop thread and
  // answers there, at once or later.
  using WindowCall =
      std::function<void(platform::Window& window, const platform::Json& args, const platform::PageReply& reply)>;
  // One that answers at once.
  using ImmediateWindowCall =
      std::function<Result<platform::Json>(platform::Window& window, const platform::Json& args)>;
  // Adds the window facility `name`; windows still need the permission to call it. It takes
  // the place of a native command of the same name for calls from a window.
  void add_window_call(std::string name, WindowCall call);
  void add_window_call(std::string name, ImmediateWindowCall call);

  // A call from the page of `window`, on the event-loop thread; `reply` is called there too.
  void handle_page_call(platform::Window& window, platform::PageCall call, const platform::PageReply& reply);

  // Runs an allowed native command for the window labelled `window` on a worker thread;
  // `done` and `tell_page` (the command's messages to the page, if it has any) run on the
  // event-loop thread.
  void invoke_command(std::string_view window, const std::string& name, platform::Json args,
                      std::function<void(Result<platform::Json>)> done,
                      std::function<void(const platform::Json&)> tell_page = {});

 private:
  std::shared_ptr<const commands::Registry> registry_;
  PermissionSet permissions_;
  std::shared_ptr<platform::Executor> executor_;
  std::map<std::string, WindowCall, std::less<>> window_calls_;
};

// The text of a refused call.
std::string not_allowed(std::string_view window, std::string_view call);

// Runs one command through a bridge without a window or an event loop (the command line's
// --invoke): the command runs on a worker thread, its outcome is returned here.
Result<platform::Json> invoke_once(std::shared_ptr<const commands::Registry> registry, PermissionSet permissions,
                                   const std::string& name, platform::Json args);

}  // namespace zarnu::app
