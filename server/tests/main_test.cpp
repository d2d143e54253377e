// The installed program as scripts and the end-to-end harness use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
};

Child spawn(const std::vector<std::string>& args, const std::string& input = {}) {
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

}  // namespace
