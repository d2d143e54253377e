#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zarnu::server {

// The OpenAI-compatible chat-completions protocol as local model servers (Ollama, llama.cpp's
// server, vLLM, LM Studio) and hosted providers speak it: request bodies, streamed chunks,
// whole answers, model lists and error bodies. Pure functions; no network here.

struct TokenUsage {
  std::int64_t prompt = 0;
  std::int64_t completion = 0;
};

// POST {base}/chat/completions, streamed, asking for the usage in the last chunk.
nlohmann::json chat_request(const std::string& model, const nlohmann::json& messages);

// One `data:` payload of a streamed answer.
struct StreamPiece {
  bool done = false;      // "[DONE]"
  std::string text;       // the answer's words in this piece
  bool activity = false;  // the model is producing something (words, reasoning, a role)
  std::string finish_reason;
  std::optional<TokenUsage> usage;
  std::string model;
  std::optional<std::string> error;  // the server reported an error inside the stream
};
// Nothing when the payload is not a chunk this protocol knows.
std::optional<StreamPiece> parse_stream_data(const std::string& data);

// A whole (not streamed) answer: its text, usage and model; nothing when not understood.
struct WholeAnswer {
  std::string text;
  std::optional<TokenUsage> usage;
  std::string model;
};
std::optional<WholeAnswer> parse_whole_answer(const std::string& body);

// GET {base}/models: the model ids offered, in the server's order; nothing when not understood.
std::optional<std::vector<std::string>> parse_model_list(const std::string& body);

// What an error body says: {"error": {"message", "type", "code"}} or {"error": "text"} or
// {"message": ...}; the raw text when it is not JSON.
struct ErrorBody {
  std::string message;
  std::string type;
  std::string code;
};
ErrorBody parse_error_body(const std::string& body);

// True when a refusal says the conversation does not fit the model's context, in any of the
// ways the common servers put it.
bool is_context_overflow(int status, const ErrorBody& error);
// True when a 404 names the model rather than the address ("model_not_found", "model … not found").
bool names_missing_model(const ErrorBody& error);

}  // namespace zarnu::server
