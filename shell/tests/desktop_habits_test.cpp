// The desktop's habits that need no window: language and spelling, the autostart entry, and
// screenshots from the desktop's screenshot service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "autostart.h"
#include "bridge.h"
#include "fake_platform.h"
#include "language.h"
#include "notifications.h"
#include "screenshot.h"

namespace zarnu::app {
namespace {

namespace fs = std::filesystem;
using platform::Json;
using platform::ScreenCapture;
using testing::FakePlatform;

using Env = std::map<std::string, std::string>;
// The returned lookup gives nullptr for unset names. It captures env by reference, so the map must
// outlive it; temporaries passed here are used within the same full expression.
Environment environment(const Env& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array. The destructor
// removes the whole tree.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/zarnu-habits-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path); }
  // Parent folders are created first, and content is written in binary. The full path is returned
  // for use as an argument.
  std::string write(const std::string& name, const std::string& content) const {
    fs::create_directories((path / name).parent_path());
    std::ofstream(path / name, std::ios::binary) << content;
    return (path / name).string();
  }
  fs::path path;
};

TEST(Language, FollowsThePageElseTheDesktopAndPicksDictionaries) {
  // Locales starting with zh, in any case and with - or _ and an encoding suffix, give chinese;
  // everything else, including the empty string, gives english.
  for (auto [locale, language] : {std::pair{"zh", Language::chinese},
                                  {"zh-CN", Language::chinese},
                                  {"ZH_tw.UTF-8", Language::chinese},
                                  {"en", Language::english},
                                  {"de_DE", Language::english},
                                  {"", Language::english}})
    EXPECT_EQ(language_of(locale), language) << locale;
  const Env desktop{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}};
  // With both set, LC_MESSAGES decides the language even though LANG is English.
  EXPECT_EQ(desktop_language(environment(desktop)), Language::chinese) << "LC_MESSAGES before LANG";

