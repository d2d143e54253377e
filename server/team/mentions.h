#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zarnu::server {

// The teammate an "@Name" in a message addresses: the active teammate whose name follows an "@"
// (at the start or after white space) and ends at a blank, punctuation or the end of the text,
// ignoring ASCII case; the longest name wins when several fit. Empty when nobody is mentioned.
std::string mentioned_agent_id(const std::vector<nlohmann::json>& agents, const std::string& text);

}  // namespace zarnu::server
