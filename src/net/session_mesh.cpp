// The mesh of a session: every player reaches every other one. The host
// announces a player it accepted to the others (16); each of them adds it
// and introduces itself to it (17); the new player reports each
// introduction to the host (18), which keeps the contacts in its matrix and
// confirms the new player (18 from the host) once it reached everyone.
#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"

namespace {

// Guards the timer and contact arrays; a free slot has index -1 and fails here.
bool SlotIndexValid(int index) { return index >= 0 && index < CNetSession::kSlotTimers; }

}  // namespace

// Leaves the joining mode on either side. The host comes here after accepting a player and also
// after StartMatch(); a client comes here to report that it has joined.
void CNetSession::FinishJoinStep() {
  if (mode != kModeJoining) return;
  if (host_flag != 0) {
    // The slot is checked again, since the player may be gone by the time this step runs.
    if (SlotIndexValid(new_player) && slots.slots[new_player].IsUsed()) {
      const NetPlayerSlot& joined = slots.slots[new_player];
      uint8_t packet[kControlPacketBytes];
      BuildControlPacket(kPacketNewPlayer, packet);
      joined.Encode(packet + kControlHeaderBytes);
      // Neither the new player nor the host's own player hears it.
      packet[kControlHeaderBytes + 88] = static_cast<uint8_t>(joined.flags & ~(kSlotLocal | kSlotHost));
      for (const NetPlayerSlot& slot : slots.slots) {
        if (!slot.IsUsed() || slot.IsLocal() || &slot == &joined) continue;
        control_endpoint.SendTo(slot, packet);
      }
      LOG_INFO("net", "mesh: player %u announced to the others", joined.player_id);
    }
    // Cleared so that a later pass through the joining mode, such as the one StartMatch() causes,
    // does not announce the same player twice.
    new_player = -1;
    // Before the match the host goes back to its lobby.
    mode = match_started != 0 ? kModeInSession : kModeHosting;
    LOG_INFO("net", "session mode %u", mode);
    return;
  }
  uint8_t packet[kControlPacketBytes];
  control_endpoint.SendToHost(slots, BuildControlPacket(kPacketJoined, packet));
  // With two players there is only the host to reach, so the session is complete at once. From
  // three on, the client waits for the host's confirmation in HandleContactReport().
  mode = slots.PlayerCount() <= 2 ? kModeInSession : kModeMeshPending;
  LOG_INFO("net", "session mode %u", mode);
}

// Adds the player the host announced and introduces this console to it. The introduction leads the
// new player to report the contact to the host.
void CNetSession::HandlePlayerAnnouncement(const uint8_t* packet) {
  NetPlayerSlot record;
  record.Decode(packet + kControlHeaderBytes);
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr) return;
  // Either a known id or a known address is enough to refuse, so a repeated announcement neither
  // fills a second slot nor sends a second introduction. The id 0xFFFFFFFF belongs to empty slots.
  if (slots.FindById(record.player_id) != nullptr || slots.FindByAddress(record.address) != nullptr ||
      record.player_id == 0xFFFFFFFFu) {
    LOG_INFO("net", "mesh: the announced player %u is already in the table", record.player_id);
    return;
  }
  // The announced player is neither this console's own nor the host, whatever its record says.
  record.flags = static_cast<uint8_t>(record.flags & ~(kSlotLocal | kSlotHost | kSlotFree));
  NetPlayerSlot* added = slots.AddPlayer(record, false);
  if (added == nullptr) {
    LOG_WARN("net", "mesh: the announced player %u does not fit the table", record.player_id);
    return;
  }
  // Every console numbers the player as the host did.
  added->player_id = record.player_id;
  // AddPlayer() numbered the slot from the local counter. With the counter at 3 it gave 4; if the
  // host said 5, the slot now has 5 and the counter rises to 5, so that later ids stay above it.
  slots.id_counter = std::max(slots.id_counter, record.player_id);
  if (SlotIndexValid(added->slot_index)) last_heard[added->slot_index].Start(kLastHeardMs);
  roster_changed = 1;
  uint8_t introduce[kControlPacketBytes];
  BuildControlPacket(kPacketIntroduce, introduce);
  // The local mark is removed from a copy, as the table's own slot must keep it for
  // GetLocalSlot().
  NetPlayerSlot own = *local;
  own.flags = static_cast<uint8_t>(own.flags & ~kSlotLocal);
  own.Encode(introduce + kControlHeaderBytes);
  control_endpoint.SendTo(*added, introduce);
  LOG_INFO("net", "mesh: player %u joined; introduced to it", record.player_id);
}

