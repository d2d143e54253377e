#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu::server {

// What a teammate is told for one task, before it is fitted to the model's context.
struct PromptTurn {
  std::string role;  // "user" or "assistant"
  std::string content;
};
struct PromptFile {
  std::string name;
  std::string text;
};
struct Prompt {
  std::string instructions;         // the system message: who the teammate is and what it knows
  std::vector<PromptTurn> history;  // the chat before this task, oldest first
  std::string request;              // the task's text
  std::vector<PromptFile> files;    // text of the task's attached text files
};

// The messages sent to the model.
struct AssembledPrompt {
  nlohmann::json messages = nlohmann::json::array();
  std::int64_t estimated_tokens = 0;
  std::size_t history_kept = 0;
  std::size_t history_left_out = 0;
};

// A rough count of the tokens a text takes, without the model's tokenizer: a token per four
// ASCII bytes (rounded up) plus one per other character (a CJK character is about one token;
// accented letters are counted high, which errs on the safe side).
std::int64_t estimate_tokens(std::string_view text);

// Fits the prompt to a context of `context_tokens`: a quarter of it (at most 2048) stays free
// for the answer; the instructions and the request always go; then the attached files, cut
// when they do not fit; then as much history as still fits, newest kept. Consecutive messages
// of one role are joined, since some chat templates require turns to alternate.
AssembledPrompt assemble_prompt(const Prompt& prompt, std::int64_t context_tokens);

}  // namespace zarnu::server
