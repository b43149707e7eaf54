#pragma once
// The session's control packets: a 5-byte header (u8 type, u32 sequence
// number, little-endian) and a payload whose size follows from the type
// alone. Types run from 0 to 30; the largest packet is 889 bytes, the size of
// every receive buffer.
//
// Every control packet that arrives passes one gate before it is
// acknowledged or dispatched (ControlPacketDropReason): its length must be
// its type's size, its source must hold a used slot (except a join request
// to a host and the join answers from the host asked), the host's packets
// must come from the host's address and a player's own reports must name
// the sender's own player id.
#include <cstddef>
#include <cstdint>

#include "platform/network/network.h"

class CNetSlotTable;

inline constexpr size_t kControlHeaderBytes = 5;
inline constexpr size_t kControlPacketBytes = 889;
inline constexpr uint32_t kControlPacketTypes = 31;
// The session's control port and its broadcast search port.
inline constexpr uint16_t kControlPort = 1001;
inline constexpr uint16_t kSearchPort = 1002;
// The fixed value of search queries (2) and join requests (4).
inline constexpr uint32_t kControlMarker = 0x31514E53u;

enum ControlPacketType : uint8_t {
  kPacketBlank = 0,
  kPacketAck = 1,
  kPacketSearch = 2,
  kPacketAnnounce = 3,
  kPacketJoin = 4,
  kPacketAccept = 5,
  kPacketRefuse = 6,
  kPacketMatchOver = 7,
  kPacketKick = 8,
  kPacketLeave = 9,
  kPacketJoined = 10,
  kPacketKeepalive = 11,
  kPacketStartMatch = 12,
  kPacketStartGame = 13,
  kPacketUnused14 = 14,
  kPacketVoice = 15,
  kPacketNewPlayer = 16,
  kPacketIntroduce = 17,
  kPacketContact = 18,
  kPacketLobbyState = 19,
  kPacketOffer = 20,
  kPacketOfferWithdrawn = 21,
  kPacketOfferAccepted = 22,
  kPacketOfferDeclined = 23,
  kPacketTransferSize = 24,
  kPacketTransferSizeAccepted = 25,
  kPacketChunk = 26,
  kPacketSenderChecksum = 27,
  kPacketReceiverChecksum = 28,
  kPacketText = 29,
  kPacketDropPlayer = 30,
};

// The size of a packet of `type` (0 above 30).
size_t ControlPacketSizeOfType(uint32_t type);
// The size of the packet's type (its first byte).
size_t ControlPacketSize(const uint8_t* packet);
uint32_t ControlPacketSequence(const uint8_t* packet);
// The next sequence number for a packet of `type`: the previous number plus
// the type, a fresh 15-bit value of the transport's own generator and 7. The
// first call seeds the counter with the tick count and one such value.
uint32_t NextControlSequence(uint8_t type);

// What the receiving console is doing, as far as the gate asks.
struct ControlGateState {
  bool hosting = false;         // this console hosts the session
  bool accepting_joins = false;  // join requests (4) are taken
  bool awaiting_answer = false;  // a join request went to `asked_host`
  platform::NetAddress4 asked_host;
};

// Why a received datagram of `received` bytes from `from` is dropped, or
// null when it may go on. Acknowledgements pass: they only remove a record
// queued for the same address.
const char* ControlPacketDropReason(const uint8_t* packet, size_t received, const platform::NetAddress4& from,
                                    const CNetSlotTable& slots, const ControlGateState& state);
// Whether a drop reason is a size refusal (rather than a sender refusal).
bool IsSizeDropReason(const char* reason);

// "a.b.c.d:port".
void FormatPeer(const platform::NetAddress4& address, uint16_t port, char* out, size_t capacity);

// Control packet 13 at the skip of a movie: the host's skip starts the game
// for every console (SendStartGame); a client's skip counts here alone.
void SendMovieSkippedPacket();
// Takes the movie-skipped flag: this console's own skip, or the host's
// packet 13.
bool TakeMovieSkipped();
