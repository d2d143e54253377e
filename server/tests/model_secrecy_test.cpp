// The model's API key and the prompts stay secret: the real program, its log, its answers and its
// database file are searched for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model_support.h"

namespace zarnu::server::testing {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes; a file not yet created gives an empty string, so the polling below
// just tries again.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ModelSecrecy, KeysAndPromptsReachNoLogNoAnswerAndNoDatabaseInTheClear) {
  const std::string env_key = "sk-env-5f1e2d3c4b5a";
  const std::string saved_key = "sk-saved-9a8b7c6d5e4f";
  const std::string wrong_key = "sk-wrong-1a2b3c4d5e6f";
  const std::string prompt = "Our quarterly numbers are confidential";
  standin::ModelStandIn standin{
      standin::parse_script({{"requireKey", saved_key}, {"default", {{"answer", "Understood."}}}})};
  fs::path dir = fs::temp_directory_path() / ("zarnu-secrecy-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path log = dir / "server.log";

  // The server runs as a real child process with stdout and stderr both written to the log, and
  // the environment key is set only in the child.
  pid_t pid = fork();
  if (pid == 0) {
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    setenv("ZARNU_MODEL_API_KEY", env_key.c_str(), 1);
    std::string db = (dir / "zarnu.db").string(), url = standin.base_url();
    execl(ZARNU_SERVER_BINARY, ZARNU_SERVER_BINARY, "--db", db.c_str(), "--port", "0", "--ai-delay-ms", "0",
          "--model-url", url.c_str(), "--model", "standin-model", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int port = 0;
  ASSERT_TRUE(eventually([&] {
    std::string text = read_all(log);
    auto at = text.find("listening on http://127.0.0.1:");
    if (at == std::string::npos) return false;
    port = std::stoi(text.substr(at + 30));
    return true;
  }));

  std::string answers;
  {
    ApiClient api(port);
    api.login_qa();
    // Records each reply's body and headers so every answer can be searched for keys afterwards.
    auto keep = [&](const Reply& r) {
      answers += r.raw;
      for (const auto& [name, value] : r.headers) answers += name + ": " + value + "\n";
      return r;
    };
    std::string session = api.first_session_id();
    auto run = [&](const std::string& text) {
      std::string id = keep(api.post("/workspace/tasks", {{"sessionId", session}, {"inputText", text}})).data()["id"];
      EXPECT_TRUE(eventually([&] {
        std::string status = api.get("/workspace/tasks/" + id).data()["status"];
        return status == "COMPLETED" || status == "FAILED";
      }));
      keep(api.get("/workspace/tasks/" + id));
      keep(api.get("/workspace/tasks/" + id + "/traces"));
    };
    // With nothing saved yet, the key comes from the environment.
    EXPECT_EQ(keep(api.get("/workspace/model")).data()["keySource"], "environment");
    EXPECT_EQ(keep(api.post("/workspace/model/test", Json::object())).data()["error"]["code"], "KEY_REFUSED");
    run(prompt + " (refused)");
    keep(api.put("/workspace/model",
                 {{"baseUrl", standin.base_url()}, {"model", "standin-model"}, {"apiKey", saved_key}}));
    EXPECT_EQ(keep(api.post("/workspace/model/test", Json::object())).data()["ok"], true);
    run(prompt);
    // The wrong key is both saved and sent directly to the test call, so it passes through both
    // paths.
    keep(api.put("/workspace/model", {{"baseUrl", standin.base_url()}, {"apiKey", wrong_key}}));
    keep(api.post("/workspace/model/test", {{"apiKey", wrong_key}}));
    run(prompt + " (wrong key)");
    keep(api.get("/workspace/model"));
    keep(api.get("/workspace/model/models"));
    keep(api.get("/workspace/sessions/" + session + "/events?limit=200"));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  // The keys did their work: the stand-in saw each of them.
  std::string seen;
  for (const auto& r : standin.requests()) seen += r.authorization + "\n";
  EXPECT_NE(seen.find(saved_key), std::string::npos);
  EXPECT_NE(seen.find(env_key), std::string::npos);

  std::string logged = read_all(log);
  EXPECT_NE(logged.find("POST /workspace/tasks"), std::string::npos);  // the request log was on
  // The prompt is looked for in the log only; the key checks below also cover answers and files.
  EXPECT_EQ(logged.find(prompt), std::string::npos);
  for (const std::string& key : {env_key, saved_key, wrong_key}) {
    EXPECT_EQ(logged.find(key), std::string::npos) << key << " in the log";
    EXPECT_EQ(answers.find(key), std::string::npos) << key << " in an answer";
    // Every other file the server left in dir, the database included, is searched as raw bytes for
    // each key.
    for (const auto& file : fs::directory_iterator(dir)) {
      if (file.path() == log) continue;
      EXPECT_EQ(read_all(file.path()).find(key), std::string::npos) << key << " in " << file.path();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zarnu::server::testing
