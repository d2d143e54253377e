/*
 * Fits a prompt into a model's context, counting tokens with a byte-class estimate instead of a
 * tokenizer. assemble_prompt sets a budget and always spends it on the instructions and the
 * request. It then fits attached files in order, cutting an overflowing file or replacing it with
 * a note. Last, it keeps history from the newest turn backwards, while add_message joins
 * neighbouring messages of the same role as they are built.
 */
#include "model/prompt.h"

#include <algorithm>

namespace zarnu::server {
namespace {

constexpr std::int64_t kPerMessage = 4;  // role and framing tokens of one message

// The sequence length comes from the lead byte alone. Callers clamp it to the bytes left, so a cut
// sequence at the end never reads past the string.
std::size_t char_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The longest prefix of whole characters that stays within `tokens`.
std::string cut_to_tokens(const std::string& text, std::int64_t tokens) {
  std::int64_t ascii = 0, other = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = std::min(char_length(c), text.size() - i);
    std::int64_t next_ascii = ascii + (n == 1 ? 1 : 0), next_other = other + (n == 1 ? 0 : 1);
    // Uses the same formula as estimate_tokens, checked before each character is taken. With
    // tokens = 2, eight ASCII bytes give (8+3)/4 = 2 and fit; a ninth gives 3 and stops the cut.
    if ((next_ascii + 3) / 4 + next_other > tokens) break;
    ascii = next_ascii;
    other = next_other;
    i += n;
  }
  return text.substr(0, i);
}

void add_message(nlohmann::json& messages, const std::string& role, const std::string& content) {
  // System messages are never merged, so the instructions stay a message of their own.
  if (!messages.empty() && messages.back()["role"] == role && role != "system") {
    messages.back()["content"] = messages.back()["content"].get<std::string>() + "\n\n" + content;
    return;
  }
  messages.push_back({{"role", role}, {"content", content}});
}

}  // namespace

std::int64_t estimate_tokens(std::string_view text) {
  std::int64_t ascii = 0, other = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = std::min(char_length(c), text.size() - i);
    (n == 1 ? ascii : other) += 1;
    i += n;
  }
  return (ascii + 3) / 4 + other;
}

AssembledPrompt assemble_prompt(const Prompt& prompt, std::int64_t context_tokens) {
  AssembledPrompt out;
  // For 8192 tokens the budget is 8192 - 2048 = 6144; for 4000 it is 4000 - 1000 = 3000.
  std::int64_t budget = context_tokens - std::min<std::int64_t>(2048, context_tokens / 4);
  std::int64_t used = estimate_tokens(prompt.instructions) + estimate_tokens(prompt.request) + 2 * kPerMessage;

  auto left_out = [](const PromptFile& file) {
    return "\n\n[" + file.name + " is attached but left out: it does not fit the model's context.]";
  };
  // Room is kept for the note on every later file, so that a file cut to fit leaves space to say
  // which files did not.
  std::int64_t later_notes = 0;
  for (const auto& file : prompt.files) later_notes += estimate_tokens(left_out(file));
  std::string request = prompt.request;
  for (const auto& file : prompt.files) {
    // A file's own note leaves the reserve before the file is weighed, since that note is needed
    // only if this file is dropped.
    later_notes -= estimate_tokens(left_out(file));
    std::string head = "\n\n--- Attached file: " + file.name + " ---\n";
    std::int64_t cost = estimate_tokens(head) + estimate_tokens(file.text);
    if (used + cost + later_notes <= budget) {
      request += head + file.text;
      used += cost;
      continue;
    }
    std::string note = "\n[The rest of " + file.name + " is left out: it does not fit the model's context.]";
    std::int64_t room = budget - used - later_notes - estimate_tokens(head) - estimate_tokens(note);
    // With under 64 tokens of room a cut would say little, so only the left-out note is added.
    if (room >= 64) {
      std::string part = cut_to_tokens(file.text, room);
      request += head + part + note;
      used += estimate_tokens(head) + estimate_tokens(part) + estimate_tokens(note);
    } else {
      request += left_out(file);
      used += estimate_tokens(left_out(file));
    }
  }

  std::size_t first_kept = prompt.history.size();
  while (first_kept > 0) {
    const auto& turn = prompt.history[first_kept - 1];
    std::int64_t cost = estimate_tokens(turn.content) + kPerMessage;
    // History stops at the first turn that does not fit. Older turns are dropped even when they
    // are small enough to fit.
    if (used + cost > budget) break;
    used += cost;
    --first_kept;
  }
  out.history_kept = prompt.history.size() - first_kept;
  out.history_left_out = first_kept;

  add_message(out.messages, "system", prompt.instructions);
  for (std::size_t i = first_kept; i < prompt.history.size(); ++i)
    add_message(out.messages, prompt.history[i].role, prompt.history[i].content);
  add_message(out.messages, "user", request);
  out.estimated_tokens = used;
  return out;
}

}  // namespace zarnu::server
