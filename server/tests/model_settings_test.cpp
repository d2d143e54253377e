// The settings of the team's model: stored per user with the key sealed, never shown back, and
// the connection check that says what went wrong.
#include <gtest/gtest.h>

#include "model_support.h"
#include "store/accounts.h"

namespace zarnu::server::testing {
namespace {

class ModelSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { api.login_qa(); }

  standin::ModelStandIn standin{standin::parse_script({{"models", {"llama3", "qwen2"}}, {"requireKey", "sk-good"}})};
  TestServer server{model_server_options()};
  ApiClient api{server.port()};
};

TEST_F(ModelSettingsTest, SettingsAreSavedWithoutEverShowingTheKey) {
  Json initial = api.get("/workspace/model").data();
  EXPECT_EQ(initial["mode"], "simulated");
  EXPECT_EQ(initial["keySet"], false);
  EXPECT_EQ(initial["contextTokens"], 8192);
  EXPECT_TRUE(initial["status"].is_null());

  Reply saved = api.put(
      "/workspace/model",
      {{"baseUrl", standin.base_url() + "/"}, {"model", "llama3"}, {"apiKey", "sk-good"}, {"contextTokens", 4096}});
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.raw.find("sk-good"), std::string::npos);
  Json s = api.get("/workspace/model").data();
  EXPECT_EQ(s["mode"], "model");
  EXPECT_EQ(s["baseUrl"], standin.base_url());  // without the trailing slash
  EXPECT_EQ(s["model"], "llama3");
  EXPECT_EQ(s["keySet"], true);
  EXPECT_EQ(s["keySource"], "settings");
  EXPECT_EQ(s["contextTokens"], 4096);
  EXPECT_TRUE(s["warning"].is_null());  // this machine: nothing travels in the clear

  // Without apiKey the key stays; an empty one clears it.
  ASSERT_EQ(api.put("/workspace/model", {{"baseUrl", standin.base_url()}, {"model", "qwen2"}}).status, 200);
  EXPECT_EQ(api.get("/workspace/model").data()["keySet"], true);
  EXPECT_EQ(api.post("/workspace/model/test", Json::object()).data()["ok"], true);
  ASSERT_EQ(api.put("/workspace/model", {{"baseUrl", standin.base_url()}, {"apiKey", ""}}).status, 200);
  EXPECT_EQ(api.get("/workspace/model").data()["keySet"], false);

  Reply reset = api.del("/workspace/model");
  ASSERT_EQ(reset.status, 200);
  EXPECT_EQ(reset.data()["mode"], "simulated");
  EXPECT_EQ(reset.data()["baseUrl"], standin.base_url());  // kept for next time

  // Another machine over plain http would carry the key in the clear: the settings say so.
  Json remote = api.put("/workspace/model", {{"baseUrl", "http://192.0.2.10:8000/v1"}}).data();
  EXPECT_EQ(remote["warning"]["code"], "PLAIN_HTTP_REMOTE");
  EXPECT_TRUE(api.put("/workspace/model", {{"baseUrl", "https://192.0.2.10/v1"}}).data()["warning"].is_null());

  // Each user has settings of their own.
  ASSERT_FALSE(add_password_user(server.app().workspace().store(), "ada@example.test", "correct horse"));
  ApiClient ada(server.port());
  ASSERT_EQ(ada.login({{"email", "ada@example.test"}, {"password", "correct horse"}}).status, 200);
  EXPECT_EQ(ada.get("/workspace/model").data()["mode"], "simulated");
  EXPECT_TRUE(ada.get("/workspace/model").data()["baseUrl"].is_null());
}

TEST_F(ModelSettingsTest, BadSettingsAreRefusedWithAReason) {
  struct Case {
    Json body;
    const char* code;
  };
  for (const auto& c : std::vector<Case>{
           {Json::object(), "INVALID_BASE_URL"},
           {{{"baseUrl", "ftp://127.0.0.1/v1"}}, "INVALID_BASE_URL"},
           {{{"baseUrl", "127.0.0.1:11434/v1"}}, "INVALID_BASE_URL"},
           {{{"baseUrl", "http://me:secret@127.0.0.1/v1"}}, "INVALID_BASE_URL"},
           {{{"baseUrl", "http://127.0.0.1/v1?key=sk"}}, "INVALID_BASE_URL"},
           {{{"baseUrl", "http://127.0.0.1/v1"}, {"apiKey", "sk-1\r\nX-Evil: 1"}}, "INVALID_API_KEY"},
           {{{"baseUrl", "http://127.0.0.1/v1"}, {"model", "two words"}}, "INVALID_MODEL"},
           {{{"baseUrl", "http://127.0.0.1/v1"}, {"contextTokens", 100}}, "INVALID_CONTEXT_TOKENS"},
           {{{"baseUrl", "http://127.0.0.1/v1"}, {"contextTokens", "8k"}}, "INVALID_CONTEXT_TOKENS"},
           {{{"baseUrl", "http://127.0.0.1/v1"}, {"wordGapTimeoutMs", 0}}, "INVALID_TIMEOUT"},
           {{{"baseUrl", 5}}, "INVALID_BODY"},
       }) {
    Reply r = api.put("/workspace/model", c.body);
    EXPECT_EQ(r.status, 400) << c.body.dump();
    EXPECT_EQ(r.error(), c.code) << r.raw;
  }
  EXPECT_EQ(api.get("/workspace/model").data()["mode"], "simulated");  // nothing was saved
}

