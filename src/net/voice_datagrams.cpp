/*
 * Decides whose voice reaches whom and applies that rule to datagrams in both directions.
 * SendVoice goes through SendVoiceTo, which walks the used slots and calls back for each recipient
 * the rule allows, so another route can pass its own callback and reach the same players.
 * ReceiveVoice reads the socket and leaves the source tests to CheckVoiceSource, which marks a
 * refused datagram by setting its length to 0. Both directions need a local slot in the table.
 */
#include "net/voice_datagrams.h"

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_socket.h"
#include "net/slot_table.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

// The player's roster record, or null.
const CPlayerRecord* RosterRecord(const NetPlayerSlot& slot) {
  return CPlayerManager::Get().FindPlayerById(static_cast<int32_t>(slot.player_id));
}

}  // namespace

bool MayHearVoice(const NetPlayerSlot& listener, const NetPlayerSlot& talker, bool receiving) {
  bool heard = true;
  if (!CUIManager::Get().IsFrontEndActive()) {
    if (const CPlayerRecord* talking = RosterRecord(talker)) {
      const CPlayerRecord* listening = RosterRecord(listener);
      // A talker without a roster record never gets here and stays heard. A listener without one
      // counts as kInvalidHash, so it matches only a talker whose faction has that same value.
      heard = talking->faction == (listening != nullptr ? listening->faction : kInvalidHash);
    }
  }
  if (receiving) return heard || (listener.flags & kSlotLobby) != 0;
  return heard || ((talker.flags & kSlotLobby) == 0 && (listener.flags & kSlotLobby) != 0);
}

bool ReceiveVoice(CNetSocket& socket, const CNetSlotTable& slots, VoiceDatagram* voice) {
  if (voice == nullptr || !socket.IsOpen() || socket.Kind() != platform::kSocketVoice) return false;
  const int received = socket.ReceiveDatagram(voice->payload, sizeof voice->payload, &voice->from);
  if (received < 0) return false;
  // A size larger than the payload becomes 0, which CheckVoiceSource then answers with false like
  // any other empty datagram.
  voice->length = static_cast<uint16_t>(received <= static_cast<int>(sizeof voice->payload) ? received : 0);
  return CheckVoiceSource(slots, received, voice);
}

bool CheckVoiceSource(const CNetSlotTable& slots, int received, VoiceDatagram* voice) {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  const NetPlayerSlot* talker = slots.FindByAddress(voice->from);
  if (local == nullptr) {
    voice->length = 0;
  } else if (talker == nullptr) {
    char text[32];
    FormatPeer(voice->from, kVoicePort, text, sizeof text);
    LOG_INFO("net", "voice datagram dropped: %d bytes from %s: the source holds no slot", received, text);
    voice->length = 0;
  } else if (!MayHearVoice(*local, *talker, true)) {
    voice->length = 0;
  }
  return voice->length > 0;
}

bool SendVoiceTo(const CNetSlotTable& slots, const NetPlayerSlot& own, uint8_t muted,
                 const std::function<bool(const NetPlayerSlot&)>& send) {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr) return true;
  for (int k = 0; k < slots.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = slots.GetNthUsed(k);
    if (slot == nullptr) break;
    if (slot->player_id == own.player_id && slot->address == own.address) continue;
    // The mask has 8 bits, so used slots from the ninth on cannot be marked as muted. With muted
    // at 10, the slots at k = 1 and k = 3 are passed over.
    if (k < 8 && (muted & (1u << k)) != 0) continue;
    if (!MayHearVoice(*slot, *local, false)) continue;
    if (!send(*slot)) return false;
  }
  return true;
}

bool SendVoice(CNetSocket& socket, const CNetSlotTable& slots, const VoiceDatagram& voice,
               const NetPlayerSlot& own, uint8_t muted) {
  if (!socket.IsOpen() || socket.Kind() != platform::kSocketVoice) return false;
  const size_t length = voice.length <= sizeof voice.payload ? voice.length : sizeof voice.payload;
  return SendVoiceTo(slots, own, muted, [&](const NetPlayerSlot& slot) {
    int error = platform::kNetErrorNone;
    return socket.SendDatagram(slot.address, voice.payload, length, &error) ||
           error == platform::kNetErrorHostUnreachable;
  });
}
