// zarnu-model-standin: a small OpenAI-compatible model server for end-to-end tests and
// benchmarks. Prints "listening on http://HOST:PORT" once it accepts requests; Zarnu's model
// address is that followed by /v1.
//   zarnu-model-standin [--host 127.0.0.1] [--port 0] [--models a,b] [--answer TEXT | --words N]
//                       [--pace-ms N] [--first-delay-ms N] [--require-key KEY] [--script FILE]
#include <pthread.h>
#include <signal.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "model_standin.h"

namespace {

// Writes the reason and the usage line to stderr and returns 2, which main passes straight back as
// the exit status. The catch at the end of main also lands here, so a bad number for stoi, an
// unreadable script or a script that parse_script rejects exits the same way.
int usage(const std::string& why) {
  std::cerr << "zarnu-model-standin: " << why
            << "\nusage: zarnu-model-standin [--host H] [--port P] [--models a,b] [--answer TEXT | --words N]"
               " [--pace-ms N] [--first-delay-ms N] [--require-key KEY] [--script FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarnu::standin;
  std::string host = "127.0.0.1";
  int port = 0;
  Json script = Json::object();
  Json fallback = Json::object();
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Every option takes a value, so a flag given last is refused before anything is read. The
      // loop then steps i past that value.
      if (i + 1 >= argc) return usage(a + " needs a value");
      std::string v = argv[++i];
      if (a == "--host") {
        host = v;
      } else if (a == "--port") {
        port = std::stoi(v);
      } else if (a == "--models") {
        Json models = Json::array();
        std::stringstream list(v);
        for (std::string m; std::getline(list, m, ',');) {
          if (!m.empty()) models.push_back(m);
        }
        script["models"] = models;
      } else if (a == "--answer") {
        fallback["answer"] = v;
      } else if (a == "--words") {
        fallback["words"] = std::stoi(v);
      } else if (a == "--pace-ms") {
        fallback["paceMs"] = std::stoi(v);
      } else if (a == "--first-delay-ms") {
        fallback["firstDelayMs"] = std::stoi(v);
      } else if (a == "--require-key") {
        script["requireKey"] = v;
      } else if (a == "--script") {
        std::ifstream file(v);
        Json from_file = Json::parse(file, nullptr, false);
        if (!file || from_file.is_discarded() || !from_file.is_object()) return usage("cannot read the script " + v);
        // update copies the keys already set by earlier flags over the file's keys. For example,
        // "--models a --script f" keeps ["a"]. Flags after --script write into script directly, so
        // they win as well.
        from_file.update(script);  // command-line flags win
        script = from_file;
      } else {
        return usage("unknown argument " + a);
      }
    }
    // The answer and pacing flags merge into the script's "default" turn key by key rather than
    // replacing it. For example, a file default of {"words": 200, "paceMs": 10} with --pace-ms 5
    // answers 200 words at 5 ms each.
    if (!fallback.empty()) {
      Json merged = script.value("default", Json::object());
      merged.update(fallback);
      script["default"] = merged;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    ModelStandIn standin(parse_script(script), host, port);
    std::cout << "listening on http://" << host << ":" << standin.port() << std::endl;
    int sig = 0;
    // Blocks until one of the two signals arrives, then stops the server and exits with 0.
    sigwait(&signals, &sig);
    standin.stop();
    return 0;
  } catch (const std::exception& e) {
    return usage(e.what());
  }
}
