#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace zarnu::standin {

using Json = nlohmann::json;

// How the stand-in answers one chat-completions request.
struct Turn {
  int status = 200;                // anything else: an error answer with that status
  std::string retry_after;         // sent as Retry-After with an error status
  std::string error_body;          // the error answer's body; empty: an OpenAI-style body
  bool context_error = false;      // 400 saying the conversation exceeds the context, as servers word it
  std::vector<std::string> words;  // the answer, sent one word per chunk (a word carries its leading space)
  int pace_ms = 0;                 // pause between words
  int first_delay_ms = 0;          // pause before the first word
  int stall_after = -1;            // after this many words, send nothing more (the connection stays open)
  int malformed_after = -1;        // after this many words, send a chunk that is not JSON
  bool split_characters = false;   // cut each chunk inside its first multi-byte character, sent in two writes
  bool usage = true;               // report usage in the last chunk when the request asks for it
  bool whole = false;              // answer in one JSON body even when streaming was asked for
};

// What the stand-in does: the models it offers, the key it wants, and one turn per completion
// request in order (then `fallback` for every later one).
struct Script {
  std::vector<std::string> models = {"standin-model"};
  std::string required_key;  // empty: any key or none
  int models_status = 200;
  std::vector<Turn> turns;
  Turn fallback;
};

// The script in its JSON form (a file, the control route), e.g.
// {"models": ["a"], "requireKey": "k", "turns": [{"status": 429, "retryAfter": "0"}, {"answer": "Hi"}],
//  "default": {"words": 200, "paceMs": 10}}. Throws std::invalid_argument on a malformed script.
Script parse_script(const Json& json);
// "Hello big world" → "Hello", " big", " world".
std::vector<std::string> split_words(const std::string& answer);

// One completion request as received: for the tests to check what the server sent.
struct Received {
  std::string authorization;
  Json body;
  std::int64_t first_word_ns = 0;  // steady clock, when the first and last words were written
  std::int64_t last_word_ns = 0;
};

// A small OpenAI-compatible model server for tests and benchmarks: GET /v1/models and
// POST /v1/chat/completions (streamed or whole), answering as its script says. Control routes:
// GET /_standin/requests (what it received), PUT /_standin/script (a new script; the turns start
// over), DELETE /_standin/requests.
class ModelStandIn {
 public:
  explicit ModelStandIn(Script script = {}, const std::string& host = "127.0.0.1", int port = 0);
  ~ModelStandIn();
  ModelStandIn(const ModelStandIn&) = delete;
  ModelStandIn& operator=(const ModelStandIn&) = delete;

  int port() const { return port_; }
  // The address Zarnu takes as its model server: "http://127.0.0.1:PORT/v1".
  std::string base_url() const;
  void set_script(Script script);
  std::vector<Received> requests() const;
  void stop();

 private:
  void answer_models(const httplib::Request& req, httplib::Response& res);
  void answer_chat(const httplib::Request& req, httplib::Response& res);
  bool key_accepted(const httplib::Request& req, httplib::Response& res);
  Json requests_json() const;

  httplib::Server server_;
  std::string host_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  Script script_;
  std::size_t next_turn_ = 0;
  std::vector<Received> received_;
  std::atomic<bool> stopping_{false};
};

}  // namespace zarnu::standin
