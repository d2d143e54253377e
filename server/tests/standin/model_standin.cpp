/*
 * An HTTP server on its own thread that imitates a chat-completion API by following a Script: it
 * lists models, answers chat requests with either one JSON completion or a stream of server-sent
 * chunks, and fails when a turn says so. parse_script and parse_turn build that Script from JSON
 * as ordered turns plus a fallback; each chat request takes the next turn and uses the fallback
 * once they run out. Every chat request is recorded with the times of its first and last words,
 * readable through requests() or a route, and a new script can be put over HTTP. mutex_ guards
 * script_, next_turn_ and received_, which handler threads share.
 */
#include "model_standin.h"

#include <chrono>
#include <stdexcept>

namespace zarnu::standin {
namespace {

// Monotonic time, good only for comparing word timings within one run.
std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void pause_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Json error_body(const std::string& message, const std::string& type, const std::string& code) {
  return {{"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", code}}}};
}

// words = 3 gives "word1 word2 word3", which split_words turns into "word1", " word2", " word3".
std::string generated_answer(int words) {
  std::string out;
  for (int i = 1; i <= words; ++i) out += (i > 1 ? " word" : "word") + std::to_string(i);
  return out;
}

// A missing or null key takes the fallback; a wrong type throws, which the script route answers
// with 400.
int int_of(const Json& j, const char* key, int fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number_integer()) throw std::invalid_argument(std::string(key) + " must be a whole number");
  return it->get<int>();
}

bool flag_of(const Json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw std::invalid_argument(std::string(key) + " must be true or false");
  return it->get<bool>();
}

std::string text_of(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  // Integers become decimal text, so retryAfter 5 and "5" both give "5".
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  if (!it->is_string()) throw std::invalid_argument(std::string(key) + " must be a text");
  return it->get<std::string>();
}

Turn parse_turn(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("a turn must be an object");
  Turn t;
  t.status = int_of(j, "status", 200);
  t.retry_after = text_of(j, "retryAfter");
  t.error_body = text_of(j, "body");
  t.context_error = flag_of(j, "contextError", false);
  // contextError overrides any status field with 400.
  if (t.context_error) t.status = 400;
  std::string answer = text_of(j, "answer");
  // A positive words count replaces any answer text.
  if (int n = int_of(j, "words", 0); n > 0) answer = generated_answer(n);
  // An empty answer takes a fixed greeting, so every parsed turn has at least one word.
  t.words = split_words(answer.empty() ? "Hello from the stand-in model." : answer);
  t.pace_ms = int_of(j, "paceMs", 0);
  t.first_delay_ms = int_of(j, "firstDelayMs", 0);
  // -1 never equals a word index, so stalling and malformed output are off unless set.
  t.stall_after = int_of(j, "stallAfterWords", -1);
  t.malformed_after = int_of(j, "malformedAfterWords", -1);
  t.split_characters = flag_of(j, "splitCharacters", false);
  t.usage = flag_of(j, "usage", true);
  t.whole = flag_of(j, "whole", false);
  return t;
}

// Each chunk is one data line ended by a blank line.
std::string sse(const Json& chunk) { return "data: " + chunk.dump() + "\n\n"; }

Json chunk_with(const std::string& model, const Json& delta, const Json& finish) {
  return {{"id", "chatcmpl-standin"},
          {"object", "chat.completion.chunk"},
          {"created", 0},
          {"model", model},
          {"choices", Json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}})}};
}

// Where to cut `text` so that its first multi-byte character falls in two writes; 0 for none.
std::size_t cut_inside_character(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes from 0xC0 up begin a multi-byte UTF-8 character; cutting just after one leaves its
    // continuation bytes for the second write.
    if (static_cast<unsigned char>(text[i]) >= 0xC0) return i + 1;
  }
  return 0;
}

std::int64_t prompt_tokens(const Json& body) {
  std::size_t chars = 0;
  if (body.contains("messages") && body["messages"].is_array()) {
    for (const auto& m : body["messages"]) {
      if (m.is_object() && m.contains("content") && m["content"].is_string())
        chars += m["content"].get<std::string>().size();
    }
  }
  // Roughly four characters per token, plus one: 10 characters of content give 3.
  return static_cast<std::int64_t>(chars / 4 + 1);
}

}  // namespace

// Each space stays at the front of the next piece, so the pieces join back to the exact text: "a b
// c" gives "a", " b", " ", " c".
std::vector<std::string> split_words(const std::string& answer) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < answer.size()) {
    std::size_t next = answer.find(' ', start + 1);
    out.push_back(answer.substr(start, next == std::string::npos ? std::string::npos : next - start));
    start = next == std::string::npos ? answer.size() : next;
  }
  return out;
}

