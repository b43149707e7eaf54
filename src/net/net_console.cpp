// Debug-console commands of the network session.
//
//   Net.Send KIND [WORD ...]   sends a game-message record of kind KIND
//                              (1 to 40): the words fill the record's bytes
//                              after the kind byte as 32-bit little-endian
//                              values, in order (the last one cut to the
//                              record's end; missing bytes are 0). A word is
//                              a number (decimal, or hexadecimal after 0x),
//                              a float when it holds a '.', or else a name,
//                              which stands for its name hash (a fire team
//                              "Alpha"). Given before a level runs, the
//                              record waits for the level's first frame.
//   Net.Slots                  the session's player slots: id, address,
//                              flags and voice flags of each used slot, the
//                              host slot and the counts.
//   Net.Packets                per control-packet type: sent, received and
//                              dropped by size or by sender; the endpoint's
//                              queue and duplicate filter.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "net/control_packets.h"
#include "net/game_message_kinds.h"
#include "net/net_session.h"
#include "net/wire_bytes.h"

namespace {

// The 32-bit value of one word of the command.
uint32_t WordValue(const std::string& word) {
  if (word.find('.') != std::string::npos) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (end != nullptr && *end == '\0') {
      uint8_t bytes[4];
      wire::PutF32(bytes, value);
      return wire::GetU32(bytes);
    }
  }
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  if (end != nullptr && end != word.c_str() && *end == '\0' && errno == 0)
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
  return CrcString(0, word.c_str());
}

void RunSendCommand(CConsole& console, uint32_t) {
  int kind = 0;
  if (!console.GetArgInt(1, kind) || kind < 1 || RecordSizeOfKind(kind) == 0) {
    console.Print("Net.Send: KIND must be a game-message kind (1 to 40, not 4, 17 or 18)");
    return;
  }
  const size_t size = RecordSizeOfKind(kind);
  uint8_t record[kLargestGameMessageRecord] = {};
  record[0] = static_cast<uint8_t>(kind);
  size_t offset = 1;
  for (int arg = 2; arg < console.GetArgCount() && offset < size; ++arg, offset += 4) {
    std::string word;
    console.GetArgString(arg, word);
    uint8_t bytes[4];
    wire::PutU32(bytes, WordValue(word));
    for (size_t i = 0; i < 4 && offset + i < size; ++i) record[offset + i] = bytes[i];
  }
  CNetSession::Get().SendConsoleRecord(record, size);
}

void RunSlotsCommand(CConsole& console, uint32_t) {
  const CNetSlotTable& slots = CNetSession::Get().slots;
  console.Print("Net.Slots: %d player(s) of at most %d, host slot %d, id counter %u", slots.PlayerCount(),
                slots.max_players, slots.host_index, slots.id_counter);
  for (int i = 0; i < CNetSlotTable::kSlots; ++i) {
    const NetPlayerSlot& slot = slots.slots[i];
    if (!slot.IsUsed()) continue;
    char peer[32];
    FormatPeer(slot.address, kControlPort, peer, sizeof peer);
    // The name came from another console: printed up to its field's end.
    console.Print("  slot %d: player %u \"%.*s\" at %s, flags %02X, voice %02X%s%s", i, slot.player_id,
                  static_cast<int>(NetPlayerSlot::kNameBytes), slot.name, peer, slot.flags, slot.voice_flags,
                  (slot.flags & kSlotHost) != 0 ? ", host" : "", slot.IsLocal() ? ", local" : "");
  }
}

void RunPacketsCommand(CConsole& console, uint32_t) {
  const CNetSession& session = CNetSession::Get();
  const CNetEndpoint& endpoint = session.control_endpoint;
  console.Print("Net.Packets: %zu queued, %zu in the duplicate filter, %u resends, %u given up", endpoint.Queued(),
                endpoint.FilterSize(), endpoint.resends, endpoint.given_up);
  console.Print("  acknowledgements: %u received, %u sent", endpoint.acks_received, endpoint.acks_sent);
  console.Print("  keepalive rounds sent: %u; players dropped for silence: %u; search queries answered: %u",
                session.keepalives_sent, session.players_timed_out, session.search_answers);
  for (uint8_t type = 0; type < kControlPacketTypes; ++type) {
    const CNetEndpoint::TypeCounts& counts = endpoint.Counts(type);
    if (counts.sent == 0 && counts.received == 0 && counts.dropped_size == 0 && counts.dropped_sender == 0) continue;
    console.Print("  type %u: %u sent, %u received, %u dropped by size, %u dropped by sender", type, counts.sent,
                  counts.received, counts.dropped_size, counts.dropped_sender);
  }
}

const bool g_registered = [] {
  CConsole::RegisterCommand("Net.Send", "Net.Send KIND [WORD...]: sends a game-message record of that kind",
                            CConsole::Get(), &RunSendCommand);
  CConsole::RegisterCommand("Net.Slots", "Net.Slots: the session's player slots", CConsole::Get(), &RunSlotsCommand);
  CConsole::RegisterCommand("Net.Packets", "Net.Packets: control packets by type and the endpoint's queues",
                            CConsole::Get(), &RunPacketsCommand);
  return true;
}();

}  // namespace
