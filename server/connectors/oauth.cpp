/*
 * Carries out the provider side of the OAuth authorization-code flow with PKCE: it builds the
 * address the browser opens, posts form-encoded requests to the token address to trade a code or a
 * refresh token for tokens, and asks the user-info address who the tokens belong to. The network
 * calls only split the address, send the request and turn a missing response into Unreachable.
 * Reading the status and body is left to read_token_answer and read_identity_answer, which take
 * plain values and so work without a network. Every outcome is an OAuthResult whose Kind tells
 * unreachable, refused and malformed answers apart.
 */
#include "connectors/oauth.h"

#include <httplib.h>
#include <sodium.h>

#include <cctype>

namespace zarnu::server {
namespace {

using Json = nlohmann::json;
using Kind = OAuthFailure::Kind;

// Seconds allowed to connect, and for each read and write, on every request that client_for
// builds.
constexpr int kConnectSeconds = 10;
constexpr int kReadSeconds = 20;
// Answers above 64 KiB are turned away before any parsing.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

std::string base64url(const unsigned char* data, std::size_t n) {
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded-length macro counts the terminating NUL, so the string is cut back to what sodium
  // wrote; 32 bytes give 43 characters.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// Keeps letters, digits and "-_.~" and writes every other byte as %XX in upper-case hex, so a
// space becomes "%20", not "+": "a b/c" gives "a%20b%2Fc".
std::string percent_encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Undoes form encoding: "+" becomes a space and "%" followed by two hex digits becomes that byte,
// while a "%" without two hex digits after it is copied as it stands; "a%2Fb+c" gives "a/b c".
std::string percent_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "scheme://authority" and the rest of an http or https address.
struct Target {
  std::string origin;
  std::string path;
};

std::optional<Target> split_address(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return std::nullopt;
  std::string scheme = url.substr(0, scheme_end);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  auto rest = scheme_end + 3;
  auto path_start = url.find_first_of("/?#", rest);
  std::string authority = url.substr(rest, path_start == std::string::npos ? std::string::npos : path_start - rest);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  std::string path = path_start == std::string::npos ? "/" : url.substr(path_start);
  if (auto hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  if (path.empty() || path[0] == '?') path = "/" + path;
  return Target{scheme + "://" + authority, path};
}

// Reads a member as text whether the provider sent a string or an integer, so "expires_in": 3600
// and "3600" both give "3600"; a missing key, a non-object or another type gives an empty string.
std::string text_member(const Json& j, const char* key) {
  if (!j.is_object() || !j.contains(key)) return {};
  const Json& v = j[key];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return {};
}

// A token answer is JSON, or form-encoded from providers that answer that way by default.
Json parse_answer(const std::string& body, const std::string& content_type) {
  // JSON is tried first without exceptions. Only a non-JSON body labelled form or plain text is
  // split on "&" and "=", so "access_token=abc&scope=repo+user" gives
  // {"access_token":"abc","scope":"repo user"}; pairs without "=" are dropped and a repeated key
  // keeps its last value. Any other body becomes null, which text_member reads as empty.
  Json parsed = Json::parse(body, nullptr, false);
  if (!parsed.is_discarded()) return parsed;
  if (content_type.find("x-www-form-urlencoded") == std::string::npos &&
      content_type.find("text/plain") == std::string::npos) {
    return Json();
  }
  Json out = Json::object();
  std::size_t start = 0;
  while (start <= body.size()) {
    auto end = body.find('&', start);
    std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto eq = pair.find('=');
    if (eq != std::string::npos) out[percent_decode(pair.substr(0, eq))] = percent_decode(pair.substr(eq + 1));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// A fresh client per request; redirects are not followed, so a 3xx reaches the reader as a non-200
// status and is refused.
std::unique_ptr<httplib::Client> client_for(const Target& target) {
  auto client = std::make_unique<httplib::Client>(target.origin);
  client->set_connection_timeout(kConnectSeconds);
  client->set_read_timeout(kReadSeconds);
  client->set_write_timeout(kReadSeconds);
  client->set_follow_location(false);
  return client;
}

// The caller's grant fields come first, then client_id and, only when one is configured,
// client_secret, all in the form body. A request with no response at all is Unreachable, carrying
// httplib's error name; any response, whatever its status, goes to read_token_answer.
OAuthResult<TokenSet> token_request(const ConnectorProvider& provider,
                                    std::vector<std::pair<std::string, std::string>> fields, std::time_t now,
                                    const TokenSet* previous) {
  auto target = split_address(provider.token_url);
  if (!target) return OAuthResult<TokenSet>::fail(Kind::Malformed, "the token address is not an http(s) address");
  fields.emplace_back("client_id", provider.client_id);
  if (!provider.client_secret.empty()) fields.emplace_back("client_secret", provider.client_secret);
  auto client = client_for(*target);
  httplib::Headers headers{{"Accept", "application/json"}};
  auto res = client->Post(target->path, headers, form_encode(fields), "application/x-www-form-urlencoded");
  if (!res) {
    return OAuthResult<TokenSet>::fail(Kind::Unreachable,
                                       "the token address did not answer (" + httplib::to_string(res.error()) + ")");
  }
  return read_token_answer(res->status, res->body, res->get_header_value("Content-Type"), now, previous);
}

}  // namespace

OAuthResult<TokenSet> read_token_answer(int status, const std::string& body, const std::string& content_type,
                                        std::time_t now, const TokenSet* previous) {
  if (body.size() > kMaxAnswerBytes) {
    return OAuthResult<TokenSet>::fail(Kind::Malformed, "the token answer is too large", status);
  }
  Json answer = parse_answer(body, content_type);
  std::string error = text_member(answer, "error");
  // An "error" member means refusal even under HTTP 200: status 200 with
  // {"error":"bad_verification_code"} fails naming that code, while status 400 with no error
  // member fails as "HTTP 400".
  if (status != 200 || !error.empty()) {
    std::string why = error.empty() ? "HTTP " + std::to_string(status) : error;
    return OAuthResult<TokenSet>::fail(Kind::Refused, "the provider refused the token request: " + why, status);
  }
  TokenSet tokens;
  tokens.access_token = text_member(answer, "access_token");
  if (tokens.access_token.empty()) {
    return OAuthResult<TokenSet>::fail(Kind::Malformed, "the token answer holds no access_token", status);
  }
  tokens.refresh_token = text_member(answer, "refresh_token");
  // A renewal answer without a refresh token keeps the one from `previous`, so the connection can
  // be renewed again.
  if (tokens.refresh_token.empty() && previous) tokens.refresh_token = previous->refresh_token;
  tokens.token_type = text_member(answer, "token_type");
  tokens.scope = text_member(answer, "scope");
  std::string lifetime = text_member(answer, "expires_in");
  // Only 1 to 11 digits are taken, so std::stoll can neither throw nor overflow; with now = 1000
  // and "3600", expires_at is 4600, while "-5", "3600.5" or no lifetime leave it at 0.
  if (!lifetime.empty() && lifetime.size() < 12 && lifetime.find_first_not_of("0123456789") == std::string::npos) {
    tokens.expires_at = static_cast<std::int64_t>(now) + std::stoll(lifetime);
  }
  return OAuthResult<TokenSet>{tokens, {}};
}

Json TokenSet::to_json() const {
  return {{"accessToken", access_token},
          {"refreshToken", refresh_token},
          {"tokenType", token_type},
          {"scope", scope},
          {"expiresAt", expires_at}};
}

// Only a string accessToken is required; the other members fall back to empty strings and 0 when
// absent.
std::optional<TokenSet> TokenSet::from_json(const Json& j) {
  if (!j.is_object() || !j.contains("accessToken") || !j["accessToken"].is_string()) return std::nullopt;
  TokenSet t;
  t.access_token = j["accessToken"];
  t.refresh_token = j.value("refreshToken", "");
  t.token_type = j.value("tokenType", "");
  t.scope = j.value("scope", "");
  t.expires_at = j.value("expiresAt", std::int64_t{0});
  return t;
}

// 32 random bytes encode to 43 URL-safe characters, the shortest verifier RFC 7636 allows.
std::string new_code_verifier() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return base64url(bytes, sizeof bytes);
}

std::string code_challenge(const std::string& verifier) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return base64url(digest, sizeof digest);
}

// Keeps the order of the pairs, joined by "&"; an empty list gives an empty string, and {{"a","x
// y"}} gives "a=x%20y".
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    out += percent_encode(key) + '=' + percent_encode(value);
  }
  return out;
}

std::string authorization_address(const ConnectorProvider& provider, const std::string& redirect_uri,
                                  const std::string& state, const std::string& challenge) {
  std::vector<std::pair<std::string, std::string>> query{
      {"response_type", "code"}, {"client_id", provider.client_id}, {"redirect_uri", redirect_uri},
      {"state", state},          {"code_challenge", challenge},     {"code_challenge_method", "S256"}};
  if (!provider.scopes.empty()) query.emplace_back("scope", provider.scopes);
  const std::string& base = provider.authorize_url;
  return base + (base.find('?') == std::string::npos ? '?' : '&') + form_encode(query);
}

// redirect_uri and verifier must be the ones the authorization address was built with; no previous
// token set is passed, so a refresh token can only come from this answer.
OAuthResult<TokenSet> exchange_code(const ConnectorProvider& provider, const std::string& code,
                                    const std::string& redirect_uri, const std::string& verifier, std::time_t now) {
  return token_request(provider,
                       {{"grant_type", "authorization_code"},
                        {"code", code},
                        {"redirect_uri", redirect_uri},
                        {"code_verifier", verifier}},
                       now, nullptr);
}

OAuthResult<TokenSet> refresh_tokens(const ConnectorProvider& provider, const TokenSet& current, std::time_t now) {
  // Without a refresh token the renewal fails as Refused at once, with no request sent.
  if (current.refresh_token.empty()) {
    return OAuthResult<TokenSet>::fail(Kind::Refused, "the authorization expired and cannot be renewed");
  }
  return token_request(provider, {{"grant_type", "refresh_token"}, {"refresh_token", current.refresh_token}}, now,
                       &current);
}

OAuthResult<ProviderIdentity> fetch_identity(const ConnectorProvider& provider, const std::string& access_token) {
  // An unset userinfo_url holds no "://" and so fails here as Malformed.
  auto target = split_address(provider.userinfo_url);
  if (!target) {
    return OAuthResult<ProviderIdentity>::fail(Kind::Malformed, "the user-info address is not an http(s) address");
  }
  auto client = client_for(*target);
  httplib::Headers headers{{"Accept", "application/json"}, {"Authorization", "Bearer " + access_token}};
  auto res = client->Get(target->path, headers);
  if (!res) {
    return OAuthResult<ProviderIdentity>::fail(
        Kind::Unreachable, "the user-info address did not answer (" + httplib::to_string(res.error()) + ")");
  }
  return read_identity_answer(res->status, res->body);
}

OAuthResult<ProviderIdentity> read_identity_answer(int status, const std::string& body) {
  // The status is judged before the body: 401 and 403 are Refused, any other non-200 is
  // Unreachable, and only a 200 body is parsed; an oversized body becomes null and fails as not an
  // object.
  if (status == 401 || status == 403) {
    return OAuthResult<ProviderIdentity>::fail(Kind::Refused, "the provider no longer accepts this authorization",
                                               status);
  }
  if (status != 200) {
    return OAuthResult<ProviderIdentity>::fail(Kind::Unreachable,
                                               "the user-info address answered HTTP " + std::to_string(status), status);
  }
  Json answer = body.size() > kMaxAnswerBytes ? Json() : Json::parse(body, nullptr, false);
  if (!answer.is_object()) {
    return OAuthResult<ProviderIdentity>::fail(Kind::Malformed, "the user-info answer is not a JSON object", status);
  }
  // Some providers nest the person one level down.
  const Json& who = answer.contains("user") && answer["user"].is_object() ? answer["user"] : answer;
  ProviderIdentity id;
  // Takes the first non-empty of "email" and "mail", then below of "id", "sub", "user_id" and
  // "login"; a numeric id such as 12345 becomes "12345". Both may stay empty and the call still
  // succeeds.
  for (const char* key : {"email", "mail"}) {
    if (id.email.empty()) id.email = text_member(who, key);
  }
  for (const char* key : {"id", "sub", "user_id", "login"}) {
    if (id.user_id.empty()) id.user_id = text_member(who, key);
  }
  return OAuthResult<ProviderIdentity>{id, {}};
}

}  // namespace zarnu::server
