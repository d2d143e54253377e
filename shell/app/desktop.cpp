/*
 * Runs the whole program as one call returning the exit status. The command line is parsed first;
 * --help, --version and a one-off command invocation finish without any window. Otherwise the
 * context is built on a large-stack thread, the data folder and reachable servers are chosen, the
 * platform is made and the bridge attached, window calls are registered, and platform.run drives
 * the event loop with the setup step. Many locals (servers, bridge, language, keeper, screenshots)
 * are captured by reference in platform callbacks, which stays valid because they all live in this
 * frame until run returns.
 */
#include "desktop.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "autostart.h"
#include "bridge.h"
#include "command_line.h"
#include "config.h"
#include "data_dir.h"
#include "language.h"
#include "main_window.h"
#include "notifications.h"
#include "page_policy.h"
#include "registry.h"
#include "screenshot.h"
#include "window_keeper.h"

namespace zarnu::app {

namespace {

// A bad command line exits with 2; a context that cannot be built, or whose thread cannot be made,
// with 101; other failures with EXIT_FAILURE through fatal.
constexpr int exit_usage = 2;
constexpr int exit_context_failed = 101;

int fatal(const std::string& error) {
  std::cerr << "error while running " << program_name << ": " << error << "\n";
  return EXIT_FAILURE;
}

// Runs one command from the command line without a window: the JSON arguments are parsed, a parse
// error naming the command, and the call goes through invoke_once with the default permission set.
int run_invocation(std::shared_ptr<const commands::Registry> registry, const Invocation& invocation) {
  platform::Json args;
  try {
    args = platform::Json::parse(invocation.args_json);
  } catch (const platform::Json::parse_error& e) {
    std::cerr << "invalid JSON arguments for `" << invocation.command << "`: " << e.what() << "\n";
    return EXIT_FAILURE;
  }
  // A success is printed as one compact JSON line on stdout; a failure is its error text on
  // stderr.
  auto outcome = invoke_once(std::move(registry), default_permissions(), invocation.command, std::move(args));
  if (!outcome) {
    std::cerr << outcome.error() << "\n";
    return EXIT_FAILURE;
  }
  // A result may carry bytes that are not UTF-8 (a file name in another encoding).
  std::cout << outcome.value().dump(-1, ' ', false, platform::Json::error_handler_t::replace) << "\n";
  return EXIT_SUCCESS;
}

}  // namespace

int run_desktop(const std::vector<std::string>& args, const EmbeddedFiles& files, const PlatformFactory& make_platform,
                std::string_view default_backend_url) {
  auto options = parse_command_line(args);
  if (!options) {
    std::cerr << program_name << ": " << options.error() << "\nTry `" << program_name << " --help`.\n";
    return exit_usage;
  }
  // Help is checked before version, so both flags together print only the usage.
  if (options.value().help) {
    std::cout << usage_text();
    return EXIT_SUCCESS;
  }
  if (options.value().version) {
    std::cout << program_name << " " << version << "\n";
    return EXIT_SUCCESS;
  }

  const Environment env = [](const char* name) -> const char* { return std::getenv(name); };
  std::error_code no_executable;
  // With the error_code overload a failed lookup throws nothing and leaves an empty path, so the
  // autostart entry then gets an empty executable text.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", no_executable);
  auto registry = std::make_shared<commands::Registry>();
  commands::register_native_commands(*registry);
  register_autostart_commands(*registry, autostart_entry(env, executable.string()));
  // The registry is complete before this point, so an invocation reaches every native and
  // autostart command without building the context or choosing a data folder.
  if (options.value().invoke) return run_invocation(registry, *options.value().invoke);

  std::optional<Result<Context>> built;
  // Exceptions are caught inside the thread and turned into a failure, so nothing escapes the
  // thread function; both branches emplace, so built has a value whenever the thread ran.
  bool ran = run_on_thread_with_stack(context_stack_size, [&] {
    try {
      built.emplace(build_context(files.client, files.tray_icon));
    } catch (const std::exception& e) {
      built.emplace(Result<Context>::failure(e.what()));
    }
  });
  if (!ran) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return exit_context_failed;
  }
  if (!built->ok()) {
    std::cerr << program_name << ": cannot build the application context: " << built->error() << "\n";
    return exit_context_failed;
  }
  const Context& context = built->value();

  // Chosen after the context, so a context failure is reported first even when no data folder can
  // be found.
  auto data_dir = data_directory(env);
  if (!data_dir) return fatal(data_dir.error());

