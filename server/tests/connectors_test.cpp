// The connector flow against a small OAuth provider stand-in on 127.0.0.1: authorization
// redirect, token endpoint (with PKCE and refresh) and a user-info endpoint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/clock.h"
#include "connectors/oauth.h"
#include "connectors/secrets.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

class StandInProvider {
 public:
  StandInProvider() {
    server_.Get("/authorize", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      challenge_ = req.get_param_value("code_challenge");
      redirect_uri_ = req.get_param_value("redirect_uri");
      std::string sep = redirect_uri_.find('?') == std::string::npos ? "?" : "&";
      // The code and state are appended with ? or &, depending on whether the redirect_uri already
      // has a query.
      res.set_redirect(redirect_uri_ + sep +
                       form_encode({{"code", next_code_}, {"state", req.get_param_value("state")}}));
    });
    server_.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto field = [&](const char* k) { return req.get_param_value(k); };
      bool client_ok = field("client_id") == "zarnu-client" && field("client_secret") == "s3cret";
      // A code exchange succeeds only with the right client, the current code "good-code", a
      // verifier whose challenge matches the one seen at /authorize, and the same redirect_uri.
      // Anything else falls through to 400 invalid_grant.
      if (field("grant_type") == "authorization_code" && client_ok && field("code") == "good-code" &&
          code_challenge(field("code_verifier")) == challenge_ && field("redirect_uri") == redirect_uri_) {
        res.set_content(R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600,"scope":"repo"})",
                        "application/json");
        return;
      }
      // Refreshing works with rt-1 until revoke_first_token(false) turns it off.
      if (field("grant_type") == "refresh_token" && client_ok && field("refresh_token") == "rt-1" && refresh_allowed_) {
        // Answered form-encoded, as some providers do.
        res.set_content("access_token=at-2&token_type=bearer&expires_in=3600", "application/x-www-form-urlencoded");
        return;
      }
      res.status = 400;
      res.set_content(R"({"error":"invalid_grant"})", "application/json");
    });
    server_.Get("/userinfo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::string auth = req.get_header_value("Authorization");
      // at-2, the refreshed token, is always accepted. at-1 is accepted until revoke_first_token
      // is called.
      if (auth == "Bearer at-2" || (auth == "Bearer at-1" && !first_token_revoked_)) {
        res.set_content(R"({"email":"ada@example.test","id":42})", "application/json");
        return;
      }
      res.status = 401;
    });
    // Binding in the constructor fixes port_ before any url() call, and before the thread starts
    // serving.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() ends listen_after_bind, so the join can return.
  ~StandInProvider() {
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void set_code(const std::string& code) {
    std::lock_guard lock(mutex_);
    next_code_ = code;
  }
  void revoke_first_token(bool refresh_allowed) {
    std::lock_guard lock(mutex_);
    first_token_revoked_ = true;
    refresh_allowed_ = refresh_allowed;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::string challenge_, redirect_uri_, next_code_ = "good-code";
  bool first_token_revoked_ = false;
  bool refresh_allowed_ = true;
};

// Only github is pointed at the StandInProvider and given a client id and secret, so the catalogue
// marks it alone as configured.
Options with_github(const StandInProvider& provider) {
  Options o = TestServer::memory_options();
  std::vector<ConnectorProvider> providers = connector_providers([](const std::string&) { return std::string(); });
  for (auto& p : providers) {
    if (p.id != "github") continue;
    p.client_id = "zarnu-client";
    p.client_secret = "s3cret";
    p.authorize_url = provider.url("/authorize");
    p.token_url = provider.url("/token");
    p.userinfo_url = provider.url("/userinfo");
  }
  o.connector_providers = providers;
  return o;
}

// Splits "http://host:port/path?query" into an origin and the rest.
std::pair<std::string, std::string> split(const std::string& url) {
  auto slash = url.find('/', url.find("://") + 3);
  return {url.substr(0, slash), url.substr(slash)};
}

class ConnectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { api.login_qa(); }
  // The clock offset is reset after every test, including one that fails before its own reset.
  void TearDown() override { Clock::set_offset(std::chrono::seconds(0)); }

  // Starts an authorization and lets the stand-in redirect: the callback address it sends
  // the browser to.
  std::string authorize(const std::string& provider_id = "github") {
    Reply start = api.post("/connectors/oauth/start", {{"provider", provider_id}, {"returnUrl", "zarnu://app/#/me"}});
    EXPECT_EQ(start.status, 200) << start.raw;
    auto [origin, path] = split(start.data()["authorizeUrl"].get<std::string>());
    httplib::Client browser(origin);
    auto res = browser.Get(path);
    EXPECT_TRUE(res && res->status == 302);
    return res ? res->get_header_value("Location") : std::string();
  }

  httplib::Result open_in_browser(const std::string& url) {
    auto [origin, path] = split(url);
    httplib::Client browser(origin);  // no token, like the system browser
    return browser.Get(path);
  }

  // Member order matters: the provider must be listening, with a known port, before with_github
  // reads its URLs, and the server must be up before api connects.
  StandInProvider provider;
  TestServer server{with_github(provider)};
  ApiClient api{server.port()};
};

