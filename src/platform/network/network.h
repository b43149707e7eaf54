#pragma once
// The console's network library as the session uses it: the library's
// start-up, the link status, non-blocking datagram sockets bound to a fixed
// port, send-to and receive-from with a 4-byte address, and the library's
// last error. A datagram always goes to the destination's socket of the same
// port number as the sending socket.
//
// The backend is chosen at start-up. The headless backend is an in-process
// loopback (loopback_network.h); several consoles can share one of its
// fabrics inside one process. Consoles in separate programs talk over the
// host's UDP sockets (udp_network.h).
#include <cstddef>
#include <cstdint>

namespace platform {

// Last-error codes the session reads.
inline constexpr int kNetErrorNone = 0;
inline constexpr int kNetErrorWouldBlock = 10035;       // a receive found nothing
inline constexpr int kNetErrorHostUnreachable = 10065;  // a send had nowhere to go
inline constexpr int kNetErrorGeneric = 10050;

// Socket kinds: 2 a datagram socket, 3 one that may broadcast, 4 the
// voice-and-data protocol's socket.
inline constexpr int kSocketDatagram = 2;
inline constexpr int kSocketBroadcast = 3;
inline constexpr int kSocketVoice = 4;

// The largest datagram the library carries.
inline constexpr size_t kMaxDatagramBytes = 1304;

struct NetAddress4 {
  uint8_t bytes[4] = {0, 0, 0, 0};
  bool operator==(const NetAddress4& other) const {
    return bytes[0] == other.bytes[0] && bytes[1] == other.bytes[1] && bytes[2] == other.bytes[2] &&
           bytes[3] == other.bytes[3];
  }
  bool operator!=(const NetAddress4& other) const { return !(*this == other); }
};

// The broadcast destination of a kind-3 socket: every console of the local
// link (on the loopback, each of 127.0.0.1 to 127.0.0.8 but the sender, see
// udp_network.h).
inline constexpr uint8_t kBroadcastByte = 255;
inline constexpr int kLoopbackBroadcastConsoles = 8;

// An address from its four bytes.
inline NetAddress4 MakeAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  NetAddress4 address;
  address.bytes[0] = a;
  address.bytes[1] = b;
  address.bytes[2] = c;
  address.bytes[3] = d;
  return address;
}

inline NetAddress4 BroadcastAddress() {
  return MakeAddress(kBroadcastByte, kBroadcastByte, kBroadcastByte, kBroadcastByte);
}

class INetwork {
 public:
  virtual ~INetwork() = default;
  // Starts the library; 0 on success.
  virtual int Startup() = 0;
  // Bit 0 of the Ethernet link status.
  virtual bool LinkActive() = 0;
  // This console's own address.
  virtual NetAddress4 OwnAddress() = 0;
  // A non-blocking socket of `kind` bound to `port`: its handle, or -1 (the
  // last error says why).
  virtual int OpenSocket(int kind, uint16_t port) = 0;
  virtual void CloseSocket(int handle) = 0;
  // Sends `size` bytes to the socket of the same port at `to`: the bytes
  // sent, or -1. A datagram larger than kMaxDatagramBytes is refused.
  virtual int SendTo(int handle, const NetAddress4& to, const uint8_t* data, size_t size) = 0;
  // Takes the next datagram waiting for the socket: its full length (which
  // may exceed `capacity`; only `capacity` bytes are copied, so the caller
  // can tell a datagram that did not fit), with the sender's address; -1
  // with kNetErrorWouldBlock when nothing waits.
  virtual int ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, NetAddress4* from) = 0;
  // Waits at most `max_ms` of real time until a datagram waits for the
  // socket. A network whose datagrams travel inside this process has nothing
  // to wait for and returns at once.
  virtual void WaitForDatagram(int /*handle*/, uint32_t /*max_ms*/) {}
  virtual int LastError() = 0;
  virtual void SetLastError(int code) = 0;
};

// The network in use. Never null: by default a loopback console alone on
// its own fabric.
INetwork& Network();
// Installs `network` (not owned) and returns the previous one; nullptr
// restores the default.
INetwork* SetNetwork(INetwork* network);

}  // namespace platform
