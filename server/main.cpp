// zarnu-server: the local workspace server.
//   zarnu-server [--host H] [--port P] [--db PATH | --memory] [--data-dir DIR] [--ai-delay-ms N]
//                [--allow-origin ORIGIN]... [--clock-offset SECONDS] [--quiet] [--no-stream]
//                [--model-url URL] [--model NAME] [--model-calls N]     (key: $ZARNU_MODEL_API_KEY)
//   zarnu-server user add EMAIL        (password on standard input)
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "http/socket_activation.h"
#include "store/accounts.h"

namespace {

int add_user(const std::vector<std::string>& args) {
  using namespace zarnu::server;
  if (args.size() < 3 || args[0] != "user" || args[1] != "add") {
    std::cerr << "usage: zarnu-server user add EMAIL [--db PATH | --data-dir DIR]  (password on standard input)\n";
    return 2;
  }
  Options options;
  std::string error = parse_options(std::vector<std::string>(args.begin() + 3, args.end()), options);
  if (!error.empty() || options.memory) {
    std::cerr << "zarnu-server: " << (error.empty() ? "user add needs a database, not --memory" : error) << "\n";
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  try {
    Store store(database_path(options));
    if (auto failure = add_password_user(store, args[2], password)) {
      std::cerr << "zarnu-server: " << *failure << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "zarnu-server: " << e.what() << "\n";
    return 1;
  }
  std::cout << "created account " << normalize_email(args[2]) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarnu::server;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "user") return add_user(args);

  Options options;
  if (std::string error = parse_options(args, options); !error.empty()) {
    std::cerr << "zarnu-server: " << error << "\n";
    return 2;
  }
  // Signals go to one waiting thread, so shutdown runs as ordinary code, not in a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (const char* key = std::getenv("ZARNU_MODEL_API_KEY")) options.model_api_key = key;
  try {
    // Started by systemd through zarnu-server.socket: serve the socket it holds open.
    options.inherited_socket = take_inherited_listen_socket();
    App app(options);
    int port = app.start();
    if (port < 0) {
      std::cerr << "zarnu-server: cannot listen on " << options.host << ":" << options.port << "\n";
      return 1;
    }
    std::string address = options.host + ":" + std::to_string(port);
    if (options.inherited_socket >= 0) address = socket_address(options.inherited_socket);
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      std::cerr << "zarnu-server: stopping\n";
      app.stop();
    });
    std::cout << "listening on http://" << address << std::endl;
    bool ok = app.serve();
    if (!ok) {
      // Serving ended without a signal: wake the waiter so the process can end.
      pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    app.stop();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "zarnu-server: " << e.what() << "\n";
    return 1;
  }
}
