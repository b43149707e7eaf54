// The online library's side of the service's voice relay.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "core/debug/log.h"
#include "platform/online/online_library.h"
#include "platform/online/voice_relay_wire.h"

namespace platform {

// A descriptor of -1 stands for no socket, so this may be called with none open. Both counters
// restart with the socket: the next datagram sent is number 1, and any number from 1 up is
// accepted.
void OnlineLibrary::CloseRelay() {
  if (relay_fd_ >= 0) ::close(relay_fd_);
  relay_fd_ = -1;
  relay_out_ = 0;
  relay_in_ = 0;
}

bool OnlineLibrary::RelaySend(uint8_t kind, const uint8_t session_id[8], uint32_t to_address, const uint8_t* payload,
                              size_t size) {
  if (stage_ != Stage::kLive || session_id == nullptr || size > online_wire::kRelayPayloadBytes ||
      (size > 0 && payload == nullptr))
    return false;
  if (relay_fd_ < 0) {
    // The relay listens on the service's host and port number; a connected
    // socket takes datagrams from there alone.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(config_.port);
    // Only a dotted IPv4 address passes here; a host name makes the send fail before a socket is
    // opened.
    if (::inet_pton(AF_INET, config_.host.c_str(), &address.sin_addr) != 1) return false;
    // Non-blocking, because RelayReceive reads until nothing is waiting and must not stall its
    // caller there.
    relay_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (relay_fd_ < 0 || ::connect(relay_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      // Puts the descriptor back to -1 after a failed connect, so the next send tries afresh.
      CloseRelay();
      return false;
    }
  }
  online_wire::RelayUp up;
  up.kind = kind;
  up.user_id = logged_on_.user_id;
  up.user_flags = logged_on_.user_flags;
  // The number is spent even if the send then fails, which leaves a gap in the sequence.
  up.sequence = ++relay_out_;
  std::memcpy(up.session.data(), session_id, up.session.size());
  up.to_address = to_address;
  if (size > 0) up.payload.assign(payload, payload + size);
  const std::vector<uint8_t> datagram = online_wire::WriteRelayUp(up, key_);
  return !datagram.empty() && ::send(relay_fd_, datagram.data(), datagram.size(), 0) ==
                                  static_cast<ssize_t>(datagram.size());
}

// Hands over at most one datagram a call, skipping those it refuses. It opens no socket itself, so
// it returns false until RelaySend has opened one.
bool OnlineLibrary::RelayReceive(const uint8_t session_id[8], uint8_t* payload, size_t capacity, size_t* size,
                                 uint32_t* from_address) {
  if (relay_fd_ < 0 || stage_ != Stage::kLive || payload == nullptr || size == nullptr || from_address == nullptr)
    return false;
  for (;;) {
    // The spare byte lets a datagram above the limit show as too long. MSG_TRUNC returns the real
    // size, so the length is capped to what the buffer holds.
    uint8_t datagram[online_wire::kRelayMaxDatagramBytes + 1];
    const ssize_t got = ::recv(relay_fd_, datagram, sizeof datagram, MSG_TRUNC);
    if (got < 0) return false;
    const size_t length = static_cast<size_t>(got) < sizeof datagram ? static_cast<size_t>(got) : sizeof datagram;
    online_wire::RelayDown down;
    const char* fault = online_wire::ReadRelayDown(datagram, length, key_, &down);
    // After 7 is accepted, a second 7 and a late 6 are dropped, while 9 passes: gaps are allowed.
    if (fault == nullptr && down.sequence <= relay_in_) fault = "a replayed sequence";
    if (fault == nullptr && std::memcmp(down.session.data(), session_id, down.session.size()) != 0)
      fault = "another session";
    if (fault == nullptr && down.payload.size() > capacity) fault = "a payload above the buffer";
    if (fault != nullptr) {
      // Only the first drop is logged, though each one is counted.
      if (relay_dropped_++ == 0) LOG_INFO("online", "relay datagram of %zd bytes dropped: %s", got, fault);
      continue;
    }
    // Moved only after every check has passed, so a refused datagram cannot push the mark past
    // good ones.
    relay_in_ = down.sequence;
    std::memcpy(payload, down.payload.data(), down.payload.size());
    *size = down.payload.size();
    *from_address = down.from_address;
    return true;
  }
}

}  // namespace platform
