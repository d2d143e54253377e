/*
 * Builds a ready workspace server for the route fuzzer and turns raw fuzz text into requests for
 * it. prepare runs once per process: it signs in over the login route. Through the server's own
 * routes it then creates a confirmation task, a memory item, a cron schedule and an uploaded
 * artifact, and records their ids under placeholders such as {task}. fresh_server copies the
 * prepared database file, so each input starts from the same state. sendable fills in ids, adds
 * credentials and sets the real Content-Length.
 */
#include "workspace_server.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "check.h"
#include "stand_in_providers.h"

namespace zarnu::fuzz {

namespace {

using server::Json;

server::HttpConfig http_config() {
  server::HttpConfig config;
  config.allowed_origins = {"zarnu://app", "http://localhost:1420"};
  config.log_requests = false;
  config.max_upload_bytes = 64 * 1024;
  return config;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The JSON `data` of an answer that must have succeeded (preparing the workspace).
Json data_of(const std::string& answer) {
  // Aborts unless the answer is a 2xx with success true, so a failed preparation step stops the
  // fuzzer at its start.
  auto body = answer.find("\r\n\r\n");
  ZARNU_FUZZ_CHECK(answer.rfind("HTTP/1.1 2", 0) == 0 && body != std::string::npos);
  Json parsed = Json::parse(answer.substr(body + 4), nullptr, false);
  ZARNU_FUZZ_CHECK(parsed.is_object() && parsed.value("success", false));
  return parsed["data"];
}

// Passes through sendable like fuzz input, so it gets credentials and Content-Length; a null body
// is sent empty.
std::string json_request(const std::string& method, const std::string& path, const Json& body,
                         const Prepared& workspace) {
  std::string text = body.is_null() ? "" : body.dump();
  return sendable(method + " " + path + " HTTP/1.1\r\nContent-Type: application/json\r\n\r\n" + text, workspace);
}

std::string temporary_folder() {
  // /dev/shm is used when it exists, keeping the database files in memory; mkdtemp fills in the
  // XXXXXX in place.
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string folder = base + "/zarnu-fuzz-XXXXXX";
  ZARNU_FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
  return folder;
}

Prepared prepare() {
  Prepared workspace;
  std::string folder = temporary_folder();
  workspace.db_path = folder + "/prepared.db";
  {
    // The server lives only in this block, so it is destroyed before the path is returned and
    // later copied.
    WorkspaceServer server(workspace.db_path);
    // The login carries no credentials, since sendable adds them only once the token is non-empty.
    Json login = data_of(server.answer(
        json_request("POST", "/auth/login", {{"phone", ZARNU_QA_PHONE}, {"code", ZARNU_QA_CODE}}, workspace)));
    workspace.token = login["token"];
    workspace.csrf = login["csrfToken"];

    auto call = [&](const std::string& method, const std::string& path, const Json& body = nullptr) {
      return data_of(server.answer(json_request(method, path, body, workspace)));
    };
    // Relies on the new account already having a session with a session agent; the first of each
    // is taken.
    Json boot = call("GET", "/workspace/bootstrap");
    std::string project = boot["currentProjectId"];
    Json sessions = call("GET", "/workspace/sessions?projectId=" + project);
    std::string session = sessions["items"][0]["id"];
    Json agents = call("GET", "/workspace/sessions/" + session + "/session-agents");
    std::string agent = agents["items"][0]["id"];
    Json task = call("POST", "/workspace/tasks",
                     {{"sessionId", session},
                      {"projectId", project},
                      {"inputText", "Please confirm the contract summary"},
                      {"requireConfirmation", true}});
    // Lets the worker advance the confirmation task far enough that an approval exists.
    server.run_workers(50);
    Json approvals = call("GET", "/workspace/projects/" + project + "/action-approvals");
    ZARNU_FUZZ_CHECK(!approvals["items"].empty());
    Json memory = call("POST", "/workspace/projects/" + project + "/memory-items",
                       {{"title", "Tone"}, {"content", "Short answers"}});
    Json schedule = call("POST", "/schedules",
                         {{"triggerType", "cron"},
                          {"cronExpr", "0 9 * * 1-5"},
                          {"promptText", "Morning summary"},
                          {"projectId", project},
                          {"sessionId", session}});
    const std::string boundary = "fuzzboundary";
    std::string upload = "--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                         "Content-Type: text/plain\r\n\r\nfirst line\nsecond line\r\n--" +
                         boundary + "\r\nContent-Disposition: form-data; name=\"projectId\"\r\n\r\n" + project +
                         "\r\n--" + boundary + "--\r\n";
    Json artifact =
        data_of(server.answer(sendable("POST /workspace/artifacts/upload HTTP/1.1\r\n"
                                       "Content-Type: multipart/form-data; boundary=" +
                                           boundary + "\r\n\r\n" + upload,
                                       workspace)));
    workspace.ids = {{"{project}", project},
                     {"{session}", session},
                     {"{agent}", agent},
                     {"{task}", task["id"]},
                     {"{approval}", approvals["items"][0]["id"]},
                     {"{memory}", memory["id"]},
                     {"{schedule}", schedule["id"]},
                     {"{artifact}", artifact["id"]}};
  }
  return workspace;
}

}  // namespace

WorkspaceServer::WorkspaceServer(const std::string& db_path)
    : store_(db_path),
      workspace_(store_),
      worker_(workspace_, 0),
      scheduler_(workspace_),
      connectors_(store_,
                  server::Connectors::Settings{.providers = stand_in_providers(), .key_file = "", .redirect_base = ""}),
      http_(server::Services{workspace_, scheduler_, http_config(), &connectors_}) {}

// Scanning 25 hours ahead makes daily schedules due. Then at most steps worker steps run, stopping
// early when run_next_step returns false.
void WorkspaceServer::run_workers(int steps, bool schedules_due) {
  // A day later every schedule that fires daily is due.
  if (schedules_due) scheduler_.scan(server::Clock::now() + std::chrono::hours(25));
  for (int i = 0; i < steps && worker_.run_next_step(); ++i) {
  }
}

const Prepared& prepared_workspace() {
  // A function-local static: prepare runs on the first call only, and every later input reuses its
  // result.
  static const Prepared workspace = prepare();
  return workspace;
}

std::unique_ptr<WorkspaceServer> fresh_server() {
  const Prepared& workspace = prepared_workspace();
  const std::string copy = workspace.db_path + ".run";
  // Side files left by the previous run's copy are removed first, so they cannot be paired with
  // the fresh copy.
  std::filesystem::remove(copy + "-wal");
  std::filesystem::remove(copy + "-shm");
  std::filesystem::copy_file(workspace.db_path, copy, std::filesystem::copy_options::overwrite_existing);
  return std::make_unique<WorkspaceServer>(copy);
}

std::string sendable(std::string_view input, const Prepared& workspace) {
  std::string text(input);
  for (const auto& [placeholder, id] : workspace.ids) {
    // Each search resumes after the inserted id, so the id is never searched again. Example: "GET
    // /workspace/tasks/{task}" gets the prepared task's id.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + id.size()))
      text.replace(at, placeholder.size(), id);
  }
  // Without a blank line the whole text is the head and the body is empty.
  auto split = text.find("\r\n\r\n");
  std::string head = split == std::string::npos ? text : text.substr(0, split);
  std::string body = split == std::string::npos ? "" : text.substr(split + 4);

  std::string out;
  bool chunked = false, signed_in = false;
  std::size_t start = 0;
  // The request line is kept whatever it holds. Setting start past the end stops the loop after
  // the last line, even an empty one.
  for (bool first = true; start <= head.size(); first = false) {
    auto end = head.find("\r\n", start);
    std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? head.size() + 1 : end + 2;
    std::string name = lower(line.substr(0, line.find(':')));
    // A length from the input is dropped and set from the real body below.
    if (!first && name == "content-length") continue;
    // A chunked request keeps its Transfer-Encoding and gets no Content-Length.
    if (!first && name == "transfer-encoding") chunked = true;
    if (!first && name == "authorization") signed_in = true;
    out += line + "\r\n";
  }
  // Credentials are added unless the input carries its own Authorization or no token exists yet,
  // as during login.
  if (!signed_in && !workspace.token.empty())
    out += "Authorization: Bearer " + workspace.token + "\r\nX-CSRF-Token: " + workspace.csrf + "\r\n";
  if (!chunked) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return out + "\r\n" + body;
}

}  // namespace zarnu::fuzz