TEST_F(ConnectorsTest, ConnectsVerifiesAndDisconnects) {
  Json catalogue = api.get("/connectors/providers").data();
  EXPECT_EQ(catalogue["tokenCryptoReady"], true);
  for (auto& p : catalogue["providers"]) EXPECT_EQ(p["configured"], p["id"] == "github") << p.dump();

  std::string callback = authorize();
  ASSERT_NE(callback.find("/connectors/oauth/callback/github?"), std::string::npos) << callback;
  auto page = open_in_browser(callback);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200) << page->body;
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("GitHub is connected"), std::string::npos);
  EXPECT_NE(page->body.find("回到 Zarnu"), std::string::npos);

  Reply listed = api.get("/connectors/my-connections");
  ASSERT_EQ(listed.data()["connections"].size(), 1u) << listed.raw;
  EXPECT_EQ(listed.data()["connections"][0]["provider"], "github");
  EXPECT_EQ(listed.data()["connections"][0]["providerEmail"], "ada@example.test");
  // Neither the access token nor the refresh token appears anywhere in the listing reply.
  EXPECT_EQ(listed.raw.find("at-1"), std::string::npos);
  EXPECT_EQ(listed.raw.find("rt-1"), std::string::npos);
  // At rest the tokens are sealed, not stored as they came.
  for (auto& doc : server.app().workspace().store().list_all("connector_connection")) {
    EXPECT_EQ(doc.body.dump().find("at-1"), std::string::npos);
  }

  // Verification calls userinfo with the stored access token. The numeric id 42 comes back as the
  // string "42".
  Reply verified = api.post("/connectors/github/test", Json::object());
  EXPECT_EQ(verified.status, 200) << verified.raw;
  EXPECT_EQ(verified.data()["providerEmail"], "ada@example.test");
  EXPECT_EQ(verified.data()["providerUserId"], "42");
  EXPECT_EQ(verified.raw.find("at-1"), std::string::npos);

  // The same callback a second time: the state was used up.
  auto replay = open_in_browser(callback);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->status, 400);
  EXPECT_NE(replay->body.find("already used"), std::string::npos);

  EXPECT_EQ(api.del("/connectors/github").data()["removed"], true);
  EXPECT_TRUE(api.get("/connectors/my-connections").data()["connections"].empty());
  EXPECT_EQ(api.post("/connectors/github/test", Json::object()).error(), "CONNECTOR_NOT_CONNECTED");
}

TEST_F(ConnectorsTest, RefusesStatesThatAreForgedForeignOrExpired) {
  std::string callback = authorize();
  // The state is taken as everything after "state=". The assertion below checks that it is the
  // last query parameter.
  auto state_at = callback.find("state=") + 6;
  std::string state = callback.substr(state_at);
  ASSERT_EQ(state.find('&'), std::string::npos);

  struct Case {
    const char* name;
    std::string url;
  };
  std::string forged = state;
  // Flipping the last character keeps the state's form but breaks its signature.
  forged.back() = forged.back() == '0' ? '1' : '0';
  std::string notion = callback;
  // 16 is the length of "/callback/github". The state is left intact but arrives on the notion
  // callback.
  notion.replace(notion.find("/callback/github"), 16, "/callback/notion");
  for (const Case& c :
       {Case{"forged signature", callback.substr(0, state_at) + forged}, Case{"other provider", notion},
        Case{"malformed", callback.substr(0, state_at) + "abc"}, Case{"missing", callback.substr(0, state_at - 7)}}) {
    auto res = open_in_browser(c.url);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 400) << c.name;
    EXPECT_NE(res->body.find("not valid"), std::string::npos) << c.name << ": " << res->body;
  }
  // None of the refusals used the genuine state up.
  EXPECT_EQ(open_in_browser(callback)->status, 200);

  // A state older than its lifetime is refused, and used up.
  std::string late = authorize();
  Clock::set_offset(std::chrono::minutes(11));
  auto expired = open_in_browser(late);
  EXPECT_EQ(expired->status, 400);
  EXPECT_NE(expired->body.find("expired"), std::string::npos);
  Clock::set_offset(std::chrono::seconds(0));
  EXPECT_NE(open_in_browser(late)->body.find("already used"), std::string::npos);
}

