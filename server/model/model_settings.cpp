/*
 * Keeps each owner's model-server settings as one document in the store, layers them over startup
 * defaults, and checks addresses, keys and limits before anything is written. settings() builds
 * the effective values: defaults first, then the owner's document, whose API key is stored sealed
 * by secrets_ and opened only on read. save and reset write through change_record, which runs in a
 * store transaction and then drops the owner's last test result. test and models reach the server
 * through fetch_model_list. mutex_ guards two in-memory maps: last_check_, the status that view
 * returns, and lists_, model lists cached for one minute per address and key.
 */
#include "model/model_settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "common/api_error.h"
#include "common/clock.h"
#include "common/ids.h"
#include "store/workspace.h"

namespace zarnu::server {
namespace {

using Json = nlohmann::json;

// A stored document counts as settings only when it has this kind and the owner's id.
constexpr const char* kKind = "model_settings";
constexpr auto kListFreshFor = std::chrono::minutes(1);
constexpr int kDefaultContextTokens = 8192;

// Each owner has exactly one settings document, with the id "mdl_" followed by the owner.
std::string doc_id(const std::string& owner) { return "mdl_" + owner; }

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextDeleter {
  void operator()(char* p) const { curl_free(p); }
};

// One part of a parsed address; empty when absent.
std::string url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return {};
  // Handing raw to owned means curl_free runs on every return path.
  std::unique_ptr<char, TextDeleter> owned(raw);
  return raw ? std::string(raw) : std::string();
}

std::unique_ptr<CURLU, UrlDeleter> parse_url(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  // Returns null when curl cannot allocate a handle or cannot parse the text as a URL.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
  return url;
}

std::string trim(const std::string& s) {
  // Strips spaces, tabs, CR and LF from both ends. Text made only of these comes back empty.
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool has_control_or_space(const std::string& s) {
  // Every byte up to 0x20, the space included, and DEL counts. Bytes above 0x7f, such as UTF-8,
  // pass.
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

int int_member(const Json& body, const char* key, int fallback) {
  auto it = body.find(key);
  // A missing or non-integer member gives the fallback.
  return it != body.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// An optional whole number in [lo, hi]; a 400 with `code` otherwise.
std::optional<int> checked_int(const Json& body, const char* key, int lo, int hi, const char* code) {
  auto it = body.find(key);
  // An absent or null member means "not given", so callers leave the stored value as it is.
  if (it == body.end() || it->is_null()) return std::nullopt;
  // Reading the value as 64 bits means a number beyond int range, such as 5000000000, fails the
  // range test and is not wrapped first.
  if (!it->is_number_integer() || it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi) {
    throw bad_request(
        code, std::string(key) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  }
  return it->get<int>();
}

std::optional<std::string> checked_text(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw bad_request("INVALID_BODY", std::string(key) + " must be a text");
  // The result is trimmed, so a value of only whitespace comes back as empty text, which the
  // callers read as "clear" for apiKey.
  return trim(it->get<std::string>());
}

std::string checked_model(const std::string& model) {
  if (model.size() > 256 || has_control_or_space(model))
    throw bad_request("INVALID_MODEL", "model must be a model name without spaces, at most 256 bytes");
  return model;
}

std::string checked_key(const std::string& key) {
  if (key.size() > 4096 || has_control_or_space(key))
    throw bad_request("INVALID_API_KEY", "apiKey must be one word without spaces, at most 4096 bytes");
  return key;
}

// Turns the reason from normalized_base_url into a 400 INVALID_BASE_URL error.
std::string checked_base_url(const std::string& text) {
  std::string why;
  auto url = normalized_base_url(text, why);
  if (!url) throw bad_request("INVALID_BASE_URL", why);
  return *url;
}

Json error_json(const ModelError& e, const ModelSettings& s) {
  // The message is always English here, because zh is left at its default.
  Json out = {{"code", e.code}, {"message", model_error_message(e, s.base_url, s.model)}};
  // httpStatus appears only when the error carries a non-zero status.
  if (e.http_status) out["httpStatus"] = e.http_status;
  return out;
}

}  // namespace

std::optional<std::string> normalized_base_url(const std::string& text, std::string& why) {
  std::string url = trim(text);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.empty()) {
    why = "baseUrl is required, for example http://127.0.0.1:11434/v1";
    return std::nullopt;
  }
  if (url.size() > 2048 || has_control_or_space(url)) {
    why = "baseUrl must be one address without spaces, at most 2048 bytes";
    return std::nullopt;
  }
  auto parsed = parse_url(url);
  std::string scheme = parsed ? url_part(parsed.get(), CURLUPART_SCHEME) : "";
  // Only http and https pass, and the text itself must also contain "://".
  if (!parsed || (scheme != "http" && scheme != "https") || url.find("://") == std::string::npos) {
    why = "baseUrl must be an http:// or https:// address";
    return std::nullopt;
  }
  if (url_part(parsed.get(), CURLUPART_HOST).empty()) {
    why = "baseUrl needs a host name";
    return std::nullopt;
  }
  // Credentials in the address are refused, so the key lives only in apiKey.
  if (!url_part(parsed.get(), CURLUPART_USER).empty() || !url_part(parsed.get(), CURLUPART_PASSWORD).empty()) {
    why = "baseUrl must not carry a user name or password; put the key in apiKey";
    return std::nullopt;
  }
  // Also checks the raw text for '?' or '#', in case the parsed parts come back empty.
  if (!url_part(parsed.get(), CURLUPART_QUERY).empty() || !url_part(parsed.get(), CURLUPART_FRAGMENT).empty() ||
      url.find_first_of("?#") != std::string::npos) {
    why = "baseUrl must not have a query or fragment";
    return std::nullopt;
  }
  return url;
}

bool is_local_address(const std::string& base_url) {
  auto parsed = parse_url(base_url);
  if (!parsed) return false;
  std::string host = url_part(parsed.get(), CURLUPART_HOST);
  // Host matching ignores case.
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  if (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0) return true;
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

// A bad --model-url stops startup with runtime_error. An environment key containing spaces or
// control bytes only triggers a warning and is dropped.
ModelService::ModelService(Store& store, ModelDefaults defaults, const std::string& key_file)
    : store_(store), defaults_(std::move(defaults)), secrets_(key_file) {
  if (!defaults_.base_url.empty()) {
    std::string why;
    auto url = normalized_base_url(defaults_.base_url, why);
    if (!url) throw std::runtime_error("--model-url: " + why);
    defaults_.base_url = *url;
  }
  if (has_control_or_space(defaults_.api_key)) {
    std::cerr << "zarnu-server: ZARNU_MODEL_API_KEY holds spaces or control characters; it is not used\n";
    defaults_.api_key.clear();
  }
}

ModelSettings ModelService::settings(const std::string& owner) {
  ModelSettings s;
  s.base_url = defaults_.base_url;
  s.model = defaults_.model;
  s.api_key = defaults_.api_key;
  s.key_source = s.api_key.empty() ? "" : "environment";
  // Without a stored document, source is "options" when a default address exists and "default"
  // otherwise, and the model is enabled only with a default address.
  s.source = defaults_.base_url.empty() ? "default" : "options";
  s.enabled = !defaults_.base_url.empty();
  auto doc = store_.get(doc_id(owner));
  // A missing document, or one of another kind or owner, leaves the defaults as they are.
  if (!doc || doc->kind != kKind || doc->owner != owner) return s;
  const Json& b = doc->body;
  s.source = "settings";
  // Once a document exists, its mode alone decides whether the model is enabled, whatever the
  // defaults say.
  s.enabled = text_of(b, "mode") == "model";
  if (b.contains("baseUrl") && b["baseUrl"].is_string()) s.base_url = b["baseUrl"];
  if (b.contains("model") && b["model"].is_string()) s.model = b["model"];
  // A sealed key that cannot be opened yields no key at all, not the environment key.
  // `_keyCleared` also hides the environment key.
  if (std::string sealed = text_of(b, "_apiKey"); !sealed.empty()) {
    auto key = secrets_.open(sealed);
    s.api_key = key.value_or("");
    s.key_source = key ? "settings" : "";
  } else if (b.value("_keyCleared", false)) {
    s.api_key.clear();
    s.key_source.clear();
  }
  // Stored limits that are missing or not integers keep the values already in s. The context size
  // falls back to 8192.
  s.context_tokens = int_member(b, "contextTokens", kDefaultContextTokens);
  s.timeouts.connect_ms = int_member(b, "connectTimeoutMs", s.timeouts.connect_ms);
  s.timeouts.first_word_ms = int_member(b, "firstWordTimeoutMs", s.timeouts.first_word_ms);
  s.timeouts.word_gap_ms = int_member(b, "wordGapTimeoutMs", s.timeouts.word_gap_ms);
  return s;
}

// Never returns the key itself, only keySet and keySource.
Json ModelService::view(const std::string& owner) {
  ModelSettings s = settings(owner);
  auto or_null = [](const std::string& v) { return v.empty() ? Json(nullptr) : Json(v); };
  Json warning = nullptr;
  if (s.base_url.rfind("http://", 0) == 0 && !is_local_address(s.base_url)) {
    warning = {{"code", "PLAIN_HTTP_REMOTE"},
               {"message",
                "This address is on another machine and uses http://: the API key and the conversation would "
                "travel unencrypted. Use https:// for a model server on another machine."}};
  }
  Json status = nullptr;
  {
    std::lock_guard lock(mutex_);
    // status is the owner's last test result. It is null after any save or reset, and null until
    // the first test.
    if (auto it = last_check_.find(owner); it != last_check_.end()) status = it->second;
  }
  return {{"mode", s.enabled ? "model" : "simulated"},
          {"baseUrl", or_null(s.base_url)},
          {"model", or_null(s.model)},
          {"keySet", !s.api_key.empty()},
          {"keySource", or_null(s.key_source)},
          {"contextTokens", s.context_tokens},
          {"connectTimeoutMs", s.timeouts.connect_ms},
          {"firstWordTimeoutMs", s.timeouts.first_word_ms},
          {"wordGapTimeoutMs", s.timeouts.word_gap_ms},
          {"source", s.source},
          {"warning", warning},
          {"status", status}};
}

// Every field is checked before change_record runs, so a bad field leaves the stored document
// untouched. baseUrl is required: a missing or empty value fails.
Json ModelService::save(const std::string& owner, const Json& body) {
  if (!body.is_object()) throw bad_request("INVALID_BODY", "The request body must be a JSON object");
  std::string base_url = checked_base_url(checked_text(body, "baseUrl").value_or(""));
  auto model = checked_text(body, "model");
  if (model) checked_model(*model);
  auto key = checked_text(body, "apiKey");
  if (key && !key->empty()) checked_key(*key);
  // Sealing a non-empty key needs secrets_ ready; otherwise the request fails with 503 and nothing
  // is stored.
  if (key && !key->empty() && !secrets_.ready())
    throw ApiError(503, "KEY_STORAGE_NOT_READY", "The key cannot be sealed: " + secrets_.reason());
  auto context = checked_int(body, "contextTokens", 256, 2097152, "INVALID_CONTEXT_TOKENS");
  auto connect = checked_int(body, "connectTimeoutMs", 100, 600000, "INVALID_TIMEOUT");
  auto first_word = checked_int(body, "firstWordTimeoutMs", 100, 600000, "INVALID_TIMEOUT");
  auto word_gap = checked_int(body, "wordGapTimeoutMs", 100, 600000, "INVALID_TIMEOUT");
  // Sets mode to "model". Fields not given in the body keep their stored values.
  change_record(owner, [&](Json& b) {
    b["mode"] = "model";
    b["baseUrl"] = base_url;
    if (model) b["model"] = *model;
    // An empty apiKey removes the sealed key and sets `_keyCleared`, so settings() also ignores
    // the environment key. A new key clears that flag.
    if (key && key->empty()) {
      b.erase("_apiKey");
      b["_keyCleared"] = true;
    } else if (key) {
      b["_apiKey"] = secrets_.seal(*key);
      b.erase("_keyCleared");
    }
    if (context) b["contextTokens"] = *context;
    if (connect) b["connectTimeoutMs"] = *connect;
    if (first_word) b["firstWordTimeoutMs"] = *first_word;
    if (word_gap) b["wordGapTimeoutMs"] = *word_gap;
  });
  return view(owner);
}

// Clearing both `_apiKey` and `_keyCleared` means settings() falls back to the environment key, if
// one exists.
Json ModelService::reset(const std::string& owner) {
  // Back to the simulated team; the address stays for next time, the key does not.
  change_record(owner, [](Json& b) {
    b["mode"] = "simulated";
    b.erase("_apiKey");
    b.erase("_keyCleared");
  });
  return view(owner);
}

// Applies the unsaved values from the body over the stored ones for this one call and never stores
// them. Only the connect timeout can be overridden.
Json ModelService::test(const std::string& owner, const Json& body) {
  if (!body.is_object()) throw bad_request("INVALID_BODY", "The request body must be a JSON object");
  ModelSettings s = settings(owner);
  if (auto url = checked_text(body, "baseUrl"); url && !url->empty()) {
    std::string checked = checked_base_url(*url);
    // The stored key belongs to the stored address: an address not saved yet gets only a key
    // given with it.
    if (checked != s.base_url) s.api_key.clear();
    s.base_url = checked;
  }
  if (auto model = checked_text(body, "model")) s.model = checked_model(*model);
  // An apiKey of "" tests with no key at all.
  if (auto key = checked_text(body, "apiKey")) s.api_key = key->empty() ? std::string() : checked_key(*key);
  if (auto connect = checked_int(body, "connectTimeoutMs", 100, 600000, "INVALID_TIMEOUT"))
    s.timeouts.connect_ms = *connect;

  Json result = {{"ok", false}, {"baseUrl", s.base_url.empty() ? Json(nullptr) : Json(s.base_url)}};
  std::optional<ModelError> error;
  std::vector<std::string> ids;
  if (s.base_url.empty()) {
    error = model_failure(model_error::kNotConfigured);
  } else {
    // stopping_ serves as the stop flag.
    auto list = fetch_model_list(s.endpoint(), &stopping_);
    if (!list.ok()) {
      error = list.error;
    } else {
      ids = list.value->ids;
      // The fetched list is cached under the address and key, so models() reuses it for one
      // minute.
      remember_list(s, ids);
      result["latencyMs"] = list.value->latency_ms;
      result["models"] = ids;
      // A named model missing from the list gives MODEL_NOT_OFFERED together with the list. With
      // no model named, an empty list gives NO_MODELS, and a non-empty one succeeds.
      if (!s.model.empty() && std::find(ids.begin(), ids.end(), s.model) == ids.end()) {
        error = model_failure(model_error::kModelNotOffered);
        error->offered = ids;
      } else if (s.model.empty() && ids.empty()) {
        error = model_failure(model_error::kNoModels);
      }
    }
  }
  // With no model named and the list {"a", "b"}, the reported model is "a".
  std::string model = s.model.empty() && !ids.empty() ? ids.front() : s.model;
  result["model"] = model.empty() ? Json(nullptr) : Json(model);
  if (error) {
    result["error"] = error_json(*error, s);
  } else {
    result["ok"] = true;
  }
  // This summary is what view later shows as status. It holds modelCount, not the ids.
  Json status = {{"ok", result["ok"]}, {"checkedAt", now_iso()}, {"baseUrl", result["baseUrl"]}};
  if (result.contains("latencyMs")) status["latencyMs"] = result["latencyMs"];
  if (result.contains("models")) status["modelCount"] = ids.size();
  if (error) status["error"] = result["error"];
  std::lock_guard lock(mutex_);
  last_check_[owner] = status;
  return result;
}

Json ModelService::models(const std::string& owner) {
  ModelSettings s = settings(owner);
  // Fails with 409 when no address is set. A failed fetch becomes a 502 that carries the model
  // error code and the English message.
  if (s.base_url.empty()) throw ApiError(409, "MODEL_NOT_CONFIGURED", "No model server is set");
  auto list = offered(s, &stopping_);
  if (!list.ok()) throw ApiError(502, list.error.code, model_error_message(list.error, s.base_url, s.model));
  Json items = Json::array();
  for (const auto& id : *list.value) items.push_back({{"id", id}});
  return {{"items", items}, {"baseUrl", s.base_url}, {"model", s.model.empty() ? Json(nullptr) : Json(s.model)}};
}

// A document with the owner's id but another kind or owner is not reused. A new body is built from
// an empty object.
void ModelService::change_record(const std::string& owner, const std::function<void(Json&)>& change) {
  store_.transaction([&] {
    auto existing = store_.get(doc_id(owner));
    bool mine = existing && existing->kind == kKind && existing->owner == owner;
    Doc doc = mine ? *existing : Doc{doc_id(owner), kKind, owner, std::nullopt, "", Json::object()};
    change(doc.body);
    doc.body["updatedAt"] = now_iso();
    if (mine) {
      store_.update(doc);
    } else {
      store_.insert(doc);
    }
  });
  // The last check was of the settings before.
  std::lock_guard lock(mutex_);
  // The lock is taken only after the transaction has finished. From then on, view reports no
  // status until the next test.
  last_check_.erase(owner);
}

// Joins the address and token_hash of the key with a newline. Different keys on the same address
// are therefore cached apart, and the key itself is never used as a map key.
std::string ModelService::list_key(const ModelSettings& s) const {
  return s.base_url + "\n" + (s.api_key.empty() ? std::string() : token_hash(s.api_key));
}

void ModelService::remember_list(const ModelSettings& s, const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  lists_[list_key(s)] = CachedList{ids, std::chrono::steady_clock::now()};
}

Outcome<std::vector<std::string>> ModelService::offered(const ModelSettings& s, const StopFlag* stop) {
  using Result = Outcome<std::vector<std::string>>;
  {
    std::lock_guard lock(mutex_);
    auto it = lists_.find(list_key(s));
    // A cached list younger than one minute is returned without any network call.
    if (it != lists_.end() && std::chrono::steady_clock::now() - it->second.fetched < kListFreshFor)
      return Result{it->second.ids, {}};
  }
  // The lock is released before fetching, so the network call never holds mutex_. A null stop
  // falls back to stopping_.
  auto list = fetch_model_list(s.endpoint(), stop ? stop : &stopping_);
  if (!list.ok()) return Result::failure(list.error);
  remember_list(s, list.value->ids);
  return Result{list.value->ids, {}};
}

}  // namespace zarnu::server
