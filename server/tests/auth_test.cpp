/*
 * Exercises sign-in and request guarding end to end, through a TestServer and an ApiClient on its
 * port. It covers the QA sign-in and the workspace it seeds, refused sign-ins, the lockout of
 * password accounts, token and CSRF checks, per-owner isolation, CORS preflights and command-line
 * options. Each AuthTest gets a fresh server, so accounts made in one test do not reach another.
 */
#include <gtest/gtest.h>

#include "store/accounts.h"
#include "test_client.h"

namespace zarnu::server::testing {
namespace {

// Members are built in declaration order, so server exists and has a port before api is
// constructed against it.
class AuthTest : public ::testing::Test {
 protected:
  TestServer server;
  ApiClient api{server.port()};
};

TEST_F(AuthTest, HealthAnswersWithoutSignIn) {
  Reply r = api.get("/health");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body["success"].get<bool>());
  EXPECT_EQ(r.data()["status"], "ok");
}

TEST_F(AuthTest, QaSignInCreatesTheDeveloperWorkspaceOnce) {
  api.login_qa();
  // The token and the CSRF value are each checked only by length, 64 characters.
  EXPECT_EQ(api.token.size(), 64u);
  EXPECT_EQ(api.csrf.size(), 64u);
  Reply me = api.get("/auth/me");
  ASSERT_EQ(me.status, 200) << me.raw;
  EXPECT_EQ(me.data()["user"]["name"], "Local developer");

  // The seeded workspace is one contract-review project and one session with the title checked
  // below, holding four session agents.
  Reply boot = api.get("/workspace/bootstrap");
  EXPECT_EQ(boot.data()["user"]["name"], "Local developer");
  EXPECT_TRUE(boot.data()["user"].contains("email"));
  Reply projects = api.get("/workspace/projects");
  ASSERT_EQ(projects.data()["items"].size(), 1u);
  EXPECT_EQ(projects.data()["items"][0]["professionIds"][0], "contract-review");
  Reply sessions = api.get("/workspace/sessions?limit=80&slim=true&withTotal=false");
  ASSERT_EQ(sessions.data()["items"].size(), 1u);
  EXPECT_EQ(sessions.data()["items"][0]["title"], "Operations command room");
  Reply agents =
      api.get("/workspace/sessions/" + sessions.data()["items"][0]["id"].get<std::string>() + "/session-agents");
  EXPECT_EQ(agents.data()["items"].size(), 4u);

  // A second sign-in reuses the account and leaves the first token valid.
  std::string first = api.token;
  api.login_qa();
  EXPECT_NE(api.token, first);
  EXPECT_EQ(api.get("/workspace/projects").data()["items"].size(), 1u);
  api.token = first;
  EXPECT_EQ(api.get("/auth/me").status, 200);
}

TEST_F(AuthTest, SignInFailures) {
  struct Case {
    Json body;
    int status;
    const char* code;
  };
  // A wrong code, an unknown phone and an unknown email all give 401 INVALID_CREDENTIALS. A body
  // without a usable credential pair gives 400 INVALID_ARGUMENTS. Every failure still carries
  // success false and a non-empty message.
  for (const auto& c : std::vector<Case>{
           {{{"phone", ZARNU_QA_PHONE}, {"code", "000000"}}, 401, "INVALID_CREDENTIALS"},
           {{{"phone", "123"}, {"code", ZARNU_QA_CODE}}, 401, "INVALID_CREDENTIALS"},
           {{{"email", "nobody@example.test"}, {"password", "whatever1"}}, 401, "INVALID_CREDENTIALS"},
           {Json::object(), 400, "INVALID_ARGUMENTS"},
           {{{"email", "a@b.test"}}, 400, "INVALID_ARGUMENTS"},
       }) {
    Reply r = api.login(c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.code) << r.raw;
    EXPECT_FALSE(r.body["success"].get<bool>());
    EXPECT_FALSE(r.body["message"].get<std::string>().empty());
  }
  // A request with no body is refused with 400. A body that is not JSON is sent through the raw
  // httplib client, and its reply names INVALID_JSON.
  Reply bad = api.request("POST", "/auth/login", std::nullopt, {}, false, false);
  EXPECT_EQ(bad.status, 400);
  httplib::Result raw = api.http.Post("/auth/login", "{not json", "application/json");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->status, 400);
  EXPECT_EQ(Json::parse(raw->body)["error"], "INVALID_JSON");
}

