#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "live/journal.h"
#include "store/store.h"

namespace zarnu::server {

// What a written record means to the screens that show it: the notices to announce, none when
// nothing they show changed. The catalogue (names and fields) is in server/README.md.
std::vector<Notice> notices_for(const DocChange& change);

// Words added to a reply while it streams. `at` is where they go: the length of the text before
// them as the client counts it (UTF-16 code units), so a client that already has them can tell.
Notice reply_delta(const std::string& session_id, const std::string& event_id, std::size_t at, const std::string& text);

// The length of UTF-8 text in UTF-16 code units.
std::size_t utf16_length(const std::string& utf8);

}  // namespace zarnu::server
