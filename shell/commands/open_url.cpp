/*
 * Checks an address before handing it to the system. open_url rejects NUL bytes, takes the
 * lower-cased scheme from scheme_of, and passes only http, https and mailto addresses on to the
 * injected opener. By default that opener is open_with_default_handler over GIO, and any failure
 * text the opener gives is returned unchanged.
 */
#include "open_url.h"

#include <gio/gio.h>

namespace zarnu::commands {

Result<Unit> open_with_default_handler(const std::string& url) {
  g_autoptr(GError) error = nullptr;
  // g_autoptr frees the GError when the function returns, so its message is copied into the
  // failure text before then.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
    return Result<Unit>::failure(error ? error->message : "no application could open the address");
  return Unit{};
}

std::string scheme_of(std::string_view url) {
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // A scheme must begin with a letter, so "/usr/bin/xterm" and "-e foo" give an empty scheme.
  if (url.empty() || !is_alpha(url[0])) return {};
  std::string scheme;
  for (char c : url) {
    if (c == ':') return scheme;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  // Text with no ':' at all, such as "notes", has no scheme.
  return {};
}

Result<Unit> open_url(const std::string& url, const Opener& opener) {
  // The opener gets the address through c_str(), where a NUL ends the text, so the system would
  // see less than was checked.
  if (url.find('\0') != std::string::npos)
    return Result<Unit>::failure("refusing to open an address that contains a NUL character");
  const std::string scheme = scheme_of(url);
  if (scheme.empty())
    return Result<Unit>::failure(
        "refusing to open an address without a scheme: only http, https and mailto "
        "addresses are opened");
  // Only lower-case names are compared, because scheme_of already lowered the scheme.
  if (scheme != "http" && scheme != "https" && scheme != "mailto")
    return Result<Unit>::failure("refusing to open a `" + scheme +
                                 "` address: only http, https and mailto addresses are opened");
  return opener(url);
}

}  // namespace zarnu::commands