TEST_F(ConnectorsTest, ProviderRefusalsLeaveNoConnection) {
  // With a code the token endpoint rejects, the callback answers 502 and relays the provider's
  // invalid_grant.
  provider.set_code("bad-code");
  auto res = open_in_browser(authorize());
  EXPECT_EQ(res->status, 502);
  EXPECT_NE(res->body.find("invalid_grant"), std::string::npos);

  provider.set_code("good-code");
  std::string denied = authorize();
  // "code=good-code" is 14 characters. Replacing it with error=access_denied sends the callback a
  // provider refusal instead of a code.
  denied.replace(denied.find("code=good-code"), 14, "error=access_denied");
  EXPECT_EQ(open_in_browser(denied)->status, 400);
  EXPECT_TRUE(api.get("/connectors/my-connections").data()["connections"].empty());

  // gmail has no client settings in these options, so it counts as not configured. An unknown id
  // is 404.
  EXPECT_EQ(api.post("/connectors/oauth/start", {{"provider", "gmail"}}).error(), "CONNECTOR_NOT_CONFIGURED");
  EXPECT_EQ(api.post("/connectors/oauth/start", {{"provider", "nope"}}).status, 404);
}

TEST_F(ConnectorsTest, VerificationRenewsARevokedAccessTokenOnce) {
  ASSERT_EQ(open_in_browser(authorize())->status, 200);
  // Once at-1 is revoked, verification is refused by userinfo, renews with rt-1 to at-2, and
  // succeeds.
  provider.revoke_first_token(true);
  Reply renewed = api.post("/connectors/github/test", Json::object());
  EXPECT_EQ(renewed.status, 200) << renewed.raw;

  // Connected again with a token that can neither be used nor renewed.
  ASSERT_EQ(open_in_browser(authorize())->status, 200);
  // Reconnecting stores at-1 again. With refresh now refused as well, the renewal fails and the
  // endpoint answers 409.
  provider.revoke_first_token(false);
  Reply rejected = api.post("/connectors/github/test", Json::object());
  EXPECT_EQ(rejected.status, 409);
  EXPECT_EQ(rejected.error(), "CONNECTOR_AUTH_REJECTED");
}

TEST(ConnectorSecrets, KeyFileIsPrivateLastsAcrossStartsAndRefusesDamage) {
  // The process id in the directory name keeps concurrent test runs from sharing a key file.
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-secrets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "zarnu.db.connector-key").string();

  ConnectorSecrets first(file);
  ASSERT_TRUE(first.ready()) << first.reason();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The key file is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  std::string sealed = first.seal("token");
  std::string signature = first.sign("message");

  ConnectorSecrets again(file);
  EXPECT_EQ(again.open(sealed), "token");
  EXPECT_TRUE(again.verify("message", signature));
  EXPECT_FALSE(again.verify("other message", signature));
  EXPECT_FALSE(ConnectorSecrets("").open(sealed));  // another key opens nothing

  std::string altered = sealed;
  // Changing one character of the sealed text makes open fail, so sealing detects alteration as
  // well as hiding the token.
  altered.back() = altered.back() == '0' ? '1' : '0';
  EXPECT_FALSE(again.open(altered));

  // A key file overwritten with five bytes is refused as damaged, not replaced by a new key.
  std::ofstream(file, std::ios::trunc) << "short";
  ConnectorSecrets damaged(file);
  EXPECT_FALSE(damaged.ready());
  EXPECT_NE(damaged.reason().find("damaged"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A server killed while it made the key file must not leave one that every later start refuses.
TEST(ConnectorSecrets, KeyFileCutShortIsMadeAgainAndCreationLeavesNothingElse) {
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-secrets-cut-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string file = (dir / "zarnu.db.connector-key").string();

  // Unlike the short non-empty file above, an empty file is replaced by a new 32-byte key, which a
  // second ConnectorSecrets then reads back.
  std::ofstream(file, std::ios::trunc).close();  // what an interrupted in-place write left
  ConnectorSecrets made(file);
  ASSERT_TRUE(made.ready()) << made.reason();
  EXPECT_EQ(std::filesystem::file_size(file), 32u);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(ConnectorSecrets(file).open(made.seal("token")), "token");
  // The key was written aside and linked whole: no temporary file stays beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zarnu::server::testing
