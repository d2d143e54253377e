#include "test_client.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zarnu::server::testing {

Options TestServer::memory_options() {
  Options o;
  o.memory = true;
  // Port 0 lets the system choose a free port; the real one is what start() returns.
  o.port = 0;
  o.ai_delay_ms = 0;
  o.log_requests = false;
  o.run_scheduler = false;  // tests drive schedule scans themselves
  return o;
}

TestServer::TestServer(Options options) {
  // Host and port are overridden whatever the caller passed, so a test server listens only on
  // loopback and never on a fixed port.
  options.host = "127.0.0.1";
  options.port = 0;
  app_ = std::make_unique<App>(options);
  port_ = app_->start();
  // A negative port from start() means binding failed; throwing aborts the fixture before any
  // request is sent.
  if (port_ < 0) throw std::runtime_error("test server could not bind");
  thread_ = std::thread([this] { app_->serve(); });
  // The socket is bound before serve(): requests queue in the backlog until it accepts.
}

TestServer::~TestServer() {
  // stop() comes before join(), because the thread runs serve() and the join waits for serve() to
  // return.
  app_->stop();
  if (thread_.joinable()) thread_.join();
}

ApiClient::ApiClient(int port) : http("127.0.0.1", port) {
  http.set_url_encode(false);  // tests build their paths already encoded, as the client does
  http.set_connection_timeout(5);
  http.set_read_timeout(30);
  http.set_write_timeout(30);
}

Reply ApiClient::request(const std::string& method, const std::string& path, const std::optional<Json>& body,
                         httplib::Headers extra, bool with_token, bool with_csrf) {
  httplib::Headers headers = std::move(extra);
  // Headers passed by the caller win: the token is added only when none was given and a login has
  // stored one.
  if (with_token && !token.empty() && !headers.count("Authorization"))
    headers.emplace("Authorization", "Bearer " + token);
  // GET requests never carry the CSRF token; other methods do once login has stored one.
  if (with_csrf && method != "GET" && !csrf.empty() && !headers.count("X-CSRF-Token"))
    headers.emplace("X-CSRF-Token", csrf);
  // Without a body the payload is empty; DELETE and OPTIONS below send no payload at all, and any
  // method not listed is sent as GET.
  std::string payload = body ? body->dump() : std::string();
  auto send = [&]() -> httplib::Result {
    if (method == "POST") return http.Post(path, headers, payload, "application/json");
    if (method == "PATCH") return http.Patch(path, headers, payload, "application/json");
    if (method == "PUT") return http.Put(path, headers, payload, "application/json");
    if (method == "DELETE") return http.Delete(path, headers);
    if (method == "OPTIONS") return http.Options(path, headers);
    return http.Get(path, headers);
  };
  httplib::Result res = send();
  Reply r;
  if (!res) {
    // A transport failure marks the test failed without stopping it and returns a Reply with
    // status 0 and a null body.
    ADD_FAILURE() << method << " " << path << " got no answer: " << httplib::to_string(res.error());
    return r;
  }
  r.status = res->status;
  r.raw = res->body;
  r.headers = res->headers;
  // Parsing without exceptions marks non-JSON text as discarded; replacing that with null makes
  // data() return null for empty or plain-text answers.
  r.body = Json::parse(res->body, nullptr, false);
  if (r.body.is_discarded()) r.body = nullptr;
  return r;
}

Reply ApiClient::login(const Json& credentials) {
  // Sent without token or CSRF header, so values from an earlier sign-in do not travel with this
  // one.
  Reply r = request("POST", "/auth/login", credentials, {}, false, false);
  if (r.status == 200) {
    token = r.data()["token"];
    csrf = r.data()["csrfToken"];
  }
  return r;
}

void ApiClient::login_qa() {
  Reply r = login({{"phone", ZARNU_QA_PHONE}, {"code", ZARNU_QA_CODE}, {"acceptTerms", true}});
  ASSERT_EQ(r.status, 200) << r.raw;
}

std::string ApiClient::first_session_id() {
  Reply r = get("/workspace/sessions?limit=80&slim=true&withTotal=false");
  if (r.status != 200 || r.data()["items"].empty()) {
    ADD_FAILURE() << "no session: " << r.raw;
    return {};
  }
  return r.data()["items"][0]["id"];
}

std::string ApiClient::first_project_id() {
  Reply r = get("/workspace/projects");
  if (r.status != 200 || r.data()["items"].empty()) {
    ADD_FAILURE() << "no project: " << r.raw;
    return {};
  }
  return r.data()["items"][0]["id"];
}

bool eventually(const std::function<bool()>& condition) {
  // 1000 tries 20 ms apart give about 20 seconds, followed by one last check, so a condition met
  // right at the end still counts.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

}  // namespace zarnu::server::testing
