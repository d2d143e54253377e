/*
 * Routes calls from a window's page to native code. handle_page_call checks the window's
 * permissions, handles set_title itself, then window facilities on the event-loop thread, and
 * hands anything else to invoke_command. invoke_command runs the registry command on a worker and
 * posts its outcome and any page messages back through the executor. invoke_once drives the same
 * path without a window, with an executor whose single main-loop task runs on the caller's thread
 * after the worker is joined.
 */
#include "bridge.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

namespace zarnu::app {

using platform::Json;

Bridge::Bridge(std::shared_ptr<const commands::Registry> registry, PermissionSet permissions,
               std::shared_ptr<platform::Executor> executor)
    : registry_(std::move(registry)), permissions_(std::move(permissions)), executor_(executor) {}

// For window settings and call quit this gives "`quit` is not allowed for window `settings`".
std::string not_allowed(std::string_view window, std::string_view call) {
  return "`" + std::string(call) + "` is not allowed for window `" + std::string(window) + "`";
}

void Bridge::add_window_call(std::string name, WindowCall call) { window_calls_[std::move(name)] = std::move(call); }

// Wraps the immediate form so it replies as soon as it returns, within the same call.
void Bridge::add_window_call(std::string name, ImmediateWindowCall call) {
  add_window_call(std::move(name),
                  [call = std::move(call)](platform::Window& window, const Json& args,
                                           const platform::PageReply& reply) { reply(call(window, args)); });
}

void Bridge::handle_page_call(platform::Window& window, platform::PageCall call, const platform::PageReply& reply) {
  // The permission check comes first, so set_title and window facilities need a permission just as
  // commands do.
  if (!permissions_.allows(window.label(), call.name)) {
    reply(Result<Json>::failure(not_allowed(window.label(), call.name)));
    return;
  }
  if (call.name == set_title_call) {
    // Non-object arguments are read as an empty object, so a missing title fails in string_arg
    // with its own message.
    auto title = commands::string_arg(call.args.is_object() ? call.args : Json::object(), call.name, "title");
    if (!title) {
      reply(Result<Json>::failure(title.error()));
      return;
    }
    auto set = window.set_title(title.value());
    // A successful title change answers with JSON null.
    reply(set ? Result<Json>(Json(nullptr)) : Result<Json>::failure(set.error()));
    return;
  }
  // Facilities are looked up before commands, so a facility shadows a command of the same name.
  if (auto facility = window_calls_.find(call.name); facility != window_calls_.end()) {
    facility->second(window, call.args.is_object() ? call.args : Json::object(), reply);
    return;
  }
  invoke_command(window.label(), call.name, std::move(call.args), reply, std::move(call.tell_page));
}

void Bridge::invoke_command(std::string_view window, const std::string& name, Json args,
                            std::function<void(Result<Json>)> done, std::function<void(const Json&)> tell_page) {
  // Checked again here because invoke_command is also called directly, as invoke_once does.
  if (!permissions_.allows(window, name)) {
    done(Result<Json>::failure(not_allowed(window, name)));
    return;
  }
  commands::CallContext context;
  if (tell_page) {
    // The wrapper holds its own share of the executor, so page messages can still be posted after
    // this call returns.
    context.tell_page = [executor = executor_, tell_page = std::move(tell_page)](const Json& message) {
      // Like outcomes, messages reach the page from the event loop only.
      executor->post_to_main([tell_page, message] { tell_page(message); });
    };
  }
  // The task copies the shared registry and executor pointers, keeping both alive on the worker
  // even if the Bridge is gone.
  executor_->run_in_background([registry = registry_, executor = executor_, name, args = std::move(args),
                                done = std::move(done), context = std::move(context)]() mutable {
    // Both branches below fill the optional before it is read.
    std::optional<Result<Json>> outcome;
    try {
      outcome.emplace(registry->invoke(name, args, context));
    } catch (...) {
      // Nothing may escape a worker thread; the page still gets an answer.
      outcome.emplace(Result<Json>::failure(name + ": the command failed unexpectedly"));
    }
    // The one place where command outcomes cross back to the event loop.
    executor->post_to_main(
        [outcome = std::move(*outcome), done = std::move(done)]() mutable { done(std::move(outcome)); });
  });
}

namespace {

// A worker thread for the command and the calling thread as the "event loop".
class OneShotExecutor : public platform::Executor {
 public:
  ~OneShotExecutor() override { finish(); }
  void run_in_background(std::function<void()> task) override { worker_ = std::thread(std::move(task)); }
  // Only the last posted task is kept, and it does not run until finish().
  void post_to_main(std::function<void()> task) override { main_task_ = std::move(task); }
  // Joining first means the worker has posted its outcome before that outcome is run here on the
  // calling thread.
  void finish() {
    if (worker_.joinable()) worker_.join();
    // exchange clears the task before running it, so the destructor's later finish() does not run
    // it a second time.
    if (main_task_) std::exchange(main_task_, nullptr)();
  }

 private:
  std::thread worker_;
  std::function<void()> main_task_;
};

}  // namespace

Result<Json> invoke_once(std::shared_ptr<const commands::Registry> registry, PermissionSet permissions,
                         const std::string& name, Json args) {
  auto executor = std::make_shared<OneShotExecutor>();
  Bridge bridge(std::move(registry), std::move(permissions), executor);
  std::optional<Result<Json>> outcome;
  // Permissions are checked as for the main window label; no tell_page is passed, so the command
  // gets no way to message a page.
  bridge.invoke_command(main_window_label, name, std::move(args),
                        [&outcome](Result<Json> result) { outcome.emplace(std::move(result)); });
  executor->finish();
  // Reached when the worker posted nothing to the main loop.
  if (!outcome) return Result<Json>::failure(name + ": the command gave no answer");
  return std::move(*outcome);
}

}  // namespace zarnu::app