  // The servers the page may reach: the one given on the command line, the installed build's
  // local service, the hosted service, the local development server, and every one chosen since.
  std::vector<std::string> built_in_servers{std::string(hosted_api_url), std::string(local_server_url)};
  if (options.value().backend_url) built_in_servers.push_back(*options.value().backend_url);
  if (!default_backend_url.empty()) built_in_servers.emplace_back(default_backend_url);
  // The built-in list holds, in order, the hosted API, the local server, the --backend-url value
  // and the installed default; the second argument places the chosen-servers store under the data
  // folder.
  ServerOrigins servers(std::move(built_in_servers), data_dir.value() + "/servers");
  // Set only with --dev; the content policy then also admits the development server.
  const std::optional<std::string> dev_origin =
      options.value().dev ? std::optional<std::string>(dev_server_url) : std::nullopt;

  // An absent or empty text becomes JSON null, so with no --backend-url and an empty default the
  // page sees backendUrl and defaultBackendUrl as null, not "".
  auto text_or_null = [](const std::optional<std::string>& text) {
    return text && !text->empty() ? platform::Json(*text) : platform::Json(nullptr);
  };
  // Still null while the platform is built; on_page_call dereferences it, so it is assigned as
  // soon as the platform exists, and calls can only arrive once platform.run starts the loop.
  std::unique_ptr<Bridge> bridge;
  platform::PlatformOptions platform_options{
      .app_id = context.config.identifier,
      .data_dir = data_dir.value(),
      .content = {.embedded = context.client_files,
                  .dev_url = options.value().dev ? std::optional<std::string>(dev_server_url) : std::nullopt},
      .page_settings = {{"version", context.config.version},
                        {"backendUrl", text_or_null(options.value().backend_url)},
                        {"defaultBackendUrl", text_or_null(std::string(default_backend_url))}},
      .window_icon_png = context.config.tray.icon_png,
      .content_policy = [&servers, &dev_origin] { return content_security_policy(servers.all(), dev_origin); },
      .on_page_call = [&bridge](
                          platform::Window& window, platform::PageCall call,
                          platform::PageReply reply) { bridge->handle_page_call(window, std::move(call), reply); },
      .start_hidden = options.value().hidden,
  };
  auto made = make_platform(std::move(platform_options));
  if (!made) return fatal(made.error());
  platform::Platform& platform = *made.value();
  // The bridge shares the platform object with made, and its page calls are checked against the
  // context's permissions.
  bridge = std::make_unique<Bridge>(registry, context.permissions, made.value());

  Language language = desktop_language(env);
  // Window place, size and zoom are kept in the data folder under window_state_file.
  WindowKeeper keeper(platform, data_dir.value() + "/" + std::string(window_state_file));
  ScreenshotTaker screenshots(made.value(), data_dir.value() + "/screenshots");
  bridge->add_window_call(std::string(notify_call),
                          [&platform](platform::Window& window, const platform::Json& call_args) {
                            return notify_from_page(platform, window, call_args);
                          });
  bridge->add_window_call(std::string(set_unread_call),
                          [&platform](platform::Window& window, const platform::Json& call_args) {
                            return unread_from_page(platform, window, call_args);
                          });
  bridge->add_window_call(std::string(set_locale_call),
                          [&platform, &language, env](platform::Window&, const platform::Json& call_args) {
                            return locale_from_page(platform, call_args, language, env);
                          });
  // This form takes the reply and returns nothing: the screenshot taker answers through the reply
  // itself rather than by a returned result.
  bridge->add_window_call("capture_screenshot",
                          [&screenshots](platform::Window& window, const platform::Json&,
                                         const platform::PageReply& reply) { screenshots.take(window, reply); });
  bridge->add_window_call(std::string(use_server_call), [&servers](platform::Window&, const platform::Json& call_args) {
    return use_server_from_page(servers, call_args);
  });

  // Three callbacks: the setup step run when the loop starts, raise_main_window for a second
  // launch, and one that flushes the keeper's saved state.
  auto exit_code = platform.run(
      [&]() -> Result<Unit> {
        // An installed build starts with the user's local workspace server: make sure its socket
        // listens (a first start right after installing, before the next login). Without a
        // service manager the page says how to start the server by hand.
        if (!default_backend_url.empty()) (void)platform.start_user_unit(std::string(local_server_unit));
        // Until the page says which language the user chose, the desktop's stands in.
        (void)apply_spell_checking(platform, language, env);
        // StartUp carries the hidden flag, the keeper (so the window is watched and closes to the
        // tray) and the shared language.
        return set_up(platform, context.config,
                      {.hidden = options.value().hidden, .keeper = &keeper, .language = &language});
      },
      [&] { raise_main_window(platform); }, [&keeper] { keeper.flush(); });
  // A failing run is fatal; otherwise its value is the process exit status.
  if (!exit_code) return fatal(exit_code.error());
  return exit_code.value();
}

}  // namespace zarnu::app
