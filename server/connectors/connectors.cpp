/*
 * Runs OAuth connections to outside providers for each owner and keeps them in the store. start
 * signs a state token, stores a pending authorization holding the PKCE verifier and returns the
 * provider's authorization address. finish checks the returned state against that record, uses it
 * up, exchanges the code and replaces the owner's connection with one whose tokens are sealed.
 * test opens those tokens, renews them when expired or refused, and records what the provider
 * reports; disconnect removes the connection. Pending records and connections are two store kinds,
 * keyed by owner and provider id.
 */
#include "connectors/connectors.h"

#include "common/api_error.h"
#include "common/clock.h"
#include "common/ids.h"
#include "connectors/oauth.h"
#include "store/workspace.h"

namespace zarnu::server {
namespace {

constexpr const char* kPendingKind = "oauth_state";
constexpr const char* kConnectionKind = "connector_connection";
// A pending authorization lasts ten minutes from start.
constexpr std::int64_t kStateSeconds = 600;
// A returnUrl longer than this is refused before anything is stored.
constexpr std::size_t kMaxReturnUrl = 2048;

std::int64_t epoch_now() { return static_cast<std::int64_t>(Clock::to_time_t(Clock::now())); }

// The record id comes from a hash of the nonce, so finish can find the record from the state
// alone. It uses the first 32 of the hash's 64 hex digits.
std::string pending_id(const std::string& nonce) { return "ost_" + token_hash(nonce).substr(0, 32); }

// Exact length, lower-case hex only, matching what random_hex and sign produce.
bool is_hex(const std::string& s, std::size_t size) {
  return s.size() == size && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// "{nonce}.{expiry}.{signature}": 32 hex digits, seconds since the epoch, 64 hex digits.
struct StateParts {
  std::string nonce;
  std::string expiry;
  std::string signature;
};

// The state is split at its first two dots, and everything after the second is the signature, so a
// third dot fails the hex check. An expiry of at most 12 digits stays within std::stoll's range.
std::optional<StateParts> split_state(const std::string& state) {
  auto first = state.find('.');
  auto second = first == std::string::npos ? std::string::npos : state.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  StateParts p{state.substr(0, first), state.substr(first + 1, second - first - 1), state.substr(second + 1)};
  if (!is_hex(p.nonce, 32) || !is_hex(p.signature, 64) || p.expiry.empty() || p.expiry.size() > 12 ||
      p.expiry.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return p;
}

// When several connections exist, the last one in list order is used.
std::optional<Doc> connection_of(Store& store, const std::string& owner, const std::string& provider) {
  auto docs = store.list(kConnectionKind, owner, provider);
  if (docs.empty()) return std::nullopt;
  return docs.back();
}

// Empty strings are sent as JSON null.
Json or_null(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

// A callback answer with connected left unset; a null provider leaves the label empty.
Connectors::CallbackOutcome refused(int status, const ConnectorProvider* provider, std::string message) {
  Connectors::CallbackOutcome out;
  out.status = status;
  out.provider_label = provider ? provider->label : "";
  out.message = std::move(message);
  return out;
}

// A provider's refusal becomes 409 and asks the user to reconnect; any other failure becomes 502.
ApiError failure_of(const ConnectorProvider& provider, const OAuthFailure& f) {
  if (f.kind == OAuthFailure::Kind::Refused) {
    return ApiError(409, "CONNECTOR_AUTH_REJECTED", provider.label + ": " + f.message + "; connect it again");
  }
  return ApiError(502, "CONNECTOR_UNREACHABLE", provider.label + ": " + f.message);
}

}  // namespace

Connectors::Connectors(Store& store, Settings settings)
    : store_(store), settings_(std::move(settings)), secrets_(settings_.key_file) {}

std::string Connectors::callback_path(const std::string& provider_id) {
  return "/connectors/oauth/callback/" + provider_id;
}

const ConnectorProvider* Connectors::find_provider(const std::string& id) const {
  for (const auto& p : settings_.providers) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const ConnectorProvider& Connectors::require_provider(const std::string& id) const {
  const ConnectorProvider* p = find_provider(id);
  if (!p) throw ApiError(404, "UNKNOWN_PROVIDER", "No connector provider " + id);
  return *p;
}

// The signed text ties the state to one owner, provider, nonce and expiry. A state issued for
// another owner or provider fails verify.
std::string Connectors::state_message(const std::string& owner, const std::string& provider, const std::string& nonce,
                                      const std::string& expiry) const {
  return "zarnu-oauth-state\n" + owner + "\n" + provider + "\n" + nonce + "\n" + expiry;
}

// tokenCryptoReason is present only when the secrets are not ready.
Json Connectors::catalogue() const {
  Json list = Json::array();
  for (const auto& p : settings_.providers) {
    list.push_back({{"id", p.id}, {"label", p.label}, {"scope", p.scope_text}, {"configured", p.configured()}});
  }
  Json out = {
      {"providers", list}, {"storageReady", true}, {"tokenCryptoReady", secrets_.ready()}, {"runtimeReady", true}};
  if (!secrets_.ready()) out["tokenCryptoReason"] = secrets_.reason();
  return out;
}

// At most one connection per configured provider is listed, in provider order; connections to
// providers no longer configured are left out.
Json Connectors::connections(const std::string& owner) {
  Json list = Json::array();
  for (const auto& p : settings_.providers) {
    if (auto doc = connection_of(store_, owner, p.id)) list.push_back(public_view(doc->body));
  }
  return {{"connections", list}, {"storageReady", true}};
}

// The checks run in order: known provider, configured client, ready secrets, returnUrl length.
// Each failure throws an ApiError.
Json Connectors::start(const std::string& owner, const std::string& provider_id, const std::string& return_url,
                       const std::string& redirect_base) {
  const ConnectorProvider& provider = require_provider(provider_id);
  if (!provider.configured()) {
    throw ApiError(409, "CONNECTOR_NOT_CONFIGURED", "This server has no OAuth client for " + provider.label);
  }
  if (!secrets_.ready()) throw ApiError(503, "TOKEN_STORAGE_NOT_READY", secrets_.reason());
  if (return_url.size() > kMaxReturnUrl) throw bad_request("INVALID_BODY", "returnUrl is too long");

  std::string base = settings_.redirect_base.empty() ? redirect_base : settings_.redirect_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string redirect_uri = base + callback_path(provider.id);
  std::string nonce = random_hex(16);
  std::int64_t now = epoch_now();
  // The expiry is absolute epoch seconds, now plus 600; it is signed and also stored as expiresAt.
  std::string expiry = std::to_string(now + kStateSeconds);
  std::string state = nonce + "." + expiry + "." + secrets_.sign(state_message(owner, provider.id, nonce, expiry));
  std::string verifier = new_code_verifier();

  // Before adding its own record, the same transaction removes this owner's expired pending
  // records; one missing expiresAt counts as 0 and is removed.
  store_.transaction([&] {
    // Authorizations that were never finished expire; forget them.
    for (auto& old : store_.list(kPendingKind, owner, std::nullopt)) {
      if (old.body.value("expiresAt", std::int64_t{0}) < now) store_.remove(old.id);
    }
    Json pending = {{"provider", provider.id},
                    {"expiresAt", now + kStateSeconds},
                    {"redirectUri", redirect_uri},
                    {"returnUrl", return_url},
                    {"_verifier", verifier}};
    // The verifier stays in the store; only its challenge goes into the authorization address.
    store_.insert(Doc{pending_id(nonce), kPendingKind, owner, provider.id, "", pending});
  });
  return {{"provider", provider.id},
          {"authorizeUrl", authorization_address(provider, redirect_uri, state, code_challenge(verifier))}};
}

// Failures come back as outcomes carrying a status and a message for the user, not as thrown
// ApiErrors.
Connectors::CallbackOutcome Connectors::finish(const std::string& provider_id, const std::string& code,
                                               const std::string& state, const std::string& provider_error) {
  const ConnectorProvider* provider = find_provider(provider_id);
  if (!provider) return refused(404, nullptr, "This service is not one Zarnu can connect.");
  auto parts = split_state(state);
  if (!parts)
    return refused(400, provider, "This authorization link is not valid. Start the connection again in Zarnu.");

  // Check and use up the state in one step, so a replay can never pass.
  std::string owner, redirect_uri, verifier, return_url;
  // The lambda returns a refusal or nullopt, and owner, redirect_uri, verifier and return_url are
  // filled only on success.
  std::optional<CallbackOutcome> refusal = store_.transaction([&]() -> std::optional<CallbackOutcome> {
    auto doc = store_.get(pending_id(parts->nonce));
    if (!doc || doc->kind != kPendingKind) {
      return refused(400, provider,
                     "This authorization link was already used or is unknown. Start the connection again in Zarnu.");
    }
    // On a provider mismatch or bad signature the record is not removed, so a callback on the
    // wrong provider path does not use it up.
    if (text_of(doc->body, "provider") != provider->id ||
        !secrets_.verify(state_message(doc->owner, provider->id, parts->nonce, parts->expiry), parts->signature)) {
      return refused(400, provider, "This authorization link is not valid. Start the connection again in Zarnu.");
    }
    // The record is removed before the expiry test, so an expired state is used up as well. Inside
    // the transaction, only one of two callbacks with the same state can find it.
    store_.remove(doc->id);
    if (std::stoll(parts->expiry) < epoch_now()) {
      return refused(400, provider, "This authorization link has expired. Start the connection again in Zarnu.");
    }
    owner = doc->owner;
    redirect_uri = text_of(doc->body, "redirectUri");
    verifier = text_of(doc->body, "_verifier");
    return_url = text_of(doc->body, "returnUrl");
    return std::nullopt;
  });
  if (refusal) return *refusal;
  // These are checked after the state is used up, so a denied or empty callback still spends it.
  if (!provider_error.empty()) {
    return refused(400, provider, provider->label + " did not grant access (" + provider_error + ").");
  }
  if (code.empty()) return refused(400, provider, provider->label + " sent no authorization code.");

  // The exchange runs outside any transaction, with the redirect address and verifier stored at
  // start.
  auto tokens = exchange_code(*provider, code, redirect_uri, verifier, Clock::to_time_t(Clock::now()));
  if (!tokens) {
    return refused(502, provider, provider->label + " did not complete the authorization: " + tokens.failure.message);
  }
  ProviderIdentity identity;
  // A failed identity lookup is ignored, and its fields are stored as null.
  if (!provider->userinfo_url.empty()) {
    if (auto who = fetch_identity(*provider, tokens.value->access_token)) identity = *who.value;
  }
  std::string now = now_iso();
  Json connection = {{"id", new_id("con")},
                     {"provider", provider->id},
                     {"providerEmail", or_null(identity.email)},
                     {"providerUserId", or_null(identity.user_id)},
                     {"scope", or_null(tokens.value->scope)},
                     {"connectedAt", now},
                     {"verifiedAt", nullptr},
                     {"_tokens", secrets_.seal(tokens.value->to_json().dump())}};
  // Every earlier connection for this owner and provider is replaced in one transaction.
  store_.transaction([&] {
    for (auto& old : store_.list(kConnectionKind, owner, provider->id)) store_.remove(old.id);
    store_.insert(Doc{connection["id"], kConnectionKind, owner, provider->id, "", connection});
  });
  CallbackOutcome out;
  out.connected = true;
  out.provider_label = provider->label;
  out.message = provider->label + " is connected. You can close this page and go back to Zarnu.";
  // The return address comes from the pending record, not from the callback request.
  out.return_url = return_url;
  return out;
}

Json Connectors::test(const std::string& owner, const std::string& provider_id) {
  const ConnectorProvider& provider = require_provider(provider_id);
  auto doc = connection_of(store_, owner, provider.id);
  if (!doc) throw ApiError(409, "CONNECTOR_NOT_CONNECTED", provider.id + " is not connected");
  if (!provider.configured()) {
    throw ApiError(409, "CONNECTOR_NOT_CONFIGURED", "This server has no OAuth client for " + provider.label);
  }
  auto sealed = secrets_.open(text_of(doc->body, "_tokens"));
  auto tokens = sealed ? TokenSet::from_json(Json::parse(*sealed, nullptr, false)) : std::nullopt;
  if (!tokens) {
    throw ApiError(409, "CONNECTOR_TOKENS_UNREADABLE",
                   "The stored authorization for " + provider.label + " cannot be read; connect it again");
  }

  bool renewed = false;
  auto renew = [&] {
    auto fresh = refresh_tokens(provider, *tokens, Clock::to_time_t(Clock::now()));
    if (!fresh) throw failure_of(provider, fresh.failure);
    tokens = *fresh.value;
    renewed = true;
  };
  // An expires_at of 0 means no expiry is known. Otherwise tokens are renewed when they expire
  // within 30 seconds; expires_at = now + 20 renews.
  if (tokens->expires_at != 0 && tokens->expires_at <= epoch_now() + 30) renew();

  ProviderIdentity identity{text_of(doc->body, "providerEmail"), text_of(doc->body, "providerUserId")};
  if (!provider.userinfo_url.empty()) {
    auto who = fetch_identity(provider, tokens->access_token);
    // Retries once, and only when the provider refused, no renewal has happened yet and a refresh
    // token exists.
    if (!who && who.failure.kind == OAuthFailure::Kind::Refused && !renewed && !tokens->refresh_token.empty()) {
      renew();
      who = fetch_identity(provider, tokens->access_token);
    }
    if (!who) throw failure_of(provider, who.failure);
    if (!who.value->email.empty()) identity.email = who.value->email;
    if (!who.value->user_id.empty()) identity.user_id = who.value->user_id;
  }

  std::string now = now_iso();
  // The connection is re-read inside the transaction: if it was disconnected meanwhile, this
  // throws 409 and writes nothing. Tokens are resealed only after a renewal.
  store_.transaction([&] {
    auto current = store_.get(doc->id);
    if (!current) throw ApiError(409, "CONNECTOR_NOT_CONNECTED", provider.id + " is not connected");
    current->body["providerEmail"] = or_null(identity.email);
    current->body["providerUserId"] = or_null(identity.user_id);
    current->body["verifiedAt"] = now;
    if (renewed) current->body["_tokens"] = secrets_.seal(tokens->to_json().dump());
    store_.update(*current);
  });
  return {{"provider", provider.id},
          {"providerEmail", or_null(identity.email)},
          {"providerUserId", or_null(identity.user_id)},
          {"verifiedAt", now}};
}

// Removes every connection for this owner and provider. removed is false when there was none, and
// an unknown provider gives 404.
Json Connectors::disconnect(const std::string& owner, const std::string& provider_id) {
  const ConnectorProvider& provider = require_provider(provider_id);
  bool removed = store_.transaction([&] {
    auto docs = store_.list(kConnectionKind, owner, provider.id);
    for (auto& d : docs) store_.remove(d.id);
    return !docs.empty();
  });
  return {{"provider", provider.id}, {"removed", removed}};
}

}  // namespace zarnu::server
