/*
 * Checks how the server finds which local user owns the client end of an incoming TCP connection,
 * and that it refuses anyone but its own user. The first test gives socket_owner_in_table fixed
 * text in the kernel's TCP table format, a client address and port, and the server port 8080. It
 * expects the uid column of the matching row, or nothing. The second starts a TestServer and
 * expects a 200 for the current user. When running as root, a forked child then switches to
 * another uid and sends a raw request, whose reply must be a 403 naming OTHER_USER.
 */
#include "http/peer_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>

#include "test_client.h"

namespace zarnu::server {
namespace {

// Both ends of one loopback connection 127.0.0.1:41394 → 127.0.0.1:8080, as the kernel lists
// them on a little-endian machine, with the listening socket first.
constexpr const char* kTcp4 =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1\n"
    "   1: 0100007F:1F90 0100007F:A1B2 01 00000000:00000000 00:00000000 00000000  1000        0 12 1\n"
    "   2: 0100007F:A1B2 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 13 1\n";
constexpr const char* kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:C350 00000000000000000000000001000000:1F90 01 00000000:00000000 "
    "00:00000000 00000000  1002        0 21 1\n"
    "   1: 0000000000000000FFFF00000100007F:C351 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
    "00:00000000 00000000  1003        0 22 1\n";

TEST(PeerOwner, FindsTheOwnerOfTheClientsEnd) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "fixture is little-endian";
  // A client port or address with no row gives no owner, and a mapped IPv4 address is found in the
  // IPv6 table. An address that does not parse, or a table whose lines lack fields, gives no owner
  // rather than an error.
  struct Case {
    const char* table;
    const char* ip;
    int port;
    std::optional<unsigned> owner;
  } cases[] = {
      {kTcp4, "127.0.0.1", 41394, 1001u},  // not the server's own end of the same connection
      {kTcp4, "127.0.0.1", 41395, std::nullopt},
      {kTcp4, "127.0.0.2", 41394, std::nullopt},
      {kTcp6, "::1", 50000, 1002u},
      {kTcp6, "::ffff:127.0.0.1", 50001, 1003u},
      {kTcp6, "not an address", 50000, std::nullopt},
      {"garbage\nmore garbage without fields\n", "127.0.0.1", 41394, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(socket_owner_in_table(c.table, c.ip, c.port, 8080), c.owner) << c.ip << ":" << c.port;
  }
}

// Sends one request as another user (nobody) and returns the answer's first bytes.
std::string answer_to_other_user(int port) {
  const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    // Only system calls from here on: the parent has threads.
    close(pipe_fds[0]);
    // The group is changed first because once the process is no longer root it may not change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) _exit(4);
    char buffer[512];
    ssize_t total = 0, n = 0;
    // Reads until the server closes the connection or 512 bytes are in. The request's Connection:
    // close header asks the server to end the connection after one answer.
    while (total < static_cast<ssize_t>(sizeof buffer) &&
           (n = read(fd, buffer + total, sizeof buffer - static_cast<std::size_t>(total))) > 0)
      total += n;
    // Only the bytes read are sent up the pipe. On any failure the child exits without writing,
    // and the parent gets an empty answer.
    if (total > 0 && write(pipe_fds[1], buffer, static_cast<std::size_t>(total)) < 0) _exit(5);
    _exit(0);
  }
  // The parent closes its copy of the write end so that read sees end of file once the child
  // exits; otherwise the loop below would block.
  close(pipe_fds[1]);
  std::string answer;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  // Reaps the child; its exit status is not used.
  waitpid(child, &status, 0);
  return answer;
}

TEST(PeerOwner, ServesOnlyTheUserWhoStartedTheServer) {
  testing::TestServer server;
  testing::ApiClient own(server.port());
  EXPECT_EQ(own.request("GET", "/health", std::nullopt, {}, false, false).status, 200);
  // The request as the own user runs first, so that part is checked even when the test then skips
  // for lack of root.
  if (geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  std::string answer = answer_to_other_user(server.port());
  EXPECT_NE(answer.find(" 403 "), std::string::npos) << answer;
  EXPECT_NE(answer.find("OTHER_USER"), std::string::npos) << answer;
}

}  // namespace
}  // namespace zarnu::server
