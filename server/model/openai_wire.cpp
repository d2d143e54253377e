/*
 * Turns the JSON of an OpenAI-style chat server into plain values: a streamed request body, one
 * parsed stream payload, a whole answer, a model id list and an error body. Two checks then read
 * an error body for a conversation that is too long or a model that is missing. Each parser reads
 * JSON with exceptions off and returns nothing instead of throwing when the shape is not
 * understood. The stream parser sends in-stream errors through parse_error_body, and both checks
 * take that function's result, so error wording is read in one place.
 */
#include "model/openai_wire.h"

#include <algorithm>
#include <cctype>

namespace zarnu::server {
namespace {

using Json = nlohmann::json;

// Gives empty for a missing key, for a non-object and for any type other than string or integer.
// Integers become their decimal text, so an error code sent as 400 compares as "400".
std::string text_member(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return {};
}

// Missing or non-numeric counts read as 0. When both are 0 the usage counts as absent, so
// {"prompt_tokens":0,"completion_tokens":0} reports no usage.
std::optional<TokenUsage> usage_of(const Json& obj) {
  auto it = obj.find("usage");
  if (it == obj.end() || !it->is_object()) return std::nullopt;
  TokenUsage u;
  auto number = [&](const char* key) -> std::int64_t {
    auto v = it->find(key);
    return v != it->end() && v->is_number() ? v->get<std::int64_t>() : 0;
  };
  u.prompt = number("prompt_tokens");
  u.completion = number("completion_tokens");
  if (u.prompt == 0 && u.completion == 0) return std::nullopt;
  return u;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

Json chat_request(const std::string& model, const Json& messages) {
  return {{"model", model}, {"messages", messages}, {"stream", true}, {"stream_options", {{"include_usage", true}}}};
}

std::optional<StreamPiece> parse_stream_data(const std::string& data) {
  StreamPiece piece;
  auto start = data.find_first_not_of(" \t\r\n");
  // The end marker may have whitespace before it. It is checked before JSON parsing because
  // "[DONE]" is not JSON.
  if (start != std::string::npos && data.compare(start, 6, "[DONE]") == 0) {
    piece.done = true;
    return piece;
  }
  Json chunk = Json::parse(data, nullptr, false);
  if (chunk.is_discarded() || !chunk.is_object()) return std::nullopt;
  // An object error is rewrapped as {"error": …} so its message, type and code are read. Any other
  // error value, such as a string, is read from the whole chunk, where parse_error_body can also
  // fall back to a top-level message or detail.
  if (auto err = chunk.find("error"); err != chunk.end() && !err->is_null()) {
    ErrorBody e = parse_error_body(err->is_object() ? Json{{"error", *err}}.dump() : chunk.dump());
    piece.error = e.message.empty() ? std::string("error") : e.message;
    return piece;
  }
  piece.model = text_member(chunk, "model");
  piece.usage = usage_of(chunk);
  auto choices = chunk.find("choices");
  // A chunk without choices counts only when it carries usage, as the final chunk does when
  // include_usage is requested.
  if (choices == chunk.end()) {
    if (!piece.usage) return std::nullopt;  // neither words nor usage: not a chunk
    return piece;
  }
  if (!choices->is_array()) return std::nullopt;
  for (const auto& choice : *choices) {
    if (!choice.is_object()) return std::nullopt;
    // Only the first choice's words are kept. A choice without an index is treated as the first.
    if (auto index = choice.find("index"); index != choice.end() && index->is_number() && index->get<int>() != 0)
      continue;
    if (auto delta = choice.find("delta"); delta != choice.end() && delta->is_object()) {
      auto content = delta->find("content");
      if (content != delta->end() && !content->is_null()) {
        // Content that is not a string rejects the whole payload rather than dropping just those
        // words.
        if (!content->is_string()) return std::nullopt;
        piece.text += content->get<std::string>();
      }
      // A model that reasons before it answers is at work too; a bare role is not a word yet.
      for (const char* key : {"reasoning_content", "reasoning", "tool_calls"}) {
        auto it = delta->find(key);
        if (it != delta->end() && !it->is_null() && !(it->is_string() && it->get<std::string>().empty()))
          piece.activity = true;
      }
    }
    // When several kept choices give a finish reason, the last non-empty one wins.
    std::string reason = text_member(choice, "finish_reason");
    if (!reason.empty()) piece.finish_reason = reason;
  }
  if (!piece.text.empty()) piece.activity = true;
  return piece;
}

std::optional<WholeAnswer> parse_whole_answer(const std::string& body) {
  Json j = Json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto choices = j.find("choices");
  if (choices == j.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) return std::nullopt;
  const Json& first = (*choices)[0];
  WholeAnswer out;
  // Chat answers carry the text in message.content. Completion-style answers carry it in the
  // choice's own text.
  if (auto message = first.find("message"); message != first.end() && message->is_object()) {
    out.text = text_member(*message, "content");
  } else {
    out.text = text_member(first, "text");
  }
  out.usage = usage_of(j);
  out.model = text_member(j, "model");
  return out;
}

std::optional<std::vector<std::string>> parse_model_list(const std::string& body) {
  Json j = Json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const Json* list = nullptr;
  // "data" is checked before "models", so a body with both uses "data".
  for (const char* key : {"data", "models"}) {
    if (auto it = j.find(key); it != j.end() && it->is_array()) {
      list = &*it;
      break;
    }
  }
  if (!list) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& m : *list) {
    std::string id = text_member(m, "id");
    // Each entry is named by id, else model, else name. Unnamed entries are skipped, and a
    // repeated id keeps its first position.
    if (id.empty()) id = text_member(m, "model");
    if (id.empty()) id = text_member(m, "name");
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

ErrorBody parse_error_body(const std::string& body) {
  ErrorBody out;
  Json j = Json::parse(body, nullptr, false);
  // A body that is not a JSON object is kept whole as the message, so plain-text or HTML refusals
  // still reach the user.
  if (!j.is_object()) {
    out.message = body;
    return out;
  }
  auto err = j.find("error");
  if (err != j.end() && err->is_object()) {
    out.message = text_member(*err, "message");
    out.type = text_member(*err, "type");
    out.code = text_member(*err, "code");
  } else if (err != j.end() && err->is_string()) {
    out.message = err->get<std::string>();
  }
  // Top-level message and detail fill in only when the error member gave no message.
  if (out.message.empty()) out.message = text_member(j, "message");
  if (out.message.empty()) out.message = text_member(j, "detail");
  if (out.code.empty()) out.code = text_member(j, "code");
  return out;
}

bool is_context_overflow(int status, const ErrorBody& error) {
  // Any other status is never read as an overflow, whatever the wording. All comparisons below
  // ignore case.
  if (status != 400 && status != 413 && status != 422 && status != 500) return false;
  std::string code = lower(error.code), type = lower(error.type), message = lower(error.message);
  if (code == "context_length_exceeded" || type.find("exceed_context") != std::string::npos) return true;
  for (const char* phrase : {"context length", "context window", "context size", "maximum context", "context_length",
                             "too many tokens", "exceeds the available context", "prompt is too long"}) {
    if (message.find(phrase) != std::string::npos) return true;
  }
  return false;
}

bool names_missing_model(const ErrorBody& error) {
  std::string code = lower(error.code), message = lower(error.message);
  if (code == "model_not_found") return true;
  // The message must mention "model" and also contain a not-found phrase, so "page not found"
  // alone does not count.
  return message.find("model") != std::string::npos &&
         (message.find("not found") != std::string::npos || message.find("does not exist") != std::string::npos ||
          message.find("not exist") != std::string::npos);
}

}  // namespace zarnu::server