TEST_F(AuthTest, PasswordAccountsLockAfterFiveFailures) {
  Store& store = server.app().workspace().store();
  // add_password_user gives a false value when the account is made and a true one on refusal. The
  // padded, mixed-case address is accepted and then counts as taken in lower case. A non-address
  // and a too-short password are both refused.
  ASSERT_FALSE(add_password_user(store, "  Ada@Example.TEST ", "correct horse"));
  EXPECT_TRUE(add_password_user(store, "ada@example.test", "another one"));  // taken
  EXPECT_TRUE(add_password_user(store, "not-an-email", "long enough"));
  EXPECT_TRUE(add_password_user(store, "bo@example.test", "short"));

  Reply ok = api.login({{"email", "ada@example.test"}, {"password", "correct horse"}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(api.get("/workspace/projects").data()["items"].size(), 1u);  // first project made at first sign-in

  // Five wrong passwords each still answer 401. The sixth attempt is refused with 429 even though
  // its password is correct.
  for (int i = 0; i < 5; ++i) {
    Reply r = api.login({{"email", "ada@example.test"}, {"password", "wrong"}});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.error(), "INVALID_CREDENTIALS");
  }
  Reply locked = api.login({{"email", "ada@example.test"}, {"password", "correct horse"}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.error(), "LOGIN_LOCKED");
}

TEST_F(AuthTest, BearerAndCsrfAreEnforced) {
  Reply anonymous = api.get("/workspace/bootstrap");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.error(), "UNAUTHORIZED");
  api.login_qa();
  std::string session = api.first_session_id();

  // A bearer value the server never issued gives INVALID_TOKEN, distinct from the UNAUTHORIZED of
  // a request with no token at all.
  Reply forged = api.request("GET", "/workspace/bootstrap", std::nullopt, {{"Authorization", "Bearer nope"}});
  EXPECT_EQ(forged.status, 401);
  EXPECT_EQ(forged.error(), "INVALID_TOKEN");

  Json body = {{"sessionId", session}, {"inputText", "hi"}};
  // A write without the X-CSRF-Token header gives CSRF_REQUIRED, and one with a wrong value gives
  // CSRF_MISMATCH, both 403. The GET reads in this test pass without any CSRF value.
  Reply no_csrf = api.request("POST", "/workspace/tasks", body, {}, true, false);
  EXPECT_EQ(no_csrf.status, 403);
  EXPECT_EQ(no_csrf.error(), "CSRF_REQUIRED");
  Reply wrong_csrf = api.request("POST", "/workspace/tasks", body, {{"X-CSRF-Token", "x"}});
  EXPECT_EQ(wrong_csrf.status, 403);
  EXPECT_EQ(wrong_csrf.error(), "CSRF_MISMATCH");
  EXPECT_EQ(api.request("POST", "/schedules", Json::object(), {}, true, false).status, 403);
  EXPECT_EQ(api.request("GET", "/connectors/providers", std::nullopt, {}, false).status, 401);

  // An unknown route, an unknown task id and a non-numeric limit answer 404, 404 and 400.
  Reply missing = api.get("/workspace/nothing-here");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "NOT_FOUND");
  Reply unknown = api.get("/workspace/tasks/tsk_unknown");
  EXPECT_EQ(unknown.status, 404);
  Reply bad_query = api.get("/workspace/sessions?limit=abc");
  EXPECT_EQ(bad_query.status, 400);
}

