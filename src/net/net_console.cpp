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
//   Net.Session                the session: mode, players and how long ago
//                              each was last heard, the held turn, the
//                              kicked list and the transfers.
//   Net.Kick ID                the host kicks the player of that id.
//   Net.Leave                  leaves the session (packet 9 to every other
//                              player) and returns to the front end.
//   Net.SyncDump               writes this console's snapshot as a
//                              divergence does (U:\syncsave.local.bin) and,
//                              on a joiner, offers it to the host over the
//                              transfer channel; it is the session's one
//                              dump, so a later divergence writes none.
//   Net.SaveRecording NAME     stores this console's recording of the level
//                              so far (its header keeps the session's slot
//                              table) as the current profile's replay NAME,
//                              at the start of the next frame; the replay
//                              then plays alone, without the session.
#include <cstring>
#include <string>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/recording.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/text/whole_number.h"
#include "net/control_packets.h"
#include "net/game_message_kinds.h"
#include "net/net_session.h"
#include "net/net_transfer_manager.h"
#include "net/wire_bytes.h"
#include "ui/ui_manager.h"

namespace {

// The 32-bit value of one word of the command.
uint32_t WordValue(const std::string& word) {
  float value = 0.0f;
  if (word.find('.') != std::string::npos && ParseWholeFloat(word, value)) {
    uint8_t bytes[4];
    wire::PutF32(bytes, value);
    return wire::GetU32(bytes);
  }
  int64_t number = 0;
  if (ParseWholeInt(word, number, 0)) return static_cast<uint32_t>(static_cast<uint64_t>(number));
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

void RunSessionCommand(CConsole& console, uint32_t) {
  const CNetSession& session = CNetSession::Get();
  console.Print("Net.Session: mode %u, %s, %d player(s) of %d wanted; %s at turn %u (run limit %u)", session.mode,
                session.host_flag != 0 ? "host" : "client", session.slots.PlayerCount(), session.players_wanted,
                session.hold != 0 ? "held" : "running", CNetSession::CurrentTurn(), session.run_limit);
  for (const NetPlayerSlot& slot : session.slots.slots) {
    if (!slot.IsUsed()) continue;
    const bool timed = slot.slot_index >= 0 && slot.slot_index < CNetSession::kSlotTimers;
    console.Print("  player %u: %s, last heard %u ms ago%s%s", slot.player_id, slot.IsLocal() ? "local" : "remote",
                  timed ? static_cast<uint32_t>(session.last_heard[slot.slot_index].GetElapsedMs()) : 0u,
                  (slot.flags & kSlotReady) != 0 ? ", ready" : "",
                  (slot.voice_flags & kVoiceConnected) != 0 ? ", connected" : "");
  }
  for (int i = 0; i < CNetSession::kKickedRecords; ++i) {
    const CNetSession::KickedRecord& record = session.kicked_list[i];
    if (record.player_id != 0) console.Print("  kicked: player %u", record.player_id);
  }
  static const char* const kTransferStates[] = {"none", "running", "done", "failed"};
  for (int i = 0; i < CNetTransferManager::kEntries; ++i) {
    const CNetTransferManager::Entry& entry = session.transfers.entries[i];
    if (entry.incoming == 0 && entry.outgoing == 0 && entry.status == CNetTransferManager::kNone) continue;
    console.Print("  transfer %d: %s%s %u bytes \"%s\", %s, %.0f%%", i, entry.incoming != 0 ? "in" : "",
                  entry.outgoing != 0 ? "out" : "", entry.size, entry.description,
                  entry.status <= CNetTransferManager::kFailed ? kTransferStates[entry.status] : "?",
                  static_cast<double>(entry.progress * 100.0f));
  }
  console.Print("  sync dumps written: %u", session.transfers.dumps_written);
}

void RunKickCommand(CConsole& console, uint32_t) {
  int id = 0;
  CNetSession& session = CNetSession::Get();
  if (!console.GetArgInt(1, id) || id <= 0) {
    console.Print("Net.Kick: ID must be a player id");
    return;
  }
  if (session.host_flag == 0) {
    console.Print("Net.Kick: only the host kicks");
    return;
  }
  console.Print("Net.Kick: player %d %s", id,
                session.KickPlayer(static_cast<uint32_t>(id)) ? "kicked" : "is not kicked (no such remote player)");
}

void RunLeaveCommand(CConsole& console, uint32_t) {
  CNetSession& session = CNetSession::Get();
  if (session.IsIdleMode()) {
    console.Print("Net.Leave: no session runs");
    return;
  }
  session.Leave();
  CUIManager::Get().in_multiplayer = 0;
  console.Print("Net.Leave: left the session; back to the front end");
  if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
}

void RunSyncDumpCommand(CConsole& console, uint32_t) {
  CNetSession& session = CNetSession::Get();
  if (session.IsIdleMode() || session.slots.GetLocalSlot() == nullptr) {
    console.Print("Net.SyncDump: no session runs");
    return;
  }
  if (session.sync_dump_turn != 0) {
    console.Print("Net.SyncDump: this session's dump of turn %u was written already", session.sync_dump_turn);
    return;
  }
  session.WriteSyncDump(CNetSession::CurrentTurn());
  console.Print("Net.SyncDump: %zu bytes of turn %u", session.sync_dump.size(), session.sync_dump_turn);
}

void RunSaveRecordingCommand(CConsole& console, uint32_t) {
  std::string name;
  bool printable = console.GetArgString(1, name) && !name.empty() && name.size() <= kMaxRecordingNameLength;
  for (const char c : name) printable = printable && c >= 0x20 && c < 0x7F;
  if (!printable) {
    console.Print("Net.SaveRecording: NAME must be 1 to %zu printable characters", kMaxRecordingNameLength);
    return;
  }
  CGameStatus& status = CGameStatus::Get();
  if (!status.HasRecord()) {
    console.Print("Net.SaveRecording: no recording runs");
    return;
  }
  const std::u16string wide(name.begin(), name.end());
  status.SaveRecordingAs(wide.c_str(), true);
  console.Print("Net.SaveRecording: the recording is stored as \"%s\" at the next frame", name.c_str());
}

const bool g_registered = [] {
  CConsole::RegisterCommand("Net.Send", "Net.Send KIND [WORD...]: sends a game-message record of that kind",
                            CConsole::Get(), &RunSendCommand);
  CConsole::RegisterCommand("Net.Slots", "Net.Slots: the session's player slots", CConsole::Get(), &RunSlotsCommand);
  CConsole::RegisterCommand("Net.Packets", "Net.Packets: control packets by type and the endpoint's queues",
                            CConsole::Get(), &RunPacketsCommand);
  CConsole::RegisterCommand("Net.Session", "Net.Session: the session's mode, players, hold and kicked list",
                            CConsole::Get(), &RunSessionCommand);
  CConsole::RegisterCommand("Net.Kick", "Net.Kick ID: the host kicks the player of that id", CConsole::Get(),
                            &RunKickCommand);
  CConsole::RegisterCommand("Net.Leave", "Net.Leave: leaves the session and returns to the front end",
                            CConsole::Get(), &RunLeaveCommand);
  CConsole::RegisterCommand("Net.SyncDump", "Net.SyncDump: writes this console's snapshot and offers it to the host",
                            CConsole::Get(), &RunSyncDumpCommand);
  CConsole::RegisterCommand("Net.SaveRecording", "Net.SaveRecording NAME: stores this console's recording as a replay",
                            CConsole::Get(), &RunSaveRecordingCommand);
  return true;
}();

}  // namespace
