#pragma once
// A datagram socket of the session over the platform's network library, and
// the datagrams that carry game-message blocks. Every socket is
// non-blocking: a receive that finds nothing returns at once.
//
// A block datagram holds at most 1304 bytes: the first block (its 19-byte
// header and Length payload bytes), then the second block serialised the
// same way, or 19 bytes of 0 when there is none. A pair that does not fit
// goes out as two datagrams, so neither block misses its resend.
#include <cstddef>
#include <cstdint>

#include "platform/network/network.h"

class CGameMessageBlock;
class CNetSlotTable;

// The session's game socket.
inline constexpr uint16_t kGamePort = 1000;
inline constexpr size_t kBlockDatagramBytes = 1304;

class CNetSocket {
 public:
  // Opens a socket of `kind` on `port` on the network (any open one is
  // closed first); false when the network refuses.
  bool Open(platform::INetwork& network, int kind, uint16_t port);
  void Close();
  bool IsOpen() const { return handle_ >= 0; }
  // The network's handle of the socket, -1 while closed.
  int Handle() const { return handle_; }
  int Kind() const { return kind_; }
  uint16_t Port() const { return port_; }

  // Sends the first block, with the second or alone, to every used slot of
  // the table that is not local. Send errors are ignored; false only without
  // a first block or an open datagram socket.
  bool SendBlockDatagram(const CNetSlotTable& slots, const CGameMessageBlock* first,
                         const CGameMessageBlock* second);
  // Reads one datagram: true when it came from a used slot's address and
  // holds one or two whole blocks (each Length at most 1285 and inside the
  // received bytes); the first (and second) block are filled, with the
  // slot's player id as their sender. `blocks` receives the count. False
  // when nothing waits or the datagram is refused (`refused` then true).
  bool ReceiveBlockDatagram(CNetSlotTable& slots, CGameMessageBlock& first, CGameMessageBlock& second,
                            int* blocks, bool* refused);

  // Sends the control packet (its type's size) to `to`; true when the whole
  // packet went out.
  bool SendControlPacket(const platform::NetAddress4& to, const uint8_t* packet);
  // Sends the control packet to every console of the local link; false on a
  // socket that is not of kind 3 (broadcast) or when it did not go out whole.
  bool BroadcastControlPacket(const uint8_t* packet);
  // Reads one datagram into the 889-byte `buffer` (cleared first, so a short
  // datagram leaves a blank packet behind it): its full length, which may
  // exceed the buffer (the receive gate refuses it by its size), or -1 when
  // nothing waits.
  int ReceiveControlPacket(uint8_t* buffer, platform::NetAddress4* from);

  // Sends `size` bytes to `to` at the socket's port: true when all of them
  // went out; otherwise `error` (when given) receives the library's code.
  bool SendDatagram(const platform::NetAddress4& to, const uint8_t* bytes, size_t size, int* error);
  // Reads one datagram, copying at most `capacity` bytes: its full length,
  // or -1 when nothing waits (the would-block error is cleared) or the
  // socket is closed.
  int ReceiveDatagram(uint8_t* buffer, size_t capacity, platform::NetAddress4* from);

  // Waits at most `max_ms` of real time for a datagram (see
  // platform::INetwork::WaitForDatagram).
  void Wait(uint32_t max_ms);

  // Datagrams sent and refused so far.
  uint32_t datagrams_sent = 0;
  uint32_t datagrams_refused = 0;

 private:
  void SendBytes(const CNetSlotTable& slots, const uint8_t* bytes, size_t size);

  platform::INetwork* network_ = nullptr;
  int handle_ = -1;
  uint16_t port_ = 0;
  int kind_ = 0;
};

// Parses a block datagram of `size` bytes: the number of blocks (1 or 2),
// or 0 when it holds none or does not read whole. Fills the blocks read.
int ParseBlockDatagram(const uint8_t* bytes, size_t size, CGameMessageBlock& first,
                       CGameMessageBlock& second);
