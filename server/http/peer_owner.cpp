#include "http/peer_owner.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zarnu::server {
namespace {

// The 16 bytes of an address, IPv4 as IPv4-mapped IPv6, so both tables compare alike.
using Address = std::array<unsigned char, 16>;

std::optional<Address> parse_ip(const std::string& text) {
  Address out{};
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    out[10] = out[11] = 0xff;
    std::memcpy(out.data() + 12, &v4, 4);
    return out;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    std::memcpy(out.data(), &v6, 16);
    return out;
  }
  return std::nullopt;
}

bool is_loopback(const Address& a) {
  static const Address v6_loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  bool mapped_v4 =
      std::all_of(a.begin(), a.begin() + 10, [](unsigned char c) { return c == 0; }) && a[10] == 0xff && a[11] == 0xff;
  return a == v6_loopback || (mapped_v4 && a[12] == 127);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6). The kernel prints each 32-bit word
// of the address in host order, which is how the bytes are read back here.
bool parse_endpoint(std::string_view text, Address& addr, int& port) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view hex = text.substr(0, colon), port_hex = text.substr(colon + 1);
  if ((hex.size() != 8 && hex.size() != 32) || port_hex.empty() || port_hex.size() > 4) return false;
  Address out{};
  std::size_t words = hex.size() / 8;
  unsigned char* dest = words == 1 ? out.data() + 12 : out.data();
  for (std::size_t w = 0; w < words; ++w) {
    std::uint32_t v = 0;
    for (char c : hex.substr(w * 8, 8)) {
      int d = hex_digit(c);
      if (d < 0) return false;
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    std::memcpy(dest + w * 4, &v, 4);  // the printed number is the word as this host holds it
  }
  if (words == 1) out[10] = out[11] = 0xff;
  port = 0;
  for (char c : port_hex) {
    int d = hex_digit(c);
    if (d < 0) return false;
    port = port * 16 + d;
  }
  addr = out;
  return true;
}

std::string read_file(const char* path, bool& ok) {
  std::ifstream in(path);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  if (ok) s << in.rdbuf();
  return s.str();
}

}  // namespace

std::optional<unsigned> socket_owner_in_table(std::string_view table, const std::string& peer_ip, int peer_port,
                                              int local_port) {
  auto peer = parse_ip(peer_ip);
  if (!peer) return std::nullopt;
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // column headings
  while (std::getline(lines, line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned uid = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    Address local_addr{}, remote_addr{};
    int lport = 0, rport = 0;
    if (!parse_endpoint(local, local_addr, lport) || !parse_endpoint(remote, remote_addr, rport)) continue;
    // The client's end: it sits on the peer's address and port and points at our port.
    if (lport == peer_port && local_addr == *peer && rport == local_port) return uid;
  }
  return std::nullopt;
}

PeerCheck check_peer(const std::string& peer_ip, int peer_port, int local_port) {
  auto peer = parse_ip(peer_ip);
  if (!peer || !is_loopback(*peer)) return PeerCheck::Allowed;
  // Every request pays for this, so the IPv6 table is read only when the IPv4 one has no entry.
  bool read4 = false, read6 = false;
  auto owner = socket_owner_in_table(read_file("/proc/net/tcp", read4), peer_ip, peer_port, local_port);
  if (!owner) owner = socket_owner_in_table(read_file("/proc/net/tcp6", read6), peer_ip, peer_port, local_port);
  if (!owner && !read4 && !read6) return PeerCheck::Allowed;
  return owner && *owner == static_cast<unsigned>(geteuid()) ? PeerCheck::Allowed : PeerCheck::OtherUser;
}

}  // namespace zarnu::server
