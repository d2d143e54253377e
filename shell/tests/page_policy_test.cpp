/*
 * Tests the page's security settings: server_origin reduces an address to a lowercase scheme, host
 * and non-default port, or rejects it; content_security_policy puts the app itself and the allowed
 * origins into connect-src; ServerOrigins keeps chosen servers and saves new ones to a file read
 * back at the next start.
 */
#include "page_policy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zarnu::app {
namespace {

TEST(PagePolicy, ServerOriginsAreHttpOriginsOnly) {
  // Accepted addresses are trimmed, lowercased and stripped of path, query, fragment and the
  // default port; rejected are other schemes, user info, a semicolon that would start another
  // directive, ports 0 and above 65535, an empty host and a missing scheme.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"  HTTPS://API.Zarnu.example:443/v1?x#y", "https://api.zarnu.example"},
      {"http://host.example:80", "http://host.example"},
      {"https://host.example:8443/api//", "https://host.example:8443"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"ws://127.0.0.1:8080", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"http://user@evil.example", std::nullopt},
      {"http://a.example; script-src *", std::nullopt},
      {"http://a.example:0", std::nullopt},
      {"http://a.example:99999", std::nullopt},
      {"http://:8080", std::nullopt},
      {"127.0.0.1:8080", std::nullopt},
  };
  for (const auto& [address, origin] : cases) EXPECT_EQ(server_origin(address), origin) << address;
}

TEST(PagePolicy, ThePolicyAllowsOnlyTheAppAndTheChosenServers) {
  const std::string policy = content_security_policy({"http://127.0.0.1:8080", "https://api.zarnu.example"}, {});
  EXPECT_EQ(policy,
            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
            "manifest-src 'self'; connect-src 'self' http://127.0.0.1:8080 https://api.zarnu.example; "
            "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  // In development the dev server is allowed over both http and ws on the same host and port.
  const std::string dev = content_security_policy({"http://127.0.0.1:8080"}, "http://localhost:1420");
  EXPECT_NE(dev.find("connect-src 'self' http://127.0.0.1:8080 http://localhost:1420 ws://localhost:1420;"),
            std::string::npos);
  // With no servers, connect-src holds 'self' only.
  EXPECT_NE(content_security_policy({}, {}).find("connect-src 'self';"), std::string::npos);
}

TEST(PagePolicy, AChosenServerIsAllowedAtOnceAndAtTheNextStart) {
  // The process id in the name keeps parallel runs from sharing the file.
  const auto file = std::filesystem::temp_directory_path() / ("zarnu-servers-" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  {
    ServerOrigins servers({"http://127.0.0.1:8080", "https://api.zarnu.example/"}, file.string());
    auto reply = use_server_from_page(servers, {{"url", "http://192.168.1.5:8080/api"}});
    ASSERT_TRUE(reply);
    // A new origin gives reload true; the path is dropped, so the same origin again or an already
    // known one, in any case, gives reload false.
    EXPECT_EQ(reply.value(), (platform::Json{{"reload", true}}));
    EXPECT_EQ(use_server_from_page(servers, {{"url", "http://192.168.1.5:8080"}}).value()["reload"], false);
    EXPECT_EQ(use_server_from_page(servers, {{"url", "HTTP://127.0.0.1:8080/"}}).value()["reload"], false);
    EXPECT_EQ(use_server_from_page(servers, {{"url", "file:///etc"}}).error(),
              "window:use_server: the server address is not an http or https address");
    EXPECT_EQ(use_server_from_page(servers, {{"url", 5}}).error(),
              "invalid args `url` for command `window:use_server`: invalid type: integer `5`, expected a string");
  }
  // The file holds the chosen servers only; garbage in it is skipped.
  { std::ofstream(file, std::ios::app) << "not an address\n"; }
  // This list starts with one origin only, so the second entry can come only from the file; the
  // initial origins of the first run were not saved.
  ServerOrigins again({"http://127.0.0.1:8080"}, file.string());
  EXPECT_EQ(again.all(), (std::vector<std::string>{"http://127.0.0.1:8080", "http://192.168.1.5:8080"}));
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace zarnu::app