  // An English desktop locale with an upper-case region picks that region's dictionary, and LC_ALL
  // beats LANG. Anything else falls back to en_US: a non-English locale, C, a lower-case region or
  // no variables.
  const std::pair<Env, std::vector<std::string>> english[] = {
      {{{"LANG", "en_GB.UTF-8"}}, {"en_GB"}}, {{{"LC_ALL", "en_AU"}, {"LANG", "en_GB.UTF-8"}}, {"en_AU"}},
      {{{"LANG", "de_DE.UTF-8"}}, {"en_US"}}, {{{"LANG", "C.UTF-8"}}, {"en_US"}},
      {{{"LANG", "en_gb"}}, {"en_US"}},       {{}, {"en_US"}},
  };
  for (const auto& [env, dictionaries] : english)
    EXPECT_EQ(spell_checking_languages(Language::english, environment(env)), dictionaries);
  // A Chinese page gets no dictionaries even on an English desktop.
  EXPECT_TRUE(spell_checking_languages(Language::chinese, environment({{"LANG", "en_US"}})).empty())
      << "an English dictionary would mark every Chinese word";
}

TEST(Language, ThePageSetsItAndLearnsWhichDictionariesAreInUse) {
  FakePlatform platform;
  Language language = Language::english;
  const Env env{{"LANG", "en_NZ.UTF-8"}};
  // The fake has only en_US and en_GB installed, so the answer for an en_NZ desktop lists en_US.
  auto english = locale_from_page(platform, {{"locale", "en"}}, language, environment(env));
  ASSERT_TRUE(english) << english.error();
  EXPECT_EQ(english.value(), (Json{{"spellChecking", {"en_US"}}})) << "no en_NZ dictionary here: en_US stands in";
  platform.dictionaries.push_back("en_NZ");
  // Once en_NZ is installed, en_NZ alone is passed to the platform.
  ASSERT_TRUE(locale_from_page(platform, {{"locale", "en-NZ"}}, language, environment(env)));
  EXPECT_EQ(platform.spell_checking, std::vector<std::string>{"en_NZ"});

  // Switching to Chinese sets the language and clears the platform's spell-checking list.
  auto chinese = locale_from_page(platform, {{"locale", "zh"}}, language, environment(env));
  ASSERT_TRUE(chinese);
  EXPECT_EQ(language, Language::chinese);
  EXPECT_TRUE(platform.spell_checking.empty());

  // A mistyped locale fails before anything changes, so language stays chinese.
  auto bad = locale_from_page(platform, {{"locale", 5}}, language, environment(env));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(),
            "invalid args `locale` for command `window:set_locale`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(language, Language::chinese);
}

// PATH contains a missing folder, a relative entry and the folder holding the installed binary.
// Exec uses the bare name because searching PATH finds that binary.
TEST(Autostart, TheEntryStartsThisProgramHiddenByTheNamePathFinds) {
  Folder folder;
  const std::string installed = folder.write("bin/zarnu-desktop", "");
  const std::string elsewhere = folder.write("my build/zarnu-desktop", "");
  const Env env{{"HOME", "/home/u"}, {"PATH", "/nonexistent:relative:" + (folder.path / "bin").string()}};
  auto entry = autostart_entry(environment(env), installed);
  ASSERT_TRUE(entry) << entry.error();
  // Without XDG_CONFIG_HOME, the entry goes under HOME/.config/autostart.
  EXPECT_EQ(entry.value().path, "/home/u/.config/autostart/example.zarnu.desktop.desktop");
  EXPECT_EQ(entry.value().exec, "zarnu-desktop --hidden");

  // This binary is not on PATH, so Exec holds its full path, quoted because "my build" contains a
  // space.
  auto built = autostart_entry(environment({{"XDG_CONFIG_HOME", "/cfg"}, {"PATH", "/usr/bin"}}), elsewhere);
  ASSERT_TRUE(built);
  EXPECT_EQ(built.value().path, "/cfg/autostart/example.zarnu.desktop.desktop");
  EXPECT_EQ(built.value().exec, "\"" + elsewhere + "\" --hidden");

  // This fails with neither HOME nor XDG_CONFIG_HOME set, and also when the path contains a line
  // break.
  EXPECT_FALSE(autostart_entry(environment({}), installed)) << "no HOME";
  EXPECT_FALSE(autostart_entry(environment({{"HOME", "/h"}}), "/opt/z\narnu")) << "a line break cannot be written";
}

TEST(Autostart, ExecArgumentsAreQuotedAsDesktopEntriesRequire) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/zarnu-desktop", "/usr/bin/zarnu-desktop"},
      {"/opt/100%/zarnu", "/opt/100%%/zarnu"},
      {"/home/u/my apps/zarnu", R"("/home/u/my apps/zarnu")"},
      {R"(/a"b/$HOME/`x`)", R"("/a\\"b/\\$HOME/\\`x\\`")"},
      {R"(/a\b)", R"("/a\\\\b")"},
  };
  for (auto [argument, quoted] : cases) EXPECT_EQ(exec_argument(argument), quoted) << argument;
}

