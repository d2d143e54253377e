#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "connectors/secrets.h"
#include "model/model_client.h"
#include "store/store.h"

namespace zarnu::server {

// What the command line and the environment say: `--model-url`, `--model`, and the key from
// ZARNU_MODEL_API_KEY (never from the command line, where any user could read it).
struct ModelDefaults {
  std::string base_url;
  std::string model;
  std::string api_key;
};

// The model that drives one user's team, as it applies now: the user's own settings, else the
// defaults. `enabled` false means the simulated team.
struct ModelSettings {
  bool enabled = false;
  std::string base_url;
  std::string model;  // empty: the first model the server offers
  std::string api_key;
  std::string key_source;  // "settings", "environment" or empty
  std::string source;      // "settings", "options" or "default"
  int context_tokens = 8192;
  ModelTimeouts timeouts;

  ModelEndpoint endpoint() const { return {base_url, api_key, timeouts}; }
};

// The base address as stored: trimmed, without trailing slashes; nothing when it is not an
// http(s) address with a host and without user name, password, query or fragment (`why` says
// what is wrong).
std::optional<std::string> normalized_base_url(const std::string& text, std::string& why);
// True for this machine's own names and loopback addresses.
bool is_local_address(const std::string& base_url);

// The settings of the team's model per user: stored in the workspace database with the key
// sealed (like connector tokens), the connection check, and the server's model list.
class ModelService {
 public:
  ModelService(Store& store, ModelDefaults defaults, const std::string& key_file);

  ModelSettings settings(const std::string& owner);

  // The API's answers (GET, PUT, DELETE /workspace/model, POST …/test, GET …/models). None
  // ever carries the key.
  nlohmann::json view(const std::string& owner);
  nlohmann::json save(const std::string& owner, const nlohmann::json& body);
  nlohmann::json reset(const std::string& owner);
  nlohmann::json test(const std::string& owner, const nlohmann::json& body);
  nlohmann::json models(const std::string& owner);

  // The models the server offers; a list fetched in the last minute is reused.
  Outcome<std::vector<std::string>> offered(const ModelSettings& settings, const StopFlag* stop);

  // Ends checks in flight (the server is stopping).
  void stop() { stopping_.store(1); }

 private:
  struct CachedList {
    std::vector<std::string> ids;
    std::chrono::steady_clock::time_point fetched;
  };
  // Changes the user's stored settings (made when there are none yet) in one transaction.
  void change_record(const std::string& owner, const std::function<void(nlohmann::json&)>& change);
  std::string list_key(const ModelSettings& s) const;
  void remember_list(const ModelSettings& s, const std::vector<std::string>& ids);

  Store& store_;
  ModelDefaults defaults_;
  ConnectorSecrets secrets_;
  std::mutex mutex_;
  std::map<std::string, nlohmann::json> last_check_;  // by owner
  std::map<std::string, CachedList> lists_;
  StopFlag stopping_{0};
};

}  // namespace zarnu::server