// The source address tells who introduces itself, and the id in the packet must agree with that
// slot. Only the id is read, as it stands first in the encoded record.
void CNetSession::HandleIntroduction(const uint8_t* packet, const platform::NetAddress4& from) {
  const NetPlayerSlot* introducer = slots.FindByAddress(from);
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (introducer == nullptr || local == nullptr) return;
  if (wire::GetU32(packet + kControlHeaderBytes) != introducer->player_id) {
    LOG_WARN("net", "mesh: an introduction from %u names player %u; dropped", introducer->player_id,
             wire::GetU32(packet + kControlHeaderBytes));
    return;
  }
  uint8_t report[kControlPacketBytes];
  BuildControlPacket(kPacketContact, report);
  // The order matters to the receiver: first the player that reports, then the player it reached.
  wire::PutU32(report + kControlHeaderBytes, local->player_id);
  wire::PutU32(report + kControlHeaderBytes + 4, introducer->player_id);
  if (host_flag != 0)
    control_endpoint.SendTo(*introducer, report);
  else
    control_endpoint.SendToHost(slots, report);
  LOG_INFO("net", "mesh: player %u reached player %u", local->player_id, introducer->player_id);
}

// The second id names the confirmed player, which compares it with its own before it accepts the
// confirmation.
bool CNetSession::ConfirmContacts(const NetPlayerSlot& player) {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  uint8_t confirm[kControlPacketBytes];
  BuildControlPacket(kPacketContact, confirm);
  wire::PutU32(confirm + kControlHeaderBytes, local != nullptr ? local->player_id : 0u);
  wire::PutU32(confirm + kControlHeaderBytes + 4, player.player_id);
  return control_endpoint.SendTo(player, confirm);
}

// The local slot needs no contact with itself and is skipped; a table with no other player
// therefore counts as complete.
bool CNetSession::MeshComplete() const {
  for (const NetPlayerSlot& slot : slots.slots)
    if (slot.IsUsed() && !slot.IsLocal() && (slot.voice_flags & kVoiceConnected) == 0) return false;
  return true;
}

// One packet type serves two ways: a client reads it as the host's confirmation, the host as a
// player's report of one contact.
void CNetSession::HandleContactReport(const uint8_t* packet, const platform::NetAddress4& from) {
  NetPlayerSlot* reporter = slots.FindByAddress(from);
  if (reporter == nullptr) return;
  const uint8_t* payload = packet + kControlHeaderBytes;
  if (host_flag == 0) {
    // The host's confirmation: this console reached every player.
    if (wire::GetU32(payload + 4) != (slots.GetLocalSlot() != nullptr ? slots.GetLocalSlot()->player_id : 0u))
      return;
    if (mode == kModeMeshPending) {
      mode = kModeInSession;
      LOG_INFO("net", "mesh: the host confirmed every contact; session mode %u", mode);
    }
    return;
  }
  const NetPlayerSlot* reached = slots.FindById(wire::GetU32(payload + 4));
  if (reached == nullptr || !SlotIndexValid(reporter->slot_index) || !SlotIndexValid(reached->slot_index)) return;
  // The cell stores an id, not just a mark. When a slot is taken by another player, its new id no
  // longer matches, so the old contact does not count.
  contact[reporter->slot_index][reached->slot_index] = reached->player_id;
  // The count starts at 1 for the host, which the report itself has reached. With four players a
  // newcomer needs two more contacts: 1 + 2 equals 4 - 1.
  int count = 1;
  for (const NetPlayerSlot& slot : slots.slots) {
    if (!slot.IsUsed() || !SlotIndexValid(slot.slot_index)) continue;
    if (contact[reporter->slot_index][slot.slot_index] == slot.player_id) ++count;
  }
  // A player already marked is not confirmed a second time.
  if (count != slots.PlayerCount() - 1 || (reporter->voice_flags & kVoiceConnected) != 0) return;
  // MeshComplete() reads this bit, and the host's AnnounceLocalSlot() stops applying the join
  // deadline to the player once it is set.
  reporter->voice_flags = static_cast<uint8_t>(reporter->voice_flags | kVoiceConnected);
  ConfirmContacts(*reporter);
  LOG_INFO("net", "mesh: player %u reached every player", reporter->player_id);
}
