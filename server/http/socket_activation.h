#pragma once

#include <string>

namespace zarnu::server {

// The listening socket a service manager handed over (systemd socket activation: LISTEN_PID
// names this process, LISTEN_FDS counts the sockets from descriptor 3 on), or -1 when there is
// none. Clears those variables, so nothing started later mistakes them for its own. Throws
// std::runtime_error for a handover that cannot be served: more than one socket, or a descriptor
// that is not a listening stream socket.
int take_inherited_listen_socket();

// "HOST:PORT" of a bound socket (IPv6 hosts in brackets); empty when it has no address.
std::string socket_address(int fd);
// The port of a bound socket, or -1.
int socket_port(int fd);

}  // namespace zarnu::server
