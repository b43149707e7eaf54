// The session's control packets: building them, taking them from the control
// endpoint through the receive gate, and dispatching them.
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/time/clock.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"

// Fills `buffer`, which must hold kControlPacketBytes, and returns it. Only the fields a type
// prepares are set; callers write the rest into the payload afterwards, as SendLeavePacket does
// with its player id.
uint8_t* CNetSession::BuildControlPacket(uint8_t type, uint8_t* buffer) const {
  std::memset(buffer, 0, kControlPacketBytes);
  buffer[0] = type;
  wire::PutU32(buffer + 1, NextControlSequence(type));
  uint8_t* payload = buffer + kControlHeaderBytes;
  switch (type) {
    case kPacketSearch:
      wire::PutU32(payload + 4, kControlMarker);
      break;
    case kPacketAnnounce:
      CNetSlotTable().WriteImage(payload + 4);
      break;
    case kPacketJoin: {
      NetPlayerSlot record;
      record.Reset();
      record.Encode(payload);
      wire::PutU32(payload + NetPlayerSlot::kBytes, kControlMarker);
      payload[NetPlayerSlot::kBytes + 4] &= static_cast<uint8_t>(~0x03u);
      break;
    }
    case kPacketKeepalive:
      // The first four payload bytes stay zero here; the dispatcher reads the player id of a
      // keepalive from them, so the sender has to fill them in.
      wire::PutU32(payload + 4, platform::Clock().TickCount());
      break;
    case kPacketNewPlayer:
    case kPacketIntroduce:
      wire::PutU32(payload + NetPlayerSlot::kBytes, CClock::GetGameClock().GetTotal());
      break;
    default:
      // Every other type's prepared fields are zero.
      break;
  }
  return buffer;
}

// A snapshot, not a live view: callers build a new one for each Receive, so a change made by the
// packet just dispatched applies to the next.
ControlGateState CNetSession::GateState() const {
  ControlGateState state;
  state.hosting = host_flag != 0;
  state.accepting_joins = accepting_joins != 0;
  state.awaiting_answer = awaiting_answer != 0;
  state.asked_host = asked_host;
  return state;
}

// A failed send does not stop the loop, so the remaining players still get the packet. With no
// other player in the table the result is true. The recipients share one packet and thus one
// sequence number.
bool CNetSession::SendToAllPlayers(const uint8_t* packet) {
  bool all = true;
  for (const NetPlayerSlot& slot : slots.slots) {
    if (!slot.IsUsed() || slot.IsLocal()) continue;
    if (!control_endpoint.SendTo(slot, packet)) all = false;
  }
  return all;
}

bool CNetSession::SendStartGame() {
  TraceCall("CNetSession::SendStartGame");
  uint8_t packet[kControlPacketBytes];
  SendToAllPlayers(BuildControlPacket(kPacketStartGame, packet));
  // This console is skipped by SendToAllPlayers, so it sets here the flag that the receivers set
  // on dispatch.
  game_started_by_host = 1;
  return true;
}

bool CNetSession::DropPlayer(uint32_t player_id) {
  NetPlayerSlot* slot = slots.FindById(player_id);
  if (slot == nullptr) return false;
  if (slot->IsLocal()) {
    LOG_INFO("net", "player %u is this console's own; it is not dropped from outside", player_id);
    return false;
  }
  // Copied while the slot is still filled, because the purge below needs the address after
  // RemoveSlot. The transfer entry is likewise reset before the removal, as it is found by the
  // slot's index.
  const platform::NetAddress4 address = slot->address;
  LOG_INFO("net", "player %u leaves the session", player_id);
  // The game messages of the next turn boundary report the host's drops.
  if (host_flag != 0) AddDepartedPlayer(player_id);
  // Its blocks already sent still apply, up to the host's record of it.
  NoteDepartingPlayer(player_id);
  transfers.ResetEntry(slot->slot_index);
  slots.RemoveSlot(slot->slot_index);
  control_endpoint.PurgeAddress(address);
  // The match advertised on the online service has a slot free again.
  if (host_flag != 0 && COnlineManager::Get().IsHosting()) COnlineManager::Get().PlayerLeftHostedSession();
  return true;
}

// Returns false without sending when this console has no slot, since the receivers need its player
// id to know whom to drop.
bool CNetSession::SendLeavePacket() {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr) return false;
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketLeave, packet);
  wire::PutU32(packet + kControlHeaderBytes, local->player_id);
  return SendToAllPlayers(packet);
}

// The leave packet needs the local slot and the other players' addresses, so it goes out before
// Reset. StartNetwork then runs again for whatever session follows.
void CNetSession::EndSession() {
  TraceCall("CNetSession::EndSession");
  SendLeavePacket();
  Reset();
  StartNetwork();
}

