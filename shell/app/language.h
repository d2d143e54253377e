#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data_dir.h"
#include "platform.h"
#include "result.h"

namespace zarnu::app {

// The languages the app speaks. The page tells the shell which one the user chose; until it
// does, the desktop's own language stands in.
enum class Language { english, chinese };

// "zh", "zh-CN", "zh_TW.UTF-8" are Chinese; anything else is English.
Language language_of(std::string_view locale);
// The desktop's language: LC_ALL, else LC_MESSAGES, else LANG.
Language desktop_language(const Environment& env);

// The dictionaries the composer's spelling is checked against. English uses the desktop's
// own English when it has one (en_GB), else en_US. Chinese turns checking off: there are no
// Chinese dictionaries, and an English one would mark every Chinese word.
std::vector<std::string> spell_checking_languages(Language language, const Environment& env);

// Sets the page's spelling dictionaries for `language`, falling back to en_US when the
// desktop's own English has no dictionary here. Resolves with the dictionaries in use.
Result<std::vector<std::string>> apply_spell_checking(platform::Platform& platform, Language language,
                                                      const Environment& env);

struct NoteText {
  std::string title;
  std::string body;
};

// Said once, the first time closing the window leaves Zarnu running in the tray.
NoteText close_to_tray_note(Language language);

// The page's "window:set_locale" call: {locale}. Sets `language` and the spelling
// dictionaries; answers {spellChecking: [the dictionaries in use]}.
Result<platform::Json> locale_from_page(platform::Platform& platform, const platform::Json& args, Language& language,
                                        const Environment& env);

}  // namespace zarnu::app
