#pragma once

#include <string>

namespace zarnu::server {

// The socket of the connection a request came on, so a long-lived answer (the live stream) can
// notice that its reader went away without writing to it. cpp-httplib does not hand it out, so
// it is found among this process's descriptors by the connection's two ends. -1 when not found.
int connection_socket(const std::string& peer_ip, int peer_port, int local_port);

// True once the other end has closed or reset the connection.
bool peer_closed(int fd);

// A connection whose sent bytes stay unacknowledged this long is dropped (a reader that vanished
// without closing, such as a machine gone to sleep).
void limit_unacknowledged(int fd, int milliseconds);

}  // namespace zarnu::server
