/*
 * Gives control packets their sizes and sequence numbers and decides which received ones are
 * dropped. ControlPacketDropReason checks the length first, then the types that need no slot, then
 * the sender's slot, and last what that sender may send; null means the packet is taken. The movie
 * skip at the end either goes out as the host's start packet or is kept as a local flag until
 * TakeMovieSkipped collects it.
 */
#include "net/control_packets.h"

#include <cstdio>

#include "core/debug/log.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/system/random_bytes.h"

namespace {

// Indexed by the type byte; each entry is the full length with the header, so the acknowledgement,
// type 1, has 6 bytes.
constexpr uint16_t kPacketSizes[kControlPacketTypes] = {
    5,   6,   13,  889, 102, 885, 6,   10, 6, 9, 6,   13,  6,   6,   6,  11,
    101, 101, 13,  374, 269, 9,   9,   9,  13, 13, 261, 9,  9,   269, 9};

// The transport's own 15-bit generator (never one of the game's), seeded
// once from the host's random source.
struct SequenceState {
  bool seeded = false;
  uint32_t generator = 0;
  uint32_t counter = 0;
};

SequenceState& Sequence() {
  static SequenceState state;
  return state;
}

// Advances the generator modulo 2^32 and returns bits 16 to 30, a value from 0 to 32767.
uint32_t Next15(SequenceState& state) {
  state.generator = state.generator * 214013u + 2531011u;
  return (state.generator >> 16) & 0x7FFFu;
}

// IsSizeDropReason compares the pointer, not the text, so the size check has to return this very
// constant.
constexpr const char* kDropSize = "length differs from the type's size";

bool NamesSender(const uint8_t* packet, const NetPlayerSlot& sender) {
  return wire::GetU32(packet + kControlHeaderBytes) == sender.player_id;
}

// The lobby state's flags: bit 2 reply, bit 3 start (the host's alone).
constexpr size_t kLobbyFlagsAt = kControlHeaderBytes + 368;
constexpr uint8_t kLobbyHostBits = 0x04 | 0x08;

bool g_movie_skipped = false;

}  // namespace

// An unknown type has size 0, which no received length of at least a header can equal, so the size
// check drops it.
size_t ControlPacketSizeOfType(uint32_t type) { return type < kControlPacketTypes ? kPacketSizes[type] : 0; }

size_t ControlPacketSize(const uint8_t* packet) { return packet != nullptr ? ControlPacketSizeOfType(packet[0]) : 0; }

uint32_t ControlPacketSequence(const uint8_t* packet) { return wire::GetU32(packet + 1); }

uint32_t NextControlSequence(uint8_t type) {
  SequenceState& state = Sequence();
  if (!state.seeded) {
    uint8_t seed[4] = {};
    // The tick count stands in when the host's random source fails.
    if (!platform::RandomBytes(seed, sizeof seed)) wire::PutU32(seed, platform::Clock().TickCount());
    state.generator = wire::GetU32(seed);
    state.counter = platform::Clock().TickCount() + Next15(state);
    state.seeded = true;
  }
  // Each number lies at least 7 above the last one, modulo 2^32, so consecutive numbers differ
  // even for equal types: type 2 with a draw of 100 adds 109.
  state.counter = state.counter + type + Next15(state) + 7u;
  return state.counter;
}

bool IsSizeDropReason(const char* reason) { return reason == kDropSize; }

const char* ControlPacketDropReason(const uint8_t* packet, size_t received, const platform::NetAddress4& from,
                                    const CNetSlotTable& slots, const ControlGateState& state) {
  // Has to come first: the checks below read the player id and the lobby flags at fixed offsets
  // without testing the length again.
  if (packet == nullptr || received < kControlHeaderBytes || received != ControlPacketSize(packet)) return kDropSize;
  const uint8_t type = packet[0];
  switch (type) {
    case kPacketAck:
      return nullptr;
    case kPacketSearch:
    case kPacketAnnounce:
      return "a search packet on the control port";
    case kPacketJoin:
      if (!state.hosting || !state.accepting_joins) return "a join request to a console that takes none";
      return nullptr;
    case kPacketAccept:
    case kPacketRefuse:
      // The answer to a join request may come before its host holds a slot here, so the asked
      // address is enough. Any other accept or refusal has to pass the slot and host checks below.
      if (state.awaiting_answer && from == state.asked_host) return nullptr;
      break;
    default:
      break;
  }
  const NetPlayerSlot* sender = slots.FindByAddress(from);
  if (sender == nullptr) return "the source holds no slot";
  if (sender->IsLocal()) return "the source is this console's own address";
  const NetPlayerSlot* host = slots.GetHostSlot();
  const bool from_host = host != nullptr && host == sender;
  switch (type) {
    case kPacketAccept:
    case kPacketRefuse:
    case kPacketMatchOver:
    case kPacketKick:
    case kPacketStartMatch:
    case kPacketStartGame:
    case kPacketNewPlayer:
    case kPacketDropPlayer:
      if (!from_host) return "only the host sends this type";
      return nullptr;
    case kPacketContact:
      // To the host, a new player's report of contact; to a client, the
      // host's confirmation.
      if (state.hosting) return NamesSender(packet, *sender) ? nullptr : "it names another player";
      return from_host ? nullptr : "only the host sends this type";
    case kPacketLobbyState:
      if (!NamesSender(packet, *sender)) return "it names another player";
      // Either of the two host bits is enough to refuse a client's packet; its other flags pass.
      if ((packet[kLobbyFlagsAt] & kLobbyHostBits) != 0 && !from_host) return "only the host starts or replies";
      return nullptr;
    case kPacketLeave:
    case kPacketKeepalive:
    case kPacketVoice:
    case kPacketOffer:
    case kPacketOfferWithdrawn:
    case kPacketOfferAccepted:
    case kPacketOfferDeclined:
      return NamesSender(packet, *sender) ? nullptr : "it names another player";
    // The remaining types need only a sender with a slot that is not this console.
    default:
      return nullptr;
  }
}

void FormatPeer(const platform::NetAddress4& address, uint16_t port, char* out, size_t capacity) {
  std::snprintf(out, capacity, "%u.%u.%u.%u:%u", address.bytes[0], address.bytes[1], address.bytes[2],
                address.bytes[3], port);
}

void SendMovieSkippedPacket() {
  CNetSession& session = CNetSession::Get();
  if (CNetSession::IsNetworkedType(session.GameType()) && session.host_flag != 0) {
    session.SendStartGame();
    LOG_INFO("net", "movie skipped by the host (control packet 13)");
    return;
  }
  LOG_INFO("net", "movie skipped on this console");
  g_movie_skipped = true;
}

bool TakeMovieSkipped() {
  CNetSession& session = CNetSession::Get();
  // Both sources are read before they are cleared, so one skip is reported once, whether it came
  // from this console or from the host.
  const bool skipped = g_movie_skipped || session.game_started_by_host != 0;
  g_movie_skipped = false;
  session.game_started_by_host = 0;
  return skipped;
}
