/*
 * Finds the kernel socket behind one HTTP connection by scanning this process's open descriptors
 * for a connected socket whose local port, peer port and numeric peer host all match, then lets a
 * long-lived response poll that socket for the peer's departure and bound how long its sent data
 * may stay unacknowledged. connection_socket comes first; its result, possibly -1, can go straight
 * to the other two, which both do nothing for a negative descriptor.
 */
#include "http/connection_socket.h"

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace zarnu::server {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

int port_of(const sockaddr_storage& a) {
  // Any family but IPv4 and IPv6 gives -1, which no real port equals, so such sockets are never
  // matched.
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// The numeric host text, as cpp-httplib writes it into the request.
std::string host_of(const sockaddr_storage& a, socklen_t len) {
  char host[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return host;
}

}  // namespace

int connection_socket(const std::string& peer_ip, int peer_port, int local_port) {
  std::unique_ptr<DIR, DirCloser> dir(opendir("/proc/self/fd"));
  if (!dir) return -1;
  while (dirent* entry = readdir(dir.get())) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Names that are not wholly decimal digits, such as "." and "..", are skipped.
    if (end == entry->d_name || *end != '\0') continue;
    struct stat st {};
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t local_len = sizeof local, peer_len = sizeof peer;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
    // Ports are compared first; getnameinfo runs only for sockets whose ports already match.
    if (port_of(local) != local_port || port_of(peer) != peer_port) continue;
    if (host_of(peer, peer_len) != peer_ip) continue;
    return static_cast<int>(fd);
  }
  return -1;
}

bool peer_closed(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  // A zero timeout makes this a check, not a wait; no event or a poll error counts as still open.
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
  // Readable: a reader of the stream sends nothing more, so this can only be the end of it.
  char byte;
  // A peek that returns 0 means an orderly end of stream; data or an error counts as still open.
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void limit_unacknowledged(int fd, int milliseconds) {
  if (fd < 0) return;
  unsigned value = static_cast<unsigned>(milliseconds);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &value, sizeof value);
}

}  // namespace zarnu::server
