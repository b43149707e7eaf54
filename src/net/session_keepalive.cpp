// Keepalives and the silence of players: packet 11 every 2000 ms (a client
// to its host, the host to every other player), the lost host of a client,
// and the host's drop of silent players and of players that never reached
// every other one.
#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "ui/ui_manager.h"

namespace {

// An index outside the timer array counts as not expired, so a slot whose index is -1 is never
// taken for a silent one and nothing is read past the array.
bool TimerExpired(const CPerfTimer* timers, int index) {
  return index >= 0 && index < CNetSession::kSlotTimers && timers[index].IsExpired();
}

}  // namespace

// The order to drop goes out only after DropPlayer accepted the id here; a refused id is announced
// to nobody.
bool CNetSession::DropPlayerForAll(uint32_t player_id) {
  if (!DropPlayer(player_id)) return false;
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketDropPlayer, packet);
  wire::PutU32(packet + kControlHeaderBytes, player_id);
  SendToAllPlayers(packet);
  return true;
}

void CNetSession::AnnounceLocalSlot() {
  if (mode == kModeIdle) return;
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr) return;
  if (host_flag == 0) {
    const NetPlayerSlot* host = slots.GetHostSlot();
    // A missing host slot counts the same as an expired timer. host_silent latches the loss, so
    // the UI hears of it once although this step keeps running; Reset() clears the latch.
    if (host == nullptr || TimerExpired(last_heard, host->slot_index)) {
      if (host_silent == 0) {
        host_silent = 1;
        LOG_WARN("net", "the host has not been heard for %u ms; the session is lost", kLastHeardMs);
        CUIManager::Get().HandleHostLost();
      }
      return;
    }
    if (!keepalive_timer.IsExpired()) return;
    keepalive_timer.Restart();
    uint8_t packet[kControlPacketBytes];
    BuildControlPacket(kPacketKeepalive, packet);
    wire::PutU32(packet + kControlHeaderBytes, local->player_id);
    if (control_endpoint.SendToHost(slots, packet)) ++keepalives_sent;
    return;
  }
  if (keepalive_timer.IsExpired()) {
    keepalive_timer.Restart();
    uint8_t packet[kControlPacketBytes];
    BuildControlPacket(kPacketKeepalive, packet);
    wire::PutU32(packet + kControlHeaderBytes, local->player_id);
    // The timer restarts even when the host is alone, and the counter moves only for a keepalive
    // that was sent.
    if (slots.PlayerCount() > 1 && SendToAllPlayers(packet)) ++keepalives_sent;
  }
  // The walk runs from the last used slot to the first because a drop shifts the numbering of the
  // used slots behind it. Dropping number 1 of 0, 1, 2 leaves number 0 where it was, so nobody is
  // skipped.
  for (int n = slots.PlayerCount() - 1; n >= 0; --n) {
    const NetPlayerSlot* slot = slots.GetNthUsed(n);
    if (slot == nullptr || slot->IsLocal()) continue;
    // The id is copied first, as the drop may reset the slot it is read from.
    const uint32_t id = slot->player_id;
    const char* why = nullptr;
    if (TimerExpired(last_heard, slot->slot_index))
      why = "silent";
    else if ((slot->voice_flags & kVoiceConnected) == 0 && TimerExpired(join_timers, slot->slot_index))
      why = "not connected to every player in time";
    if (why == nullptr) continue;
    LOG_WARN("net", "player %u is dropped: %s", id, why);
    ++players_timed_out;
    DropPlayerForAll(id);
  }
}
