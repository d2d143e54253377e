/*
 * Turns server addresses into normalised origins, keeps the list of origins the page may connect
 * to, and builds the page's Content-Security-Policy from a list. ServerOrigins holds the built-in
 * origins first and the user's chosen ones after them. It reads the chosen ones from its file when
 * constructed and writes only that chosen part back after each successful add.
 * use_server_from_page checks a page's address and adds it; content_security_policy renders
 * whatever list it is given into the embedded policy text.
 */
#include "page_policy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "config.h"
#include "embedded.h"
#include "registry.h"

namespace zarnu::assets {
Blob page_policy_txt();
}

namespace zarnu::app {

namespace {

// A file keeps the chosen servers beside the built-in ones; the oldest choices go first.
constexpr std::size_t chosen_limit = 32;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Brackets and colons are allowed so that bracketed IPv6 hosts pass.
bool host_character(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '[' || c == ']' || c == ':';
}

}  // namespace

std::optional<std::string> server_origin(std::string_view address) {
  std::string_view rest = address;
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  auto scheme_end = rest.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower(rest.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  rest.remove_prefix(scheme_end + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host = authority;
  std::string_view port;
  // The last colon splits off a port only when no ] follows it. So "[::1]" stays a whole host,
  // while "[::1]:8080" gives port 8080.
  if (auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || !std::all_of(host.begin(), host.end(), host_character)) return std::nullopt;
  if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) || port.size() > 5)
    return std::nullopt;
  std::string origin = scheme + "://" + lower(host);
  if (!port.empty()) {
    int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return std::nullopt;
    if (!(scheme == "http" && number == 80) && !(scheme == "https" && number == 443))
      origin += ":" + std::to_string(number);
  }
  return origin;
}

ServerOrigins::ServerOrigins(std::vector<std::string> built_in, std::string file) : file_(std::move(file)) {
  for (const auto& address : built_in) {
    auto origin = server_origin(address);
    if (origin && std::find(origins_.begin(), origins_.end(), *origin) == origins_.end()) origins_.push_back(*origin);
  }
  // Everything before this index is built in; add and save count the chosen origins from here.
  built_in_count_ = origins_.size();
  if (file_.empty()) return;
  std::ifstream in(file_);
  for (std::string line; std::getline(in, line);) {
    auto origin = server_origin(line);
    if (origin && std::find(origins_.begin(), origins_.end(), *origin) == origins_.end()) origins_.push_back(*origin);
  }
}

bool ServerOrigins::add(std::string_view address) {
  auto origin = server_origin(address);
  // An unusable address, or one already allowed, returns false and leaves the file untouched.
  if (!origin || std::find(origins_.begin(), origins_.end(), *origin) != origins_.end()) return false;
  origins_.push_back(*origin);
  // Over the limit, the oldest chosen origin (the first one after the built-in ones) is dropped.
  // When 32 are already chosen, adding a 33rd pushes out the first.
  if (origins_.size() - built_in_count_ > chosen_limit)
    origins_.erase(origins_.begin() + static_cast<std::ptrdiff_t>(built_in_count_));
  save();
  return true;
}

void ServerOrigins::save() const {
  if (file_.empty()) return;
  // Written beside and renamed over, so a crash leaves the old list or the new one.
  const std::string partial = file_ + ".new";
  {
    std::ofstream out(partial, std::ios::trunc);
    for (auto it = origins_.begin() + static_cast<std::ptrdiff_t>(built_in_count_); it != origins_.end(); ++it)
      out << *it << "\n";
    if (!out.flush()) return;
  }
  std::rename(partial.c_str(), file_.c_str());
}

std::string content_security_policy(const std::vector<std::string>& servers,
                                    const std::optional<std::string>& dev_origin) {
  std::string connect;
  for (const auto& origin : servers) connect += (connect.empty() ? "" : " ") + origin;
  if (dev_origin) {
    connect += (connect.empty() ? "" : " ") + *dev_origin;
    // The development server's live reload talks over a WebSocket on the same host and port.
    if (dev_origin->rfind("http://", 0) == 0) connect += " ws://" + dev_origin->substr(7);
  }

  std::string policy;
  std::string_view text = assets::as_text(assets::page_policy_txt());
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    // Drops the line and its newline. On a last line without a newline, min keeps the prefix
    // within the text.
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (line.empty() || line.front() == '#') continue;
    std::string directive(line);
    // The text " {servers}" is ten characters long. It is replaced by a space and the list, or
    // removed with its space when the list is empty, so no directive ends in a stray space.
    if (auto at = directive.find(" {servers}"); at != std::string::npos)
      directive.replace(at, 10, connect.empty() ? "" : " " + connect);
    policy += (policy.empty() ? "" : "; ") + directive;
  }
  return policy;
}

Result<platform::Json> use_server_from_page(ServerOrigins& servers, const platform::Json& args) {
  const std::string call(use_server_call);
  auto url = commands::string_arg(args, call, "url");
  if (!url) return Result<platform::Json>::failure(url.error());
  if (!server_origin(url.value()))
    return Result<platform::Json>::failure(call + ": the server address is not an http or https address");
  // A reload is asked for only when the origin is new, since only a new origin changes the policy.
  return platform::Json{{"reload", servers.add(url.value())}};
}

}  // namespace zarnu::app