Script parse_script(const Json& j) {
  if (!j.is_object()) throw std::invalid_argument("the script must be an object");
  Script s;
  if (j.contains("models")) {
    if (!j["models"].is_array()) throw std::invalid_argument("models must be a list");
    // A models list present replaces what the Script held; absent, the Script's list stands.
    s.models.clear();
    for (const auto& m : j["models"]) {
      if (!m.is_string()) throw std::invalid_argument("models must be texts");
      s.models.push_back(m);
    }
  }
  s.required_key = text_of(j, "requireKey");
  s.models_status = int_of(j, "modelsStatus", 200);
  if (j.contains("turns")) {
    if (!j["turns"].is_array()) throw std::invalid_argument("turns must be a list");
    for (const auto& t : j["turns"]) s.turns.push_back(parse_turn(t));
  }
  // Without a "default" key an empty object is parsed, giving the greeting turn.
  s.fallback = parse_turn(j.value("default", Json::object()));
  return s;
}

ModelStandIn::ModelStandIn(Script script, const std::string& host, int port) : host_(host), script_(std::move(script)) {
  // A Script built in code may carry a fallback with no words; it is replaced so the fallback
  // always has words.
  if (script_.fallback.words.empty()) script_.fallback = parse_turn(Json::object());
  server_.Get("/v1/models", [this](const httplib::Request& req, httplib::Response& res) { answer_models(req, res); });
  server_.Post("/v1/chat/completions",
               [this](const httplib::Request& req, httplib::Response& res) { answer_chat(req, res); });
  server_.Get("/_standin/requests", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(requests_json().dump(), "application/json");
  });
  server_.Delete("/_standin/requests", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    received_.clear();
    res.status = 204;
  });
  server_.Put("/_standin/script", [this](const httplib::Request& req, httplib::Response& res) {
    try {
      set_script(parse_script(Json::parse(req.body)));
      res.status = 204;
    } catch (const std::exception& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  });
  // Port 0 binds any free port; a fixed port that fails to bind gives -1 and the constructor
  // throws.
  port_ = port == 0 ? server_.bind_to_any_port(host_) : (server_.bind_to_port(host_, port) ? port : -1);
  if (port_ < 0) throw std::runtime_error("the model stand-in could not bind " + host_);
  // The constructor waits until the server is listening, so callers can connect right away.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ModelStandIn::~ModelStandIn() { stop(); }

std::string ModelStandIn::base_url() const { return "http://" + host_ + ":" + std::to_string(port_) + "/v1"; }

void ModelStandIn::set_script(Script script) {
  std::lock_guard lock(mutex_);
  if (script.fallback.words.empty()) script.fallback = parse_turn(Json::object());
  script_ = std::move(script);
  // A new script starts again from its first turn.
  next_turn_ = 0;
}

std::vector<Received> ModelStandIn::requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

Json ModelStandIn::requests_json() const {
  Json out = Json::array();
  for (const auto& r : requests()) {
    out.push_back({{"authorization", r.authorization},
                   {"body", r.body},
                   {"firstWordNs", r.first_word_ns},
                   {"lastWordNs", r.last_word_ns}});
  }
  return out;
}

void ModelStandIn::stop() {
  // stopping_ is set first so stall loops and stream writes end; otherwise join could wait on a
  // stalled stream. Repeated calls skip stop and join through the checks.
  stopping_ = true;
  if (server_.is_running()) server_.stop();
  if (thread_.joinable()) thread_.join();
}

bool ModelStandIn::key_accepted(const httplib::Request& req, httplib::Response& res) {
  std::string wanted;
  {
    std::lock_guard lock(mutex_);
    wanted = script_.required_key;
  }
  // An empty required key lets every request through.
  if (wanted.empty() || req.get_header_value("Authorization") == "Bearer " + wanted) return true;
  res.status = 401;
  res.set_content(error_body("Incorrect API key provided.", "invalid_request_error", "invalid_api_key").dump(),
                  "application/json");
  return false;
}

void ModelStandIn::answer_models(const httplib::Request& req, httplib::Response& res) {
  if (!key_accepted(req, res)) return;
  std::lock_guard lock(mutex_);
  if (script_.models_status != 200) {
    res.status = script_.models_status;
    res.set_content(error_body("The model list failed.", "server_error", "").dump(), "application/json");
    return;
  }
  Json data = Json::array();
  for (const auto& m : script_.models) data.push_back({{"id", m}, {"object", "model"}, {"owned_by", "standin"}});
  res.set_content(Json{{"object", "list"}, {"data", data}}.dump(), "application/json");
}

void ModelStandIn::answer_chat(const httplib::Request& req, httplib::Response& res) {
  Json body = Json::parse(req.body, nullptr, false);
  Turn turn;
  std::size_t index = 0;
  std::vector<std::string> models;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded and a turn consumed before the key, body and model checks, so
    // rejected requests still appear and use up a turn.
    index = received_.size();
    received_.push_back(Received{req.get_header_value("Authorization"), body, 0, 0});
    turn = next_turn_ < script_.turns.size() ? script_.turns[next_turn_++] : script_.fallback;
    models = script_.models;
  }
  if (!key_accepted(req, res)) return;
  if (!body.is_object()) {
    res.status = 400;
    res.set_content(error_body("The body is not JSON.", "invalid_request_error", "").dump(), "application/json");
    return;
  }
  std::string model = body.value("model", "");
  if (std::find(models.begin(), models.end(), model) == models.end()) {
    res.status = 404;
    res.set_content(
        error_body("The model `" + model + "` does not exist.", "invalid_request_error", "model_not_found").dump(),
        "application/json");
    return;
  }
  if (turn.status != 200) {
    res.status = turn.status;
    if (!turn.retry_after.empty()) res.set_header("Retry-After", turn.retry_after);
    std::string answer = turn.error_body;
    if (answer.empty() && turn.context_error) {
      // The count given is the estimate plus 4096, always above the stated limit.
      answer = error_body("This model's maximum context length is 4096 tokens. However, your messages resulted in " +
                              std::to_string(prompt_tokens(body) + 4096) +
                              " tokens. Please reduce the length of the messages.",
                          "invalid_request_error", "context_length_exceeded")
                   .dump();
    }
    if (answer.empty()) answer = error_body("The stand-in was told to fail.", "server_error", "").dump();
    res.set_content(answer, "application/json");
    return;
  }
  // whole forces a single JSON answer even when the client asked to stream.
  bool stream = body.value("stream", false) && !turn.whole;
  // A usage chunk is streamed only when the turn allows it and the client set include_usage.
  bool usage = turn.usage && body.contains("stream_options") && body["stream_options"].is_object() &&
               body["stream_options"].value("include_usage", false);
  Json usage_json = {{"prompt_tokens", prompt_tokens(body)},
                     {"completion_tokens", static_cast<std::int64_t>(turn.words.size())},
                     {"total_tokens", prompt_tokens(body) + static_cast<std::int64_t>(turn.words.size())}};
  auto note_word = [this, index](bool first) {
    std::lock_guard lock(mutex_);
    // If received_ was cleared in the meantime the index is out of range and the timing is
    // dropped.
    if (index >= received_.size()) return;
    std::int64_t now = steady_ns();
    if (first) received_[index].first_word_ns = now;
    received_[index].last_word_ns = now;
  };
  if (!stream) {
    pause_ms(turn.first_delay_ms);
    std::string text;
    for (const auto& w : turn.words) text += w;
    // A whole answer records first and last word at the same instant.
    note_word(true);
    Json whole = {
        {"id", "chatcmpl-standin"},
        {"object", "chat.completion"},
        {"model", model},
        {"choices",
         Json::array(
             {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", "stop"}}})}};
    // Here usage follows turn.usage alone, whatever stream_options says.
    if (turn.usage) whole["usage"] = usage_json;
    res.set_content(whole.dump(), "application/json");
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_chunked_content_provider(
      "text/event-stream", [this, turn, model, usage, usage_json, note_word](std::size_t, httplib::DataSink& sink) {
        // A write fails once stopping or the client is gone, and returning false ends the
        // response.
        auto send = [&](const std::string& data) { return !stopping_ && sink.write(data.data(), data.size()); };
        // The first chunk carries the role with empty content and goes out before the first delay.
        if (!send(sse(chunk_with(model, {{"role", "assistant"}, {"content", ""}}, nullptr)))) return false;
        pause_ms(turn.first_delay_ms);
        for (std::size_t i = 0; i < turn.words.size(); ++i) {
          int sent = static_cast<int>(i);
          // At word index stall_after (0 means before any word) only a comment goes out every
          // fourth 50 ms tick, about every 200 ms, until stopping or a failed write.
          if (sent == turn.stall_after) {
            // Silence, with a comment now and then, until Zarnu gives up and hangs up.
            for (int tick = 0; !stopping_; ++tick) {
              pause_ms(50);
              if (tick % 4 == 3 && !send(": still thinking\n\n")) return false;
            }
            return false;
          }
          // A truncated JSON data line is sent and the response then ends normally.
          if (sent == turn.malformed_after) {
            send("data: {\"choices\": [{\"delta\": {\"content\": \"broken\n\n");
            sink.done();
            return true;
          }
          // The pace applies between words, not before the first.
          if (i > 0) pause_ms(turn.pace_ms);
          std::string piece = sse(chunk_with(model, {{"content", turn.words[i]}}, nullptr));
          std::size_t cut = turn.split_characters ? cut_inside_character(piece) : 0;
          if (cut > 0) {
            if (!send(piece.substr(0, cut))) return false;
            pause_ms(15);
            if (!send(piece.substr(cut))) return false;
          } else if (!send(piece)) {
            return false;
          }
          // Timing is noted after the word is written; the first word sets both times.
          note_word(i == 0);
        }
        // The end is an empty-delta chunk with finish_reason stop, the optional usage chunk with
        // empty choices, then the [DONE] line.
        send(sse(chunk_with(model, Json::object(), "stop")));
        if (usage) {
          send(sse({{"id", "chatcmpl-standin"},
                    {"object", "chat.completion.chunk"},
                    {"model", model},
                    {"choices", Json::array()},
                    {"usage", usage_json}}));
        }
        send("data: [DONE]\n\n");
        sink.done();
        return true;
      });
}

}  // namespace zarnu::standin
