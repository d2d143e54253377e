/*
 * Turns the program's arguments into Options, stopping at the first unknown or incomplete option
 * with a message for the user, and supplies the help text. Options may come in any order, and a
 * repeated one keeps its last value.
 */
#include "command_line.h"

#include "config.h"

namespace zarnu::app {

Result<Options> parse_command_line(const std::vector<std::string>& args) {
  Options options;
  auto fail = [](const std::string& text) { return Result<Options>::failure(text); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Consumes the following argument by advancing i, so the loop does not read it again as an
    // option.
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version" || arg == "-V") {
      options.version = true;
    } else if (arg == "--dev") {
      options.dev = true;
    } else if (arg == "--hidden") {
      options.hidden = true;
    } else if (arg == "--backend" || arg.starts_with("--backend=")) {
      auto value = arg == "--backend" ? next() : std::optional<std::string>(arg.substr(10));
      if (!value || value->empty()) return fail("--backend needs a server address, for example http://127.0.0.1:8080");
      options.backend_url = *value;
    } else if (arg == "--invoke") {
      auto name = next();
      if (!name || name->empty()) return fail("--invoke needs a command name");
      Invocation invocation{*name, "{}"};
      // The argument object is optional: commands without arguments take none.
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) invocation.args_json = args[++i];
      options.invoke = invocation;
    } else {
      // Bare positional arguments are refused too, since every accepted argument is an option or
      // an option's value.
      return fail("unknown option `" + arg + "`");
    }
  }
  return options;
}

std::string usage_text() {
  // Only the first line uses the program name and version constants; the rest is fixed text.
  return std::string(program_name) + " " + std::string(version) +
         R"( — the Zarnu desktop client

Usage: zarnu-desktop [OPTIONS]

Options:
  --backend URL        the workspace server to use, kept for later starts
  --dev                load the client from the development server (http://localhost:1420)
  --hidden             start in the tray without showing the window (as when started at
                       log-in); a copy that is already running is left as it is
  --invoke NAME [JSON] run one native command without a window; prints its JSON result
                       (exit 0) or its error text on stderr (exit 1)
  --version            print the version
  --help               print this help

Super+Shift+Y shows or hides the window. Web data is kept under $ZARNU_DATA_DIR,
else $XDG_DATA_HOME/zarnu-desktop.
)";
}

}  // namespace zarnu::app
