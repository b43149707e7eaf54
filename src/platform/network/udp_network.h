#pragma once
// The network over the host's UDP sockets: each console takes an IPv4
// address of its own (two programs on one machine take two loopback
// addresses, 127.0.0.1 and 127.0.0.2: all of 127/8 reaches the loopback
// device), so both can bind the same port.
//
// A socket of port P is bound to the UDP port `port_base + P` of the own
// address (the game's ports lie below 1024, which an ordinary user cannot
// bind), and sends to the same UDP port at the destination: a datagram
// still goes to the socket of its own port number. Every socket is
// non-blocking.
//
// A broadcast (255.255.255.255) from a loopback address 127.A.B.N goes to
// each of 127.A.B.1 to 127.A.B.8 in turn (127.0.0.1 to 127.0.0.8 for the
// usual addresses); from any other address it is the link's broadcast.
//
// What arrives is untrusted: a datagram from another UDP port than the
// socket's own (no console's socket of that port sent it) is dropped, and
// a receive reports a datagram's full length even when it did not fit.
#include <cstdint>
#include <map>

#include "platform/network/network.h"

namespace platform {

class UdpNetwork final : public INetwork {
 public:
  // The UDP port of the game's port 0.
  static constexpr uint16_t kDefaultPortBase = 40000;

  UdpNetwork(const NetAddress4& address, uint16_t port_base = kDefaultPortBase);
  ~UdpNetwork() override;
  UdpNetwork(const UdpNetwork&) = delete;
  UdpNetwork& operator=(const UdpNetwork&) = delete;

  int Startup() override;
  bool LinkActive() override { return true; }
  NetAddress4 OwnAddress() override { return address_; }
  int OpenSocket(int kind, uint16_t port) override;
  void CloseSocket(int handle) override;
  int SendTo(int handle, const NetAddress4& to, const uint8_t* data, size_t size) override;
  int ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, NetAddress4* from) override;
  void WaitForDatagram(int handle, uint32_t max_ms) override;
  int LastError() override { return last_error_; }
  void SetLastError(int code) override { last_error_ = code; }

  uint16_t PortBase() const { return port_base_; }
  // Datagrams dropped on receipt (from another port).
  uint32_t dropped = 0;

 private:
  struct Socket {
    int fd = -1;
    uint16_t udp_port = 0;
  };
  const Socket* Find(int handle) const;
  // A broadcast from a loopback address: a copy to each of the first eight
  // addresses of its /24 but this console; the size, as one datagram sent.
  int SendToLoopbackConsoles(const Socket& socket, const uint8_t* data, size_t size);

  NetAddress4 address_;
  uint16_t port_base_ = kDefaultPortBase;
  int next_handle_ = 1;
  std::map<int, Socket> sockets_;
  int last_error_ = kNetErrorNone;
};

// Reads a dotted IPv4 address ("127.0.0.2"); false when the text is not one.
bool ParseNetAddress(const char* text, NetAddress4* out);

}  // namespace platform
