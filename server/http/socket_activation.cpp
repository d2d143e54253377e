/*
 * Takes over a listening socket handed down by a service manager and reports where a bound socket
 * listens. take_inherited_listen_socket trusts the LISTEN_* variables only when they name this
 * process, clears them either way, accepts exactly one descriptor, and checks that it is a
 * listening stream socket. socket_address formats a bound socket's address, and socket_port reads
 * the port back from that text.
 */
#include "http/socket_activation.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zarnu::server {
namespace {

constexpr int first_inherited_fd = 3;  // SD_LISTEN_FDS_START

// Null, empty, trailing junk such as "12x", and negative numbers all fail.
bool parse_count(const char* text, long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return *end == '\0' && out >= 0;
}

}  // namespace

int take_inherited_listen_socket() {
  const char* pid_text = std::getenv("LISTEN_PID");
  const char* fds_text = std::getenv("LISTEN_FDS");
  long pid = 0, count = 0;
  // The variables count only when LISTEN_PID is this process's pid; a value meant for a parent or
  // child is ignored.
  bool ours = parse_count(pid_text, pid) && pid == static_cast<long>(getpid()) && parse_count(fds_text, count);
  unsetenv("LISTEN_PID");
  unsetenv("LISTEN_FDS");
  unsetenv("LISTEN_FDNAMES");
  // A count of 0 means no handover, the same as no variables.
  if (!ours || count == 0) return -1;
  if (count != 1)
    throw std::runtime_error("the service manager handed over " + std::to_string(count) +
                             " sockets; this server listens on exactly one");

  const int fd = first_inherited_fd;
  int type = 0, listening = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
    throw std::runtime_error("the handed-over descriptor 3 is not a stream socket");
  size = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
    throw std::runtime_error("the handed-over socket is not listening");
  // Marked close-on-exec so programs this server starts do not inherit the listener.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

std::string socket_address(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  char host[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6.sin6_port));
  }
  return {};
}

int socket_port(int fd) {
  std::string address = socket_address(fd);
  auto colon = address.rfind(':');
  // The port follows the last colon, so "[::1]:8080" gives 8080; an empty address gives -1.
  return colon == std::string::npos ? -1 : std::stoi(address.substr(colon + 1));
}

}  // namespace zarnu::server
