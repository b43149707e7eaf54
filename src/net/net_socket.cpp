/*
 * Moves game message blocks and control packets over one socket of the session's network. Open
 * binds the object to a network, a handle and a kind, and the other calls check that handle before
 * they touch the network. Blocks go out through SendBlockDatagram to the other players in the slot
 * table, and come back through ReceiveBlockDatagram, which takes them only from an address that
 * holds a slot. Control packets take the plainer path through SendDatagram and ReceiveDatagram.
 */
#include "net/net_socket.h"

#include <cstring>
#include <initializer_list>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/game_message_block.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"

// Closes the old handle first, so a failed open leaves the socket closed rather than on its former
// port.
bool CNetSocket::Open(platform::INetwork& network, int kind, uint16_t port) {
  Close();
  const int handle = network.OpenSocket(kind, port);
  if (handle < 0) return false;
  network_ = &network;
  handle_ = handle;
  kind_ = kind;
  port_ = port;
  return true;
}

// Setting the handle to -1 makes a second Close do nothing; the network pointer stays, so the
// handle alone tells whether the socket is open.
void CNetSocket::Close() {
  if (handle_ >= 0 && network_ != nullptr) network_->CloseSocket(handle_);
  handle_ = -1;
}

void CNetSocket::Wait(uint32_t max_ms) {
  if (handle_ >= 0 && network_ != nullptr) network_->WaitForDatagram(handle_, max_ms);
}

// Checks no handle itself, so the caller must. Send results are ignored: one unreachable player
// does not stop the rest from being sent to.
void CNetSocket::SendBytes(const CNetSlotTable& slots, const uint8_t* bytes, size_t size) {
  for (int k = 0; k < slots.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = slots.GetNthUsed(k);
    if (slot == nullptr) break;
    if ((slot->flags & kSlotLocal) != 0) continue;
    network_->SendTo(handle_, slot->address, bytes, size);
    ++datagrams_sent;
  }
}

// True means the blocks were handed to the network, not that any player got them.
bool CNetSocket::SendBlockDatagram(const CNetSlotTable& slots, const CGameMessageBlock* first,
                                   const CGameMessageBlock* second) {
  if (first == nullptr || handle_ < 0 || kind_ != platform::kSocketDatagram) return false;
  uint8_t buffer[kBlockDatagramBytes];
  const size_t first_size = first->WireSize();
  const size_t second_size = second != nullptr ? second->WireSize() : 0;
  if (second != nullptr && first_size + second_size <= kBlockDatagramBytes) {
    std::memset(buffer, 0, sizeof buffer);
    WriteGameMessageBlockBytes(*first, buffer);
    WriteGameMessageBlockBytes(*second, buffer + first_size);
    SendBytes(slots, buffer, first_size + second_size);
    return true;
  }
  // Alone, or a pair that does not fit: each block in a datagram of its own,
  // with its zero tail where it fits.
  for (const CGameMessageBlock* block : {first, second}) {
    if (block == nullptr) continue;
    std::memset(buffer, 0, sizeof buffer);
    const size_t size = WriteGameMessageBlockBytes(*block, buffer);
    // The buffer was zeroed, so the extra header's worth of bytes reads as a block of length 0,
    // which ends the walk in ParseBlockDatagram.
    const size_t with_tail = size + kGameMessageBlockHeaderBytes;
    SendBytes(slots, buffer, with_tail <= kBlockDatagramBytes ? with_tail : size);
  }
  return true;
}

// Walks the whole datagram before reading any block, so a refused one leaves both outputs
// untouched. With a header of H bytes, lengths 40 and 12 give offsets 0 and H + 40, and the walk
// ends at 2H + 52.
int ParseBlockDatagram(const uint8_t* bytes, size_t size, CGameMessageBlock& first,
                       CGameMessageBlock& second) {
  size_t offsets[2] = {0, 0};
  int count = 0;
  size_t position = 0;
  while (position + 2 <= size) {
    const uint16_t length = wire::GetU16(bytes + position);
    if (length == 0) break;
    // A third non-empty block refuses the whole datagram, not just the surplus.
    if (count == 2) return 0;
    // The loop condition keeps position below size, so the unsigned subtraction cannot wrap.
    if (length > kGameMessageBlockCapacity || size - position < kGameMessageBlockHeaderBytes + length)
      return 0;
    offsets[count++] = position;
    position += kGameMessageBlockHeaderBytes + length;
  }
  if (count == 0) return 0;
  ReadGameMessageBlockBytes(first, bytes + offsets[0], size - offsets[0]);
  if (count == 2) ReadGameMessageBlockBytes(second, bytes + offsets[1], size - offsets[1]);
  return count;
}