TEST(Autostart, TurnsOnAndOffAndHonoursAnEntryTheUserSwitchedOff) {
  Folder folder;
  const AutostartEntry entry{(folder.path / "config/autostart/example.zarnu.desktop.desktop").string(),
                             "zarnu-desktop --hidden"};
  commands::Registry registry;
  // The commands are bound to this one entry. get_autostart reports whether the entry file exists
  // and starts the program.
  register_autostart_commands(registry, entry);
  auto enabled = [&registry] { return registry.invoke("get_autostart", Json::object()); };
  EXPECT_EQ(enabled().value(), (Json{{"enabled", false}}));

  auto on = registry.invoke("set_autostart", {{"enabled", true}});
  ASSERT_TRUE(on) << on.error();
  EXPECT_EQ(on.value(), (Json{{"enabled", true}}));
  std::ifstream in(entry.path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\nExec=zarnu-desktop --hidden\n"), std::string::npos) << text;
  // The written file begins with the group header and type, and holds the Exec line from the
  // entry.
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_EQ(enabled().value(), (Json{{"enabled", true}}));

  // Hidden=true or X-GNOME-Autostart-enabled=false inside [Desktop Entry] turns the entry off. The
  // same keys in another group are ignored.
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    EXPECT_FALSE(entry_starts_program(std::string("[Desktop Entry]\nExec=x\n") + off + "\n")) << off;
    EXPECT_TRUE(entry_starts_program(std::string("[Other Group]\n") + off + "\n")) << off;
  }

  // Turning it off deletes the file. Turning it off again still succeeds.
  ASSERT_TRUE(registry.invoke("set_autostart", {{"enabled", false}}));
  EXPECT_FALSE(fs::exists(entry.path));
  EXPECT_TRUE(registry.invoke("set_autostart", {{"enabled", false}})) << "already off";
  auto bad = registry.invoke("set_autostart", {{"enabled", "yes"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(),
            "invalid args `enabled` for command `set_autostart`: invalid type: string \"yes\", expected a boolean");

  // A 0500 folder stops the autostart subfolder from being created, so set_autostart fails with
  // the "cannot write" prefix. The check is skipped for root, whom permission bits do not stop.
  fs::create_directories(folder.path / "locked");
  ::chmod((folder.path / "locked").c_str(), 0500);
  const AutostartEntry locked{(folder.path / "locked/autostart/z.desktop").string(), "z"};
  if (::geteuid() != 0) {  // root writes anywhere
    auto refused = set_autostart(locked, true);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("autostart: cannot write ")) << refused.error();
  }
}

TEST(Screenshot, ServiceOutcomesBecomeTheTextsThePageRecognises) {
  // A failure with an empty reason reads "no reason given" rather than ending in an empty string.
  const std::pair<ScreenCapture, const char*> cases[] = {
      {{ScreenCapture::Outcome::cancelled, "", ""}, "screenshot: cancelled"},
      {{ScreenCapture::Outcome::unavailable, "", ""}, "screenshot: no screenshot service is available on this desktop"},
      {{ScreenCapture::Outcome::failed, "", "the portal timed out"},
       "screenshot: the screenshot service failed: the portal timed out"},
      {{ScreenCapture::Outcome::failed, "", ""}, "screenshot: the screenshot service failed: no reason given"},
  };
  for (const auto& [capture, text] : cases) EXPECT_EQ(screenshot_failure(capture), text);
}

TEST(Screenshot, APickedPictureIsCopiedIntoTheAppsFolderAndOldCopiesGo) {
  Folder folder;
  const std::string picture = folder.write("Pictures/Screenshot from 2024.png", "\x89PNG-data");
  const fs::path kept_in = folder.path / "app/screenshots";
  // shot-old is set 25 hours old and removed. shot-recent stays. unrelated, though 48 hours old,
  // stays because only shot- folders are cleaned.
  fs::create_directories(kept_in / "shot-old");
  fs::last_write_time(kept_in / "shot-old", fs::file_time_type::clock::now() - std::chrono::hours(25));
  fs::create_directories(kept_in / "shot-recent");
  fs::create_directories(kept_in / "unrelated");
  fs::last_write_time(kept_in / "unrelated", fs::file_time_type::clock::now() - std::chrono::hours(48));

  // The copy goes into a new shot- folder under its own file name. mime comes from the .png name,
  // and size counts the 9 bytes written.
  auto kept = keep_screenshot(picture, kept_in.string());
  ASSERT_TRUE(kept) << kept.error();
  const std::string copy = kept.value()["local_path"];
  EXPECT_TRUE(copy.starts_with(kept_in.string() + "/shot-"));
  EXPECT_TRUE(copy.ends_with("/Screenshot from 2024.png")) << "uploaded under its own name";
  EXPECT_EQ(kept.value(),
            (Json{{"local_path", copy}, {"name", "Screenshot from 2024.png"}, {"mime", "image/png"}, {"size", 9}}));
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "\x89PNG-data");
  EXPECT_FALSE(fs::exists(kept_in / "shot-old"));
  EXPECT_TRUE(fs::exists(kept_in / "shot-recent"));
  EXPECT_TRUE(fs::exists(kept_in / "unrelated")) << "only its own copies";

  // A source that no longer exists gives an error with the "cannot keep the picture" prefix.
  auto gone = keep_screenshot((folder.path / "vanished.png").string(), kept_in.string());
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("screenshot: cannot keep the picture: ")) << gone.error();
}

