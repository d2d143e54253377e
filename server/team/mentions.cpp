/*
 * Finds which agent a message @mentions by scanning each '@' in an ASCII-lowercased copy of the
 * text for each agent's lowercased name.
 */
#include "team/mentions.h"

#include <algorithm>
#include <cctype>

namespace zarnu::server {
namespace {

std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A name ends where a letter or digit of a longer word would continue it.
bool ends_name(const std::string& text, std::size_t at) {
  if (at >= text.size()) return true;
  auto c = static_cast<unsigned char>(text[at]);
  // Bytes of 0x80 and above count as continuing the name, so "@ann" followed directly by a Chinese
  // character does not mention Ann; '_' and '-' continue it too.
  return c < 0x80 && !std::isalnum(c) && c != '_' && c != '-';
}

}  // namespace

std::string mentioned_agent_id(const std::vector<nlohmann::json>& agents, const std::string& text) {
  const std::string hay = lower_ascii(text);
  std::string best_id;
  std::size_t best_length = 0;
  for (const auto& agent : agents) {
    if (!agent.is_object() || !agent.contains("name") || !agent["name"].is_string()) continue;
    const std::string name = lower_ascii(agent["name"].get<std::string>());
    // Names no longer than the best match so far are skipped, so on equal length the earlier agent
    // keeps the win. Example: with "Ann" and "Ann Lee", "@ann lee, please" first matches Ann at
    // length 3, then Ann Lee at 7, which wins.
    if (name.empty() || name.size() <= best_length) continue;
    for (std::size_t at = hay.find('@'); at != std::string::npos; at = hay.find('@', at + 1)) {
      // An '@' inside a word, as in "me@ann", is not a mention.
      bool starts_word = at == 0 || std::isspace(static_cast<unsigned char>(hay[at - 1]));
      if (starts_word && hay.compare(at + 1, name.size(), name) == 0 && ends_name(hay, at + 1 + name.size())) {
        best_id = agent.value("id", std::string());
        best_length = name.size();
        break;
      }
    }
  }
  return best_id;
}

}  // namespace zarnu::server
