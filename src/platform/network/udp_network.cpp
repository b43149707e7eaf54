#include "platform/network/udp_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform {
namespace {

sockaddr_in SocketAddress(const NetAddress4& address, uint16_t udp_port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(udp_port);
  std::memcpy(&out.sin_addr.s_addr, address.bytes, 4);
  return out;
}

NetAddress4 AddressOf(const sockaddr_in& address) {
  NetAddress4 out;
  std::memcpy(out.bytes, &address.sin_addr.s_addr, 4);
  return out;
}

// At most this many foreign datagrams are dropped by one receive before it
// answers that nothing waits (the next receive goes on).
constexpr int kDropsPerReceive = 64;

}  // namespace

UdpNetwork::UdpNetwork(const NetAddress4& address, uint16_t port_base) : address_(address), port_base_(port_base) {}

UdpNetwork::~UdpNetwork() {
  for (const auto& [handle, socket] : sockets_) ::close(socket.fd);
}

int UdpNetwork::Startup() { return 0; }

const UdpNetwork::Socket* UdpNetwork::Find(int handle) const {
  const auto it = sockets_.find(handle);
  return it != sockets_.end() ? &it->second : nullptr;
}

int UdpNetwork::OpenSocket(int kind, uint16_t port) {
  const uint32_t udp_port = uint32_t{port_base_} + port;
  if ((kind != kSocketDatagram && kind != kSocketBroadcast && kind != kSocketVoice) || udp_port > 0xFFFFu) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  if (kind == kSocketBroadcast) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  }
  const sockaddr_in own = SocketAddress(address_, static_cast<uint16_t>(udp_port));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
    // The port is in use at this address, or the address is not this host's.
    ::close(fd);
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  const int handle = next_handle_++;
  sockets_[handle] = Socket{fd, static_cast<uint16_t>(udp_port)};
  return handle;
}

void UdpNetwork::CloseSocket(int handle) {
  const auto it = sockets_.find(handle);
  if (it == sockets_.end()) return;
  ::close(it->second.fd);
  sockets_.erase(it);
}

int UdpNetwork::SendTo(int handle, const NetAddress4& to, const uint8_t* data, size_t size) {
  const Socket* socket = Find(handle);
  if (socket == nullptr || data == nullptr || size > kMaxDatagramBytes) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  if (to == BroadcastAddress() && address_.bytes[0] == 127) return SendToLoopbackConsoles(*socket, data, size);
  const sockaddr_in destination = SocketAddress(to, socket->udp_port);
  ssize_t sent =
      ::sendto(socket->fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  // A refusal reported here belongs to an earlier datagram (a port that was
  // not yet bound); the failed call took it off the socket, so this datagram
  // is sent again once.
  if (sent < 0 && errno == ECONNREFUSED)
    sent = ::sendto(socket->fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
                    sizeof destination);
  if (sent < 0) {
    switch (errno) {
      case EAGAIN:
        last_error_ = kNetErrorWouldBlock;
        break;
      case ECONNREFUSED:
      case EHOSTUNREACH:
      case ENETUNREACH:
        last_error_ = kNetErrorHostUnreachable;
        break;
      default:
        last_error_ = kNetErrorGeneric;
        break;
    }
    return -1;
  }
  return static_cast<int>(sent);
}

int UdpNetwork::SendToLoopbackConsoles(const Socket& socket, const uint8_t* data, size_t size) {
  // Consoles on one machine each bind an address of their own, which a
  // broadcast does not reach: each of the first loopback consoles of this
  // console's /24 (127.0.0.1 to 127.0.0.8 for 127.0.0.N) gets a copy
  // instead. A console that is not there refuses it silently.
  for (int console = 1; console <= kLoopbackBroadcastConsoles; ++console) {
    const NetAddress4 to = MakeAddress(127, address_.bytes[1], address_.bytes[2], static_cast<uint8_t>(console));
    if (to == address_) continue;
    const sockaddr_in destination = SocketAddress(to, socket.udp_port);
    ::sendto(socket.fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
             sizeof destination);
  }
  return static_cast<int>(size);
}

int UdpNetwork::ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, NetAddress4* from) {
  const Socket* socket = Find(handle);
  if (socket == nullptr) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  uint8_t none = 0;
  uint8_t* into = buffer != nullptr ? buffer : &none;
  const size_t room = buffer != nullptr ? capacity : 0;
  for (int drop = 0; drop < kDropsPerReceive; ++drop) {
    sockaddr_in sender{};
    socklen_t sender_size = sizeof sender;
    // MSG_TRUNC: the datagram's full length, however much of it was copied.
    const ssize_t length =
        ::recvfrom(socket->fd, into, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &sender_size);
    if (length < 0) {
      if (errno == EINTR) continue;
      // An error a previous send left on the socket says nothing of this
      // receive.
      if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) continue;
      last_error_ = errno == EAGAIN ? kNetErrorWouldBlock : kNetErrorGeneric;
      return -1;
    }
    if (sender_size < sizeof sender || sender.sin_family != AF_INET || ntohs(sender.sin_port) != socket->udp_port ||
        length > 0x7FFFFFFF) {
      ++dropped;
      continue;
    }
    if (from != nullptr) *from = AddressOf(sender);
    return static_cast<int>(length);
  }
  last_error_ = kNetErrorWouldBlock;
  return -1;
}

void UdpNetwork::WaitForDatagram(int handle, uint32_t max_ms) {
  const Socket* socket = Find(handle);
  if (socket == nullptr) return;
  pollfd entry{socket->fd, POLLIN, 0};
  const int timeout = max_ms > 60000 ? 60000 : static_cast<int>(max_ms);
  while (::poll(&entry, 1, timeout) < 0 && errno == EINTR) {
  }
}

bool ParseNetAddress(const char* text, NetAddress4* out) {
  if (text == nullptr || out == nullptr) return false;
  NetAddress4 address;
  const char* at = text;
  const char* end = text + std::strlen(text);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= end || *at != '.') return false;
      ++at;
    }
    if (at >= end || *at < '0' || *at > '9') return false;
    unsigned value = 0;
    const auto [next, ec] = std::from_chars(at, end, value);
    if (ec != std::errc() || value > 255 || next - at > 3) return false;
    address.bytes[i] = static_cast<uint8_t>(value);
    at = next;
  }
  if (at != end) return false;
  *out = address;
  return true;
}

}  // namespace platform
