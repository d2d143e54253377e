// The installed program as scripts and the end-to-end harness use it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "test_client.h"

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
};

// `in_child` runs in the new process just before the program replaces it.
Child spawn(const std::vector<std::string>& args, const std::string& input = {},
            const std::function<void()>& in_child = {}) {
  int out_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(in_pipe[0], STDIN_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(out_pipe[0]);
    close(in_pipe[1]);
    if (in_child) in_child();
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(in_pipe[0]);
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) ADD_FAILURE() << "write to child";
  close(in_pipe[1]);
  return {pid, out_pipe[0]};
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Program, PrintsListeningLineServesAndStopsOnSigterm) {
  Child c = spawn({ZARNU_SERVER_BINARY, "--memory", "--port", "0", "--ai-delay-ms", "0"});
  ASSERT_GT(c.pid, 0);
  std::string line = read_line(c.out);
  ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
  int port = std::stoi(line.substr(line.rfind(':') + 1));
  EXPECT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  auto health = client.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  kill(c.pid, SIGTERM);
  EXPECT_EQ(wait_exit(c.pid), 0);
  close(c.out);
}

TEST(Program, ASecondServerOnTheSamePortFailsInsteadOfSharingIt) {
  Child first = spawn({ZARNU_SERVER_BINARY, "--memory", "--port", "0", "--quiet"});
  std::string line = read_line(first.out);
  ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
  std::string port = line.substr(line.rfind(':') + 1);
  Child second = spawn({ZARNU_SERVER_BINARY, "--memory", "--port", port, "--quiet"});
  EXPECT_EQ(read_line(second.out), "") << "a second server listens on port " << port;
  kill(second.pid, SIGTERM);  // ends it should it have started after all
  EXPECT_EQ(wait_exit(second.pid), 1);
  close(second.out);
  kill(first.pid, SIGTERM);
  EXPECT_EQ(wait_exit(first.pid), 0);
  close(first.out);
}

TEST(Program, UserAddReadsThePasswordFromStandardInput) {
  auto dir = std::filesystem::temp_directory_path() / ("zarnu-useradd-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string db = (dir / "zarnu.db").string();
  Child ok = spawn({ZARNU_SERVER_BINARY, "user", "add", "Ann@Example.test", "--db", db}, "long password\n");
  EXPECT_EQ(read_line(ok.out), "created account ann@example.test");
  EXPECT_EQ(wait_exit(ok.pid), 0);
  close(ok.out);
  Child again = spawn({ZARNU_SERVER_BINARY, "user", "add", "ann@example.test", "--db", db}, "long password\n");
  EXPECT_EQ(wait_exit(again.pid), 1);
  close(again.out);
  Child bad = spawn({ZARNU_SERVER_BINARY, "--port", "nope"});
  EXPECT_EQ(wait_exit(bad.pid), 2);
  close(bad.out);
  std::filesystem::remove_all(dir);
}

// A listening socket on a free 127.0.0.1 port, as systemd holds one open for zarnu-server.socket.
int listening_socket(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return fd;
}

// The child gets `fd` as descriptor 3 with LISTEN_FDS=count and LISTEN_PID naming itself
// (or, with `for_other_process`, some other process).
std::function<void()> hand_over(int fd, const char* count, bool for_other_process = false) {
  return [=] {
    dup2(fd, 3);
    setenv("LISTEN_FDS", count, 1);
    setenv("LISTEN_PID", std::to_string(for_other_process ? getppid() : getpid()).c_str(), 1);
  };
}

TEST(Program, ServesTheSocketItIsHandedIncludingConnectionsThatWaitedForIt) {
  int port = 0;
  int fd = listening_socket(port);
  ASSERT_GE(fd, 0);
  // The client connects before the server runs, as the app does right after login.
  auto early = std::async(std::launch::async, [port] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto reply = client.Get("/health");
    return reply ? reply->status : -1;
  });
  // --port names a port the server must not bind: the handed-over socket wins.
  Child c = spawn({ZARNU_SERVER_BINARY, "--memory", "--port", "1", "--quiet"}, {}, hand_over(fd, "1"));
  ASSERT_GT(c.pid, 0);
  close(fd);
  EXPECT_EQ(read_line(c.out), "listening on http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(early.get(), 200);
  kill(c.pid, SIGTERM);
  EXPECT_EQ(wait_exit(c.pid), 0);
  close(c.out);
}

TEST(Program, HandoversItCannotUseAreIgnoredOrRefused) {
  int port = 0;
  int fd = listening_socket(port);
  ASSERT_GE(fd, 0);
  // Meant for another process (a parent that did not clear its environment): binds its own port.
  Child other = spawn({ZARNU_SERVER_BINARY, "--memory", "--port", "0", "--quiet"}, {}, hand_over(fd, "1", true));
  std::string line = read_line(other.out);
  EXPECT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
  EXPECT_NE(line, "listening on http://127.0.0.1:" + std::to_string(port));
  kill(other.pid, SIGTERM);
  EXPECT_EQ(wait_exit(other.pid), 0);
  close(other.out);
  // Two sockets: the server would silently serve only one of them, so it refuses to start.
  Child two = spawn({ZARNU_SERVER_BINARY, "--memory", "--quiet"}, {}, hand_over(fd, "2"));
  EXPECT_EQ(wait_exit(two.pid), 1);
  close(two.out);
  close(fd);
}

}  // namespace

namespace zarnu::server {
namespace {

// A stop that comes after the socket is bound but before serving begins (a SIGTERM right after
// start-up, a short test) must still end serving, not be lost.
TEST(Serving, AStopBeforeServingBeginsIsKept) {
  for (bool serve_first : {false, true}) {
    App app(testing::TestServer::memory_options());
    ASSERT_GE(app.start(), 0);
    std::future<bool> served;
    if (serve_first) served = std::async(std::launch::async, [&] { return app.serve(); });
    app.stop();
    if (!serve_first) served = std::async(std::launch::async, [&] { return app.serve(); });
    if (served.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "serving never ended (serve_first=" << serve_first << ")";
      std::_Exit(1);  // the serving thread cannot be stopped, and waiting on it would hang the run
    }
    EXPECT_TRUE(served.get());
  }
}

}  // namespace
}  // namespace zarnu::server