TEST_F(AuthTest, UsersSeeOnlyTheirOwnWorkspace) {
  api.login_qa();
  std::string session = api.first_session_id();
  // The second account signs in on its own client, so the two tokens stay apart. Reading or
  // posting to the first account's session then gives 403 FORBIDDEN rather than 404.
  ASSERT_FALSE(add_password_user(server.app().workspace().store(), "eve@example.test", "eve password"));
  ApiClient eve(server.port());
  ASSERT_EQ(eve.login({{"email", "eve@example.test"}, {"password", "eve password"}}).status, 200);
  EXPECT_NE(eve.first_session_id(), session);
  Reply peek = eve.get("/workspace/sessions/" + session + "/events");
  EXPECT_EQ(peek.status, 403);
  EXPECT_EQ(peek.error(), "FORBIDDEN");
  EXPECT_EQ(eve.post("/workspace/tasks", {{"sessionId", session}, {"inputText", "x"}}).status, 403);
}

TEST_F(AuthTest, CorsAllowsTheAppOriginsOnly) {
  auto preflight = [&](const std::string& origin) {
    return api.request("OPTIONS", "/workspace/tasks", std::nullopt,
                       {{"Origin", origin},
                        {"Access-Control-Request-Method", "POST"},
                        {"Access-Control-Request-Headers", "authorization,x-csrf-token,content-type"}},
                       false, false);
  };
  // Each allowed origin is echoed back exactly, with credentials allowed, the CSRF, Authorization
  // and If-Match headers listed and PATCH among the methods. An unlisted origin gets 403 and no
  // Allow-Origin header.
  for (const char* origin : {"zarnu://app", "http://localhost:1420", "http://127.0.0.1:1420"}) {
    Reply r = preflight(origin);
    EXPECT_EQ(r.status, 204) << origin;
    auto find = [&](const char* h) { return r.headers.count(h) ? r.headers.find(h)->second : std::string(); };
    EXPECT_EQ(find("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(find("Access-Control-Allow-Credentials"), "true");
    EXPECT_NE(find("Access-Control-Allow-Headers").find("X-CSRF-Token"), std::string::npos);
    EXPECT_NE(find("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    EXPECT_NE(find("Access-Control-Allow-Headers").find("If-Match"), std::string::npos);
    EXPECT_NE(find("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);
  }
  Reply evil = preflight("http://evil.test");
  EXPECT_EQ(evil.status, 403);
  EXPECT_EQ(evil.headers.count("Access-Control-Allow-Origin"), 0u);

  Reply simple = api.request("GET", "/health", std::nullopt, {{"Origin", "zarnu://app"}}, false);
  EXPECT_EQ(simple.headers.find("Access-Control-Allow-Origin")->second, "zarnu://app");
  // The CORS headers do not depend on the sign-in result: the 401 reply still carries the allowed
  // origin.
  Reply refused = api.request("GET", "/workspace/bootstrap", std::nullopt, {{"Origin", "zarnu://app"}}, false);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.headers.count("Access-Control-Allow-Origin"), 1u);  // the page can read the refusal
}

// parse_options returns an empty string on success and a message otherwise. A port above 65535,
// --db together with --memory, and an unknown flag are each refused.
TEST(AuthOptions, ExtraOriginsAreAllowed) {
  Options o = TestServer::memory_options();
  ASSERT_EQ(parse_options({"--allow-origin", "http://127.0.0.1:5555", "--memory", "--ai-delay-ms", "0"}, o), "");
  TestServer server(o);
  ApiClient api(server.port());
  Reply r = api.request("OPTIONS", "/auth/login", std::nullopt,
                        {{"Origin", "http://127.0.0.1:5555"}, {"Access-Control-Request-Method", "POST"}}, false, false);
  EXPECT_EQ(r.status, 204);
  Options bad;
  EXPECT_NE(parse_options({"--port", "70000"}, bad), "");
  EXPECT_NE(parse_options({"--db", "x.db", "--memory"}, bad), "");
  EXPECT_NE(parse_options({"--bogus"}, bad), "");
}

}  // namespace
}  // namespace zarnu::server::testing