// False with `refused` clear means nothing was read; false with it set means a datagram was
// consumed and dropped, so more may be waiting.
bool CNetSocket::ReceiveBlockDatagram(CNetSlotTable& slots, CGameMessageBlock& first,
                                      CGameMessageBlock& second, int* blocks, bool* refused) {
  if (refused != nullptr) *refused = false;
  if (blocks != nullptr) *blocks = 0;
  if (handle_ < 0 || kind_ != platform::kSocketDatagram) return false;
  uint8_t buffer[kBlockDatagramBytes];
  platform::NetAddress4 from;
  const int received = network_->ReceiveFrom(handle_, buffer, sizeof buffer, &from);
  if (received < 0) {
    // An empty socket is the normal case, so its error is cleared; other errors stay for
    // LastError.
    if (network_->LastError() == platform::kNetErrorWouldBlock)
      network_->SetLastError(platform::kNetErrorNone);
    return false;
  }
  const NetPlayerSlot* slot = slots.FindByAddress(from);
  // Parsed into locals so that a refused datagram never alters the caller's blocks.
  CGameMessageBlock first_read;
  CGameMessageBlock second_read;
  const int count = slot != nullptr && static_cast<size_t>(received) <= kBlockDatagramBytes
                        ? ParseBlockDatagram(buffer, static_cast<size_t>(received), first_read, second_read)
                        : 0;
  if (count == 0) {
    char peer[32];
    FormatPeer(from, port_, peer, sizeof peer);
    LOG_INFO("net", "block datagram dropped: %d bytes from %s: %s", received, peer,
             slot == nullptr                                          ? "the source holds no slot"
             : static_cast<size_t>(received) > kBlockDatagramBytes ? "longer than a block datagram"
                                                                      : "its blocks do not read whole");
    ++datagrams_refused;
    if (refused != nullptr) *refused = true;
    return false;
  }
  first.CopyFrom(first_read);
  // The sender comes from the slot matched by source address, and is set after the copy so that
  // the copy cannot overwrite it.
  first.sender_id = slot->player_id;
  if (count == 2) {
    second.CopyFrom(second_read);
    second.sender_id = slot->player_id;
  }
  if (blocks != nullptr) *blocks = count;
  return true;
}

// A partial send counts as a failure. `error` is written only when the send itself fails, not when
// the arguments or a closed socket stop it.
bool CNetSocket::SendDatagram(const platform::NetAddress4& to, const uint8_t* bytes, size_t size, int* error) {
  if (handle_ < 0 || network_ == nullptr || bytes == nullptr) return false;
  if (network_->SendTo(handle_, to, bytes, size) == static_cast<int>(size)) return true;
  if (error != nullptr) *error = network_->LastError();
  return false;
}

int CNetSocket::ReceiveDatagram(uint8_t* buffer, size_t capacity, platform::NetAddress4* from) {
  if (handle_ < 0 || network_ == nullptr || buffer == nullptr) return -1;
  const int received = network_->ReceiveFrom(handle_, buffer, capacity, from);
  if (received < 0 && network_->LastError() == platform::kNetErrorWouldBlock)
    network_->SetLastError(platform::kNetErrorNone);
  return received;
}

// The size is worked out from the packet's own content, so its header must be filled in first; a
// size of 0 sends nothing.
bool CNetSocket::SendControlPacket(const platform::NetAddress4& to, const uint8_t* packet) {
  if (packet == nullptr) return false;
  const size_t size = ControlPacketSize(packet);
  return size != 0 && SendDatagram(to, packet, size, nullptr);
}

bool CNetSocket::BroadcastControlPacket(const uint8_t* packet) {
  if (kind_ != platform::kSocketBroadcast) return false;
  return SendControlPacket(platform::BroadcastAddress(), packet);
}

// `buffer` must hold kControlPacketBytes. Zeroing it first means a short datagram is followed by
// zeros, not by bytes of an earlier packet.
int CNetSocket::ReceiveControlPacket(uint8_t* buffer, platform::NetAddress4* from) {
  if (handle_ < 0 || network_ == nullptr || buffer == nullptr) return -1;
  std::memset(buffer, 0, kControlPacketBytes);
  return ReceiveDatagram(buffer, kControlPacketBytes, from);
}