// True means the type is known, even where the packet is ignored in the current state; false means
// a null packet or an unknown type.
bool CNetSession::DispatchControlPacket(const uint8_t* packet, const platform::NetAddress4& from) {
  if (packet == nullptr) return false;
  // A packet of any type from a known address counts as a sign of life. The index is checked
  // because it selects a timer in last_heard.
  if (NetPlayerSlot* sender = slots.FindByAddress(from)) {
    if (sender->slot_index >= 0 && sender->slot_index < kSlotTimers) last_heard[sender->slot_index].Restart();
  }
  const uint8_t* payload = packet + kControlHeaderBytes;
  switch (packet[0]) {
    // Consumed without effect here. ServiceOnce hands join requests to AnswerJoinRequest before
    // they get this far, and TakeJoinAnswer reads the accept while a join is pending.
    case kPacketJoin:
    case kPacketAccept:
      return true;
    case kPacketStartMatch:
      match_started = 1;
      LOG_INFO("net", "the host starts the match (control packet 12)");
      return true;
    case kPacketMatchOver:
      // Acts only on a joined console that is in session and not already leaving; elsewhere the
      // packet is consumed and ignored.
      if (host_flag == 0 && mode == kModeInSession && leaving == 0) HandleMatchOver();
      return true;
    case kPacketKick:
      roster_changed = host_flag;
      LOG_WARN("net", "kicked by the host");
      EndSession();
      // Set after EndSession, so that it holds whatever the reset in there does to the session's
      // fields.
      kicked = 1;
      return true;
    case kPacketLeave:
    case kPacketDropPlayer:
      roster_changed = host_flag;
      LOG_INFO("net", "player %u %s", wire::GetU32(payload),
               packet[0] == kPacketLeave ? "leaves (control packet 9)" : "is dropped by the host (control packet 30)");
      // An id that is no longer in the table makes DropPlayer return false, so a repeated leave or
      // drop changes nothing more there.
      DropPlayer(wire::GetU32(payload));
      return true;
    case kPacketKeepalive:
      // The player is looked up by the id in the payload, so its timer restarts even when the
      // sender's address matches no slot.
      if (const NetPlayerSlot* slot = slots.FindById(wire::GetU32(payload))) {
        if (slot->slot_index >= 0 && slot->slot_index < kSlotTimers) last_heard[slot->slot_index].Restart();
      }
      return true;
    case kPacketStartGame:
      game_started_by_host = 1;
      LOG_INFO("net", "the host started the game (control packet 13)");
      return true;
    case kPacketVoice:
      if (NetPlayerSlot* slot = slots.FindByAddress(from)) {
        // The slot found by address must also carry the id in the payload, otherwise the voice
        // state stays as it was.
        if (slot->player_id == wire::GetU32(payload)) {
          // Replaces just the two bits the packet carries: payload bytes 1 and 0 set kVoiceOn and
          // clear kVoiceSpeakers, and the other flags are kept.
          slot->voice_flags = static_cast<uint8_t>((slot->voice_flags & ~(kVoiceOn | kVoiceSpeakers)) |
                                                   (payload[4] != 0 ? kVoiceOn : 0) |
                                                   (payload[5] != 0 ? kVoiceSpeakers : 0));
        }
      }
      return true;
    case kPacketNewPlayer:
      HandlePlayerAnnouncement(packet);
      return true;
    case kPacketIntroduce:
      HandleIntroduction(packet, from);
      return true;
    case kPacketContact:
      HandleContactReport(packet, from);
      return true;
    case kPacketLobbyState:
      ReceiveLobbyState(packet, from);
      return true;
    case kPacketText:
      return true;
    case kPacketOffer:
    case kPacketOfferWithdrawn:
    case kPacketOfferAccepted:
    case kPacketOfferDeclined:
      transfers.OnControlPacket(packet);
      return true;
    default:
      return false;
  }
}

void CNetSession::ReceiveControlPackets() {
  if (!control_endpoint.IsOpen()) return;
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  // Bounded: each Receive reads at most a fixed number of datagrams.
  for (int pass = 0; pass < 16; ++pass) {
    // Stops at the first Receive that yields no packet, so a quiet endpoint costs one pass.
    if (!control_endpoint.Receive(packet, &from, slots, GateState())) break;
    if (!DispatchControlPacket(packet, from)) LOG_DEBUG("net", "control packet of type %u is not handled", packet[0]);
    // A dispatched kick runs EndSession, which resets and restarts the network. If the endpoint is
    // not open afterwards, the steps below the loop are skipped too.
    if (!control_endpoint.IsOpen()) return;
  }
  control_endpoint.Pump();
  AcceptSyncDumps();
  transfers.Update();
  AnnounceLocalSlot();
}
