/*
 * Maps locale texts to the app's two languages, chooses spelling dictionaries and answers the
 * page's set_locale call. Only the language part of a locale matters, read from the first
 * non-empty of LC_ALL, LC_MESSAGES and LANG. locale_from_page writes the shared Language that the
 * main window's close-to-tray note reads, then applies the dictionaries through the platform.
 */
#include "language.h"

#include <algorithm>
#include <cctype>

#include "config.h"
#include "registry.h"

namespace zarnu::app {

namespace {

// The language part of a locale text, lower case: "zh" of "zh_CN.UTF-8".
std::string language_part(std::string_view locale) {
  // find_first_of gives npos when there is no separator, and substr then keeps the whole text:
  // "EN" becomes "en", an empty locale stays "".
  std::string part(locale.substr(0, locale.find_first_of("-_.@")));
  std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return std::tolower(c); });
  return part;
}

std::string desktop_locale(const Environment& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty value counts as unset, so LC_ALL="" falls through to LC_MESSAGES.
    if (const char* value = env(name); value && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

Language language_of(std::string_view locale) {
  return language_part(locale) == "zh" ? Language::chinese : Language::english;
}

Language desktop_language(const Environment& env) { return language_of(desktop_locale(env)); }

std::vector<std::string> spell_checking_languages(Language language, const Environment& env) {
  // An empty list turns checking off.
  if (language == Language::chinese) return {};
  const std::string locale = desktop_locale(env);
  // Trace: "en_GB.UTF-8" has '_' at index 2, the region ends at the '.' at index 5, so region "GB"
  // gives en_GB; "en-GB", "en_gb" or "C" all end with en_US.
  if (language_part(locale) == "en" && locale.size() >= 5 && locale[2] == '_') {
    const std::string region = locale.substr(3, locale.find_first_of(".@", 3) - 3);
    if (region.size() == 2 &&
        std::all_of(region.begin(), region.end(), [](unsigned char c) { return std::isupper(c); }))
      return {"en_" + region};
  }
  return {"en_US"};
}

Result<std::vector<std::string>> apply_spell_checking(platform::Platform& platform, Language language,
                                                      const Environment& env) {
  const auto wanted = spell_checking_languages(language, env);
  auto in_use = platform.set_spell_checking(wanted);
  const std::vector<std::string> fallback{"en_US"};
  // Retried only when the platform accepted the list but enabled none, checking was not meant to
  // be off, and en_US was not already asked for; e.g. en_GB without a dictionary here falls back
  // to en_US. A failed first call is returned unchanged.
  if (in_use && in_use.value().empty() && !wanted.empty() && wanted != fallback)
    in_use = platform.set_spell_checking(fallback);
  return in_use;
}

NoteText close_to_tray_note(Language language) {
  // The tray menu's items are the same in both languages ("Show Zarnu", "Hide", "Quit").
  if (language == Language::chinese)
    return {"Zarnu 仍在运行", "关闭窗口后，Zarnu 会在托盘中继续运行。要退出，请在托盘菜单中选择“Quit”。"};
  return {"Zarnu is still running",
          "Closing the window keeps Zarnu running in the tray. To quit, choose “Quit” in its tray menu."};
}

Result<platform::Json> locale_from_page(platform::Platform& platform, const platform::Json& args, Language& language,
                                        const Environment& env) {
  const std::string call(set_locale_call);
  // A bad argument passes the helper's text through as is; spelling failures below are prefixed
  // with the call name instead.
  auto locale = commands::string_arg(args, call, "locale");
  if (!locale) return Result<platform::Json>::failure(locale.error());
  // The language is set before spelling is applied, so a spelling failure still leaves the new
  // language in place.
  language = language_of(locale.value());
  auto checking = apply_spell_checking(platform, language, env);
  if (!checking) return Result<platform::Json>::failure(call + ": " + checking.error());
  return platform::Json{{"spellChecking", checking.value()}};
}

}  // namespace zarnu::app
