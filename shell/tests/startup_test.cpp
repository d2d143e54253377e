/*
 * Tests the program's start: command-line parsing, choice of the data directory, running work on a
 * thread with a large stack, and run_desktop against a fake platform. The run helper captures
 * stdout and stderr and hands run_desktop a factory that returns the fake and records the options
 * it was given. --version, --help, bad options and --invoke finish without starting the platform;
 * otherwise the platform loop runs, setup happens inside it, and failures become an exit status
 * and a message.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "command_line.h"
#include "config.h"
#include "data_dir.h"
#include "desktop.h"
#include "fake_platform.h"

namespace zarnu::assets {
// Embedded test files and tray icon used as the program's files in each run.
FileTable fixture_files();
Blob tray_icon_png();
}  // namespace zarnu::assets

namespace zarnu::app {
namespace {

using platform::Json;
using testing::FakePlatform;

// The exit status of one run with everything it wrote to stdout and stderr.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the program with a fake platform; `made` receives the options the platform got.
Outcome run(std::vector<std::string> args, std::shared_ptr<FakePlatform> fake = std::make_shared<FakePlatform>(),
            std::optional<platform::PlatformOptions>* made = nullptr,
            EmbeddedFiles files = {assets::fixture_files(), assets::tray_icon_png()},
            std::string_view default_backend_url = {}) {
  // The program's own files (the window's place) go to a folder of the test's, not the user's.
  const bool own_data_dir = std::getenv("ZARNU_DATA_DIR") == nullptr;
  // The variable is set and later unset only when the caller had not set it, so a test that sets
  // it keeps its own value.
  if (own_data_dir) setenv("ZARNU_DATA_DIR", "/tmp/zarnu-startup-test", 1);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // When run_desktop asks for a platform, the factory records the options and returns the shared
  // fake, so the test can inspect both afterwards.
  int code = run_desktop(
      args, files,
      [&](platform::PlatformOptions options) -> Result<std::shared_ptr<platform::Platform>> {
        if (made) made->emplace(std::move(options));
        return std::shared_ptr<platform::Platform>(fake);
      },
      default_backend_url);
  std::string out = ::testing::internal::GetCapturedStdout();
  if (own_data_dir) unsetenv("ZARNU_DATA_DIR");
  return {code, out, ::testing::internal::GetCapturedStderr()};
}

TEST(CommandLine, ParsesEveryOption) {
  // Options combine in any order; --backend takes its value from the next argument or after an
  // equals sign, and keeps it as given, trailing slash included.
  auto options = parse_command_line({"--dev", "--backend", "http://127.0.0.1:8080", "--hidden"});
  ASSERT_TRUE(options);
  EXPECT_TRUE(options.value().dev);
  EXPECT_TRUE(options.value().hidden);
  EXPECT_EQ(options.value().backend_url, "http://127.0.0.1:8080");
  EXPECT_FALSE(options.value().invoke);

  options = parse_command_line({"--backend=https://api.zarnu.example/", "--invoke", "ping_backend", R"({"url":"x"})"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options.value().backend_url, "https://api.zarnu.example/");
  ASSERT_TRUE(options.value().invoke);
  EXPECT_EQ(options.value().invoke->command, "ping_backend");
  EXPECT_EQ(options.value().invoke->args_json, R"({"url":"x"})");

  // --invoke takes a command name and an optional JSON text, which defaults to "{}".
  options = parse_command_line({"--invoke", "capture_screenshot"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options.value().invoke->args_json, "{}");
}

TEST(CommandLine, RejectsUnknownOptionsAndMissingValues) {
  // A plain argument counts as an unknown option, and an empty value after the equals sign counts
  // as a missing one.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "unknown option `--frobnicate`"},
      {{"index.html"}, "unknown option `index.html`"},
      {{"--backend"}, "--backend needs a server address, for example http://127.0.0.1:8080"},
      {{"--backend="}, "--backend needs a server address, for example http://127.0.0.1:8080"},
      {{"--invoke"}, "--invoke needs a command name"},
  };
  for (const auto& [args, error] : cases) {
    auto options = parse_command_line(args);
    ASSERT_FALSE(options) << args[0];
    EXPECT_EQ(options.error(), error);
  }
}

TEST(DataDirectory, PrefersTheOverrideThenXdgThenHome) {
  using Env = std::map<std::string, std::string>;
  // An empty override is skipped like an unset one, and XDG_DATA_HOME is used only when absolute,
  // so a relative value falls through to HOME.
  const std::pair<Env, std::string> cases[] = {
      {{{"ZARNU_DATA_DIR", "/d"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/d"},
      {{{"ZARNU_DATA_DIR", ""}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/zarnu-desktop"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/share/zarnu-desktop"},
      {{{"HOME", "/h"}}, "/h/.local/share/zarnu-desktop"},
  };
  for (const auto& [env, expected] : cases) {
    auto dir = data_directory([&env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir.value(), expected);
  }
  // With none of the variables set, there is no data directory and the result is an error.
  EXPECT_FALSE(data_directory([](const char*) -> const char* { return nullptr; }));
}

TEST(ContextThread, HasAnEightMebibyteStackAndReportsWhenItCannotStart) {
  std::size_t stack = 0;
  ASSERT_TRUE(run_on_thread_with_stack(context_stack_size, [&stack] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }));
  EXPECT_GE(stack, 8u * 1024 * 1024);
  bool ran = false;
  // A 2^62-byte stack cannot be granted, so the call must fail without running the work on any
  // thread.
  EXPECT_FALSE(run_on_thread_with_stack(std::size_t(1) << 62, [&ran] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(Startup, VersionAndHelpNeedNoWindow) {
  auto fake = std::make_shared<FakePlatform>();
  auto version = run({"--version"}, fake);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "zarnu-desktop 0.2.1\n");
  auto help = run({"--help"}, fake);
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--invoke NAME [JSON]"), std::string::npos);
  // A bad option ends with status 2, the error and a hint to ask for help.
  auto bad = run({"--nope"}, fake);
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err, "zarnu-desktop: unknown option `--nope`\nTry `zarnu-desktop --help`.\n");
  // running stays false, so none of the three runs started the platform.
  EXPECT_FALSE(fake->running);
}

TEST(Startup, InvokeRunsOneCommandWithoutAWindow) {
  auto fake = std::make_shared<FakePlatform>();
  // The command is checked against the main window's permissions, so one it lacks is refused with
  // status 1.
  auto refused = run({"--invoke", "read_file", R"({"path":"/etc/passwd"})"}, fake);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "`read_file` is not allowed for window `main`\n");
  EXPECT_EQ(refused.out, "");
  // Window calls need a window, so under --invoke they are unknown commands.
  auto window_only = run({"--invoke", "window:set_title", R"({"title":"x"})"}, fake);
  EXPECT_EQ(window_only.code, 1);
  EXPECT_EQ(window_only.err, "unknown command `window:set_title`\n");
  auto unparsable = run({"--invoke", "ping_backend", "{url"}, fake);
  EXPECT_EQ(unparsable.code, 1);
  // The message starts with this prefix, followed by the JSON parser's own text.
  EXPECT_EQ(unparsable.err.rfind("invalid JSON arguments for `ping_backend`: ", 0), 0u);
  auto missing = run({"--invoke", "ping_backend", "{}"}, fake);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err, "");
  EXPECT_FALSE(fake->running);
}

TEST(Startup, HandsTheOptionsToThePlatformAndRunsSetupInTheLoop) {
  setenv("ZARNU_DATA_DIR", "/tmp/zarnu-startup-test", 1);
  auto fake = std::make_shared<FakePlatform>();
  fake->exit_code_of_run = 7;
  std::optional<platform::PlatformOptions> made;
  auto outcome = run({"--backend", "http://127.0.0.1:8080"}, fake, &made,
                     {assets::fixture_files(), assets::tray_icon_png()}, "http://127.0.0.1:8090");
  unsetenv("ZARNU_DATA_DIR");
  // The platform's own exit status becomes the program's.
  EXPECT_EQ(outcome.code, 7);
  EXPECT_EQ(outcome.err, "");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->app_id, "example.zarnu.desktop");
  EXPECT_EQ(made->data_dir, "/tmp/zarnu-startup-test");
  // Page settings carry the command-line server and the built-in default separately.
  EXPECT_EQ(made->page_settings, (Json{{"version", "0.2.1"},
                                       {"backendUrl", "http://127.0.0.1:8080"},
                                       {"defaultBackendUrl", "http://127.0.0.1:8090"}}));
  EXPECT_FALSE(made->content.dev_url);
  EXPECT_FALSE(made->start_hidden);
  // The embedded files reach the platform as the same data, not a copy, as the pointers are equal.
  EXPECT_EQ(made->content.embedded.data(), assets::fixture_files().data());
  EXPECT_FALSE(made->window_icon_png.empty());
  EXPECT_EQ(fake->log.front(), "run");
  // An installed build asks for its local server before the window opens; that the session has
  // no service manager is no reason to stop.
  EXPECT_EQ(fake->log.at(1), "start_user_unit zarnu-server.socket");
  // Setup runs after the loop starts, and its last step is creating the tray.
  EXPECT_EQ(fake->log.back(), "create_tray");

  std::optional<platform::PlatformOptions> dev;
  auto dev_fake = std::make_shared<FakePlatform>();
  run({"--dev"}, dev_fake, &dev);
  // Development mode loads the page from the dev server, starts no server unit and passes null
  // server settings.
  EXPECT_EQ(std::count(dev_fake->log.begin(), dev_fake->log.end(), "start_user_unit zarnu-server.socket"), 0);
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->content.dev_url, "http://localhost:1420");
  EXPECT_TRUE(dev->page_settings["backendUrl"].is_null());
  EXPECT_TRUE(dev->page_settings["defaultBackendUrl"].is_null());
}

TEST(Startup, PageCallsReachTheBridgeAndASecondLaunchBringsTheWindowUp) {
  auto fake = std::make_shared<FakePlatform>();
  std::optional<platform::PlatformOptions> made;
  std::optional<Result<Json>> reply;
  std::optional<Result<Json>> locale;
  // during_run executes inside the fake's loop after setup, so these page calls go through the
  // bridge as they would in a real run.
  fake->during_run = [&](FakePlatform& p) {
    auto& window = *p.window("main");
    made->on_page_call(window, {"window:set_title", {{"title", "Team"}}},
                       [&reply](Result<Json> r) { reply.emplace(std::move(r)); });
    made->on_page_call(window, {"window:set_locale", {{"locale", "zh"}}},
                       [&locale](Result<Json> r) { locale.emplace(std::move(r)); });
    window.visible = false;
    window.minimized = true;
    p.log.clear();
    // A second launch brings the window up with show, restore and focus, which also clears
    // minimized.
    p.activate_again();
  };
  run({}, fake, &made);
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(fake->window("main")->title, "Team");
  ASSERT_TRUE(locale && *locale) << "the shell's own window calls are wired";
  EXPECT_TRUE(fake->spell_checking.empty()) << "no spelling dictionaries for Chinese";
  EXPECT_EQ(fake->log, (testing::Log{"main.show", "main.restore", "main.focus"}));
  EXPECT_FALSE(fake->window("main")->minimized);
}

TEST(Startup, FailuresEndWithTheirExitStatusAndText) {
  static const unsigned char icon[] = {1};
  // Embedded files without /index.html stop before any platform is made, with status 101 and a
  // message saying what is missing.
  auto no_entry = run({}, std::make_shared<FakePlatform>(), nullptr, {assets::FileTable{}, icon});
  EXPECT_EQ(no_entry.code, 101);
  EXPECT_EQ(no_entry.err,
            "zarnu-desktop: cannot build the application context: the embedded client has no /index.html; build the "
            "client (npm run build) before the shell\n");

  auto fake = std::make_shared<FakePlatform>();
  fake->shortcut_fails = true;
  // A setup failure inside the loop ends with status 1 and the setup's message.
  auto setup = run({}, fake);
  EXPECT_EQ(setup.code, 1);
  EXPECT_EQ(setup.err, "error while running zarnu-desktop: the key is grabbed by another program\n");

  ::testing::internal::CaptureStderr();
  // A factory that cannot make a platform also ends with status 1 and its message.
  int code = run_desktop({}, {assets::fixture_files(), icon},
                         [](platform::PlatformOptions) -> Result<std::shared_ptr<platform::Platform>> {
                           return Result<std::shared_ptr<platform::Platform>>::failure("cannot open display");
                         });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error while running zarnu-desktop: cannot open display\n");
}

}  // namespace
}  // namespace zarnu::app