TEST(Screenshot, OneCaptureAtATimeAnsweredOnTheEventLoop) {
  Folder folder;
  const std::string picture = folder.write("a b.png", "png");
  auto platform = std::make_shared<FakePlatform>();
  auto& window = platform->add_window("main");
  ScreenshotTaker taker(platform, (folder.path / "kept").string());
  std::vector<Result<Json>> replies;
  auto reply = [&replies](Result<Json> r) { replies.push_back(std::move(r)); };

  // A second take while a capture is pending answers at once with the busy error, and the platform
  // is asked only once.
  taker.take(window, reply);
  taker.take(window, reply);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].error(), "screenshot: a screenshot is already being taken");
  EXPECT_EQ(platform->log, (testing::Log{"capture_screen main"}));

  // The file URI's %20 is decoded, so the copy is named "a b.png". The reply needs both queues
  // because the copy runs as a worker task.
  platform->capture_done({ScreenCapture::Outcome::picked, "file://" + folder.path.string() + "/a%20b.png", ""});
  EXPECT_EQ(replies.size(), 1u) << "the copy is made off the event loop";
  platform->run_workers();
  platform->run_main_queue();
  ASSERT_EQ(replies.size(), 2u);
  ASSERT_TRUE(replies[1]) << replies[1].error();
  EXPECT_EQ(replies[1].value()["name"], "a b.png");

  taker.take(window, reply);
  // A cancel answers at once, with no queue run.
  platform->capture_done({ScreenCapture::Outcome::cancelled, "", ""});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[2].error(), "screenshot: cancelled");
  taker.take(window, reply);
  // A picked result that is not a file URI fails with the URI in the text.
  platform->capture_done({ScreenCapture::Outcome::picked, "https://example.com/x.png", ""});
  EXPECT_EQ(replies.back().error(), "screenshot: the screenshot service gave no file: https://example.com/x.png");
  // No reply appears, which shows the taker is no longer busy after the previous outcomes.
  taker.take(window, reply);
  EXPECT_EQ(replies.size(), 4u) << "free again after every outcome";
}

// Attention is on only when there is unread content and the window is not both visible and active.
TEST(TrayAttention, SetByThePageExceptWhileTheUserLooksAtTheWindow) {
  struct Case {
    bool unread, visible, active, attention;
  };
  for (auto c : {Case{true, false, false, true}, Case{true, true, false, true}, Case{true, true, true, false},
                 Case{false, false, false, false}}) {
    FakePlatform platform;
    auto& window = platform.add_window("main");
    window.visible = c.visible;
    window.active = c.active;
    // The flag starts opposite to the expected value, so each case proves unread_from_page set it.
    platform.tray_attention = !c.attention;
    auto answer = unread_from_page(platform, window, {{"unread", c.unread}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value(), (Json{{"attention", c.attention}}));
    EXPECT_EQ(platform.tray_attention, c.attention);
  }
  FakePlatform platform;
  auto& window = platform.add_window("main");
  // Without the unread field, the call fails with a field-level error.
  auto bad = unread_from_page(platform, window, Json::object());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid args `unread` for command `window:set_unread`: missing field `unread`");
}

}  // namespace
}  // namespace zarnu::app
