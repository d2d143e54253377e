#pragma once

#include <string>
#include <vector>

#include "connectors/providers.h"
#include "connectors/secrets.h"
#include "store/store.h"

namespace zarnu::server {

// The user's connections to outside services: the provider catalogue, the OAuth flow from
// the authorization address to the stored tokens, verification and removal. Tokens are kept
// sealed in the store and never leave this class; answers carry only who is connected.
class Connectors {
 public:
  struct Settings {
    std::vector<ConnectorProvider> providers;
    std::string key_file;       // empty: a key for this process only
    std::string redirect_base;  // e.g. "https://zarnu.example"; empty: the address the request came to
  };

  // What the browser that comes back from the provider is told.
  struct CallbackOutcome {
    int status = 200;
    bool connected = false;
    std::string provider_label;
    std::string message;
    std::string return_url;  // where the authorization was started from, as the app gave it
  };

  Connectors(Store& store, Settings settings);

  Json catalogue() const;
  Json connections(const std::string& owner);
  // {provider, authorizeUrl}; `redirect_base` is used when the settings name none.
  Json start(const std::string& owner, const std::string& provider_id, const std::string& return_url,
             const std::string& redirect_base);
  CallbackOutcome finish(const std::string& provider_id, const std::string& code, const std::string& state,
                         const std::string& provider_error);
  Json test(const std::string& owner, const std::string& provider_id);
  Json disconnect(const std::string& owner, const std::string& provider_id);

  // The path of the callback route for a provider.
  static std::string callback_path(const std::string& provider_id);

 private:
  const ConnectorProvider& require_provider(const std::string& id) const;
  const ConnectorProvider* find_provider(const std::string& id) const;
  std::string state_message(const std::string& owner, const std::string& provider, const std::string& nonce,
                            const std::string& expiry) const;

  Store& store_;
  Settings settings_;
  ConnectorSecrets secrets_;
};

}  // namespace zarnu::server
