#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "result.h"

namespace zarnu::app {

// "scheme://host[:port]" of an http or https address, scheme and host in lower case and the
// scheme's default port left out; nothing for any other address.
std::optional<std::string> server_origin(std::string_view address);

// The workspace servers the page may connect to: the ones the shell starts with and every one
// the user has chosen since, kept in a file (one origin a line) so a chosen server is allowed
// from the first document on at the next start.
class ServerOrigins {
 public:
  // `file` empty: nothing is kept.
  ServerOrigins(std::vector<std::string> built_in, std::string file);

  const std::vector<std::string>& all() const { return origins_; }
  // Adds the origin of `address`; true when it was not allowed before.
  bool add(std::string_view address);

 private:
  void save() const;

  std::vector<std::string> origins_;
  std::size_t built_in_count_ = 0;
  std::string file_;
};

// The Content-Security-Policy of the client's documents (the directives of page-policy.txt):
// connections only to `servers`, and to the development server while developing.
std::string content_security_policy(const std::vector<std::string>& servers,
                                    const std::optional<std::string>& dev_origin);

// The page's "window:use_server" call, {url}: the user chose this workspace server. Answers
// {reload: true} when the page must load again for its policy to allow the server.
Result<platform::Json> use_server_from_page(ServerOrigins& servers, const platform::Json& args);

}  // namespace zarnu::app