TEST_F(ModelSettingsTest, TestConnectionSaysWhichPartWentWrong) {
  ASSERT_EQ(api.put("/workspace/model", {{"baseUrl", standin.base_url()}, {"apiKey", "sk-good"}}).status, 200);
  Json ok = api.post("/workspace/model/test", Json::object()).data();
  EXPECT_EQ(ok["ok"], true) << ok.dump();
  EXPECT_TRUE(ok["latencyMs"].is_number());
  EXPECT_EQ(ok["models"], Json({"llama3", "qwen2"}));
  EXPECT_EQ(ok["model"], "llama3");  // none named: the first offered
  Json status = api.get("/workspace/model").data()["status"];
  EXPECT_EQ(status["ok"], true);
  EXPECT_EQ(status["modelCount"], 2);
  Json listed = api.get("/workspace/model/models").data();
  EXPECT_EQ(listed["items"][1]["id"], "qwen2");

  struct Case {
    Json body;
    const char* code;
    const char* says;
  };
  const std::string root = "http://127.0.0.1:" + std::to_string(standin.port());
  for (const auto& c : std::vector<Case>{
           {{{"apiKey", "sk-wrong"}}, "KEY_REFUSED", "The model server refused the API key (401)."},
           {{{"model", "mistral"}}, "MODEL_NOT_OFFERED", "(offered: llama3, qwen2)"},
           {{{"baseUrl", "http://zarnu-no-such-host.invalid/v1"}}, "NAME_NOT_FOUND", "was not found"},
           {{{"baseUrl", "http://127.0.0.1:1/v1"}}, "CONNECTION_REFUSED", "refused the connection"},
           {{{"baseUrl", "https://127.0.0.1:" + std::to_string(standin.port()) + "/v1"}},
            "TLS_FAILURE",
            "secure connection"},
           {{{"baseUrl", root}, {"apiKey", "sk-good"}}, "ENDPOINT_NOT_FOUND", "ends with /v1"},
       }) {
    Json r = api.post("/workspace/model/test", c.body).data();
    EXPECT_EQ(r["ok"], false) << c.body.dump();
    EXPECT_EQ(r["error"]["code"], c.code) << r.dump();
    EXPECT_NE(r["error"]["message"].get<std::string>().find(c.says), std::string::npos) << r.dump();
  }
  // A different address, not saved yet, never gets the stored key.
  standin::ModelStandIn second{standin::parse_script({{"requireKey", "sk-good"}})};
  Json elsewhere = api.post("/workspace/model/test", {{"baseUrl", second.base_url()}}).data();
  EXPECT_EQ(elsewhere["error"]["code"], "KEY_REFUSED");
  EXPECT_EQ(api.post("/workspace/model/test", {{"baseUrl", second.base_url()}, {"apiKey", "sk-good"}}).data()["ok"],
            true);

  api.del("/workspace/model");
  ASSERT_EQ(api.put("/workspace/model", {{"baseUrl", "http://127.0.0.1:1/v1"}}).status, 200);
  Reply unreachable = api.get("/workspace/model/models");
  EXPECT_EQ(unreachable.status, 502);
  EXPECT_EQ(unreachable.error(), "CONNECTION_REFUSED");
}

TEST(ModelOptions, TheCommandLineNamesTheModelButNeverTakesTheKey) {
  Options o;
  EXPECT_EQ(parse_options({"--model-url", "http://127.0.0.1:11434/v1", "--model", "llama3", "--model-calls", "3"}, o),
            "");
  EXPECT_EQ(o.model_url, "http://127.0.0.1:11434/v1");
  EXPECT_EQ(o.model, "llama3");
  EXPECT_EQ(o.model_calls, 3);
  Options bad;
  EXPECT_NE(parse_options({"--model-api-key", "sk-1"}, bad).find("ZARNU_MODEL_API_KEY"), std::string::npos);
  EXPECT_NE(parse_options({"--model-url", "localhost:11434"}, bad), "");
  EXPECT_NE(parse_options({"--model-calls", "0"}, bad), "");

  // The options and the environment's key apply until the user saves settings of their own.
  standin::ModelStandIn standin{standin::parse_script({{"requireKey", "sk-from-env"}})};
  Options with_model = model_server_options();
  with_model.model_url = standin.base_url();
  with_model.model_api_key = "sk-from-env";
  TestServer server(with_model);
  ApiClient api(server.port());
  api.login_qa();
  Json s = api.get("/workspace/model").data();
  EXPECT_EQ(s["mode"], "model");
  EXPECT_EQ(s["source"], "options");
  EXPECT_EQ(s["keySource"], "environment");
  EXPECT_EQ(api.post("/workspace/model/test", Json::object()).data()["ok"], true);
  Reply task = api.post("/workspace/tasks", {{"sessionId", api.first_session_id()}, {"inputText", "Hello"}});
  ASSERT_TRUE(eventually([&] {
    return api.get("/workspace/tasks/" + task.data()["id"].get<std::string>()).data()["status"] == "COMPLETED";
  }));
  ASSERT_EQ(standin.requests().size(), 1u);
  EXPECT_EQ(standin.requests()[0].authorization, "Bearer sk-from-env");
}

}  // namespace
}  // namespace zarnu::server::testing
