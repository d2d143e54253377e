// Runs one native command outside the shell: zarnu-invoke-command NAME JSON [--report-memory]
// Prints the result JSON on stdout (exit 0) or the error text on stderr (exit 1). With
// --report-memory it also prints, on stderr, how far the peak resident size rose during the
// command ("peak_growth_kib=N") and how many messages the command had for its page
// ("page_messages=N"), which the upload benchmark reads.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "registry.h"

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when unavailable.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zarnu-invoke-command NAME JSON [--report-memory]\n";
    return 2;
  }
  const bool report_memory = argc > 3 && std::strcmp(argv[3], "--report-memory") == 0;
  zarnu::commands::Json args = zarnu::commands::Json::parse(argv[2], nullptr, false);
  if (args.is_discarded()) {
    std::cerr << "the arguments are not JSON\n";
    return 2;
  }
  zarnu::commands::Registry registry;
  zarnu::commands::register_native_commands(registry);

  // Messages are built as for a page and counted, so progress costs what it costs in the app.
  long messages = 0;
  zarnu::commands::CallContext context{.tell_page = [&messages](const zarnu::commands::Json&) { ++messages; }};
  const long before = status_kib("VmRSS");
  auto result = registry.invoke(argv[1], args, context);
  if (report_memory) {
    std::cerr << "peak_growth_kib=" << (status_kib("VmHWM") - before) << "\n";
    std::cerr << "page_messages=" << messages << "\n";
  }
  if (!result) {
    std::cerr << result.error() << "\n";
    return 1;
  }
  std::cout << result.value().dump() << "\n";
  return 0;
}
