#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnu::server {

// Who is on the other end of a loopback connection. The server holds one person's workspace,
// and anybody else signed in to the same machine can reach 127.0.0.1 too, so connections from
// this machine are served only when the process that opened them belongs to the server's user.

// The owner (uid) of the socket at the client's end of a TCP connection from peer_ip:peer_port
// to local_port, found in a table in the format of /proc/net/tcp or /proc/net/tcp6.
std::optional<unsigned> socket_owner_in_table(std::string_view table, const std::string& peer_ip, int peer_port,
                                              int local_port);

enum class PeerCheck { Allowed, OtherUser };

// Allowed for connections from other machines (the server was bound to a public address on
// purpose), and from this machine when the connecting socket belongs to this process's user.
// Where the kernel's tables cannot be read at all the check cannot be made, and it allows.
PeerCheck check_peer(const std::string& peer_ip, int peer_port, int local_port);

}  // namespace zarnu::server
