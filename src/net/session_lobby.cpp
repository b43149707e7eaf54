// The lobby and the ways into and out of a match: the lobby states of
// packet 19 (ready flags, selections, and from the host the seed, the spawn
// block and its table), the host's start (packet 12), leaving, kicking and
// the match over.
#include <cstring>

#include "app/game_setup.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/time/game_random.h"
#include "input/controller_rumble.h"
#include "net/control_packets.h"
#include "net/lobby_state.h"
#include "net/net_session.h"
#include "shell/campaign_options.h"
#include "online/online_error.h"
#include "net/park_miller.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/network.h"

namespace {

// Waits of the leave and the match over, and the start's acknowledgements.
constexpr uint32_t kLeaveWaitMs = 5000;
constexpr uint32_t kStartMatchWaitMs = 4000;
constexpr uint32_t kMatchOverWaitMs = 2500;

// Without a game setup the answer is false, which gives Leave() its ordinary path.
bool TestMode() {
  const CGameSetup* setup = CGameSetup::Get();
  return setup != nullptr && setup->TestModeFlag();
}

// Whether another player among the used slots already holds `value` among
// its four A selections.
bool SelectionTaken(const CNetSlotTable& slots, const NetPlayerSlot& chooser, uint8_t value) {
  // The chooser's own slot is skipped, so a player that repeats its earlier selections is not
  // refused by itself. The caller lets kNoSelection through before asking, since several players
  // may hold it at once.
  for (const NetPlayerSlot& slot : slots.slots) {
    if (!slot.IsUsed() || &slot == &chooser) continue;
    for (uint8_t held : slot.selections_a)
      if (held == value) return true;
  }
  return false;
}

}  // namespace

// Brings the session back to idle: voice and sockets stop first, then the state they worked on is
// cleared. Leave() and StartSearch() both begin anew from here and call StartNetwork() afterwards,
// because the sockets are closed and network_started is 0.
void CNetSession::Reset() {
  TraceCall("CNetSession::Reset");
  voice_chat.Stop();
  game_socket.Close();
  control_endpoint.Close();
  broadcast_socket.Close();
  transfers.ResetAll();
  sync_dump_turn = 0;
  sync_dump.clear();
  sync_dump_in.clear();
  session_list.Clear();
  join_by_name = 0;
  session_found = 0;
  search_nonce = 0;
  network_started = 0;
  mode = kModeIdle;
  // Clear() also unregisters a session key that is still registered, so the table must not be
  // wiped by other means.
  slots.Clear();
  lan_session = 0;
  host_flag = 0;
  host_has_left = 0;
  lobby_change = 0;
  roster_changed = 0;
  // A cell holds the asked player's id plus one, so 0 means that no rank was asked for that slot.
  for (uint32_t& asked : rank_asked_for) asked = 0;
  rank_player = -1;
  end_of_match = 0;
  selected_level = 0;
  accepting_joins = 0;
  awaiting_answer = 0;
  asked_level = 0;
  host_silent = 0;
  kicked = 0;
  for (KickedRecord& record : kicked_list) record = KickedRecord{};
  kicked_cursor = 0;
  new_player = -1;
  host_state_received = 0;
  game_started = 0;
  match_started = 0;
  leaving = 0;
  checks_active = 1;
  for (int row = 0; row < kSlotTimers; ++row) {
    // A contact cell holds the id of the player reached. AddPlayer() hands out ids from 1 after a
    // Clear(), so 0 stands for no contact.
    for (uint32_t& cell : contact[row]) cell = 0;
    join_timers[row].Start(kJoinMs);
  }
  ResetGameMessageState();
  game_started_by_host = 0;
}

void CNetSession::LeaveMatch() {
  TraceCall("CNetSession::LeaveMatch");
  Leave();
}

bool CNetSession::SendChatText(const char16_t* text) {
  NoteStandIn("CNetSession::SendChatText");
  if (text == nullptr) return false;
  char line[256];
  size_t n = 0;
  // The log shows the text's 7-bit characters; the rest as '?'.
  for (; n + 1 < sizeof line && text[n] != u'\0'; ++n) line[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
  line[n] = '\0';
  LOG_INFO("net", "chat text to the session: \"%s\"", line);
  return true;
}

// The link is looked at once per timer period, and the error is recorded again at each look while
// the link stays down.
void CNetSession::CheckLink() {
  if (!link_timer.IsExpired()) return;
  link_timer.Restart();
  if (!Network().LinkActive()) RecordOnlineError(kOnlineErrorLinkLost);
}

// Each call advances one shared sequence. The host draws a seed for every lobby state it sends,
// but only a state with the start flag has its seed applied, on both sides.
uint32_t CNetSession::NextSeed() {
  // Seeded once per run from the tick count.
  static CParkMiller generator(platform::Clock().TickCount());
  return generator.Next();
}

// One pass of the session's network work; the mode decides what runs beyond the endpoint's own
// pump. At most one control packet is taken per call, so a backlog needs several passes. While
// joining, no packet is received here: UpdateLobby() first has to let FinishJoinStep() move the
// mode on.
void CNetSession::Pump() {
  if (mode == kModeIdle) return;
  control_endpoint.Pump();
  if (mode == kModeHosting || mode == kModeInSession || mode == kModeMeshPending) {
    uint8_t packet[kControlPacketBytes];
    platform::NetAddress4 from;
    AnswerSearchQuery();
    if (control_endpoint.Receive(packet, &from, slots, GateState())) {
      if (packet[0] == kPacketJoin)
        AnswerJoinRequest(packet, from);
      else
        DispatchControlPacket(packet, from);
    }
    transfers.Update();
    AnnounceLocalSlot();
    StepSlotRanks();
  } else if (mode == kModeJoining) {
    broadcast_socket.Close();
  } else if (mode == kModeJoinRequested && awaiting_answer != 0) {
    StepJoinRequest();
  }
}

void CNetSession::UpdateLobby() {
  // The join step comes first, so that Pump() already works in the mode it leads to.
  if (mode == kModeJoining) FinishJoinStep();
  Pump();
}

// Keeps the endpoint going without receiving or dispatching a packet, whatever the mode.
void CNetSession::IdleStep() { control_endpoint.Pump(); }

bool CNetSession::SendLocalLobbyState() {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  return SendLobbyState(local != nullptr && (local->flags & kSlotReady) != 0, false, false, false, nullptr);
}

// Sets the local ready flag as well as sending it, so the table and the packet agree. Reply and
// start count only on the host; a client that passes them sends neither. A null target means every
// player.
bool CNetSession::SendLobbyState(bool ready, bool request, bool reply, bool start, const NetPlayerSlot* target) {
  NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr) return false;
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketLobbyState, packet);
  local->flags = static_cast<uint8_t>((local->flags & ~(kSlotReady | kSlotFree)) | (ready ? kSlotReady : 0));
  LobbyState state;
  state.player_id = local->player_id;
  std::memcpy(state.selections_a, local->selections_a, 4);
  std::memcpy(state.selections_b, local->selections_b, 4);
  state.flags = static_cast<uint8_t>((ready ? LobbyState::kReady : 0) | (request ? LobbyState::kRequest : 0) |
                                     ((local->flags & kSlotLobby) != 0 ? LobbyState::kLobbySlot : 0));
  // An id of 0xFFFFFFFF marks a row without a player, the same id a reset slot has.
  for (uint32_t& id : state.table_ids) id = 0xFFFFFFFFu;
  if (host_flag != 0) {
    state.flags = static_cast<uint8_t>(state.flags | (reply ? LobbyState::kReply : 0) |
                                       (start ? LobbyState::kStart : 0));
    state.seed = NextSeed();
    const uint8_t* spawn = GetSessionSpawnData();
    if (spawn != nullptr) std::memcpy(state.spawn, spawn, SessionSpawnDataBytes());
    if ((local->flags & kSlotHost) != 0) {
      // Rows are filled without gaps: with slots 0 and 2 used, slot 2 goes into row 1. The
      // receiver therefore matches rows by player id and never by position.
      for (int k = 0; k < LobbyState::kPlayers; ++k) {
        const NetPlayerSlot* slot = slots.GetNthUsed(k);
        if (slot == nullptr) break;
        state.table_ids[k] = slot->player_id;
        std::memcpy(state.table_a[k], slot->selections_a, 4);
        std::memcpy(state.table_b[k], slot->selections_b, 4);
      }
    }
    // Every host state sets this anew: a start turns it on, any other state turns it off.
    game_started = start ? 1 : 0;
    if (start) {
      CGameRandom::Get().SetSeed(state.seed);
      // Bit 0 of the options marks the session closed. Searchers read it from the announced table
      // image, and Clear() takes it off again.
      slots.options = static_cast<uint8_t>(slots.options | 0x01);
      LOG_INFO("net", "lobby: the host starts the match with seed %08X", state.seed);
    }
  }
  state.Encode(packet + kControlHeaderBytes);
  bool all = true;
  if (target != nullptr)
    all = control_endpoint.SendTo(*target, packet);
  else
    all = SendToAllPlayers(packet);
  roster_changed = 0;
  LOG_INFO("net", "lobby: state sent (player %u%s%s%s%s)", state.player_id, ready ? ", ready" : "",
           request ? ", request" : "", (state.flags & LobbyState::kReply) != 0 ? ", reply" : "",
           (state.flags & LobbyState::kStart) != 0 ? ", start" : "");
  return all;
}

// Handles a lobby state on both sides, after the lobby, the sender's identity and the contents
// have been checked in that order. The host decides on selections and ready flags and may answer;
// a client takes over what it is told and sends nothing, so a reply cannot set off another reply.
void CNetSession::ReceiveLobbyState(const uint8_t* packet, const platform::NetAddress4& from) {
  LobbyState state;
  state.Decode(packet + kControlHeaderBytes);
  NetPlayerSlot* sender = slots.FindByAddress(from);
  char peer[32];
  FormatPeer(from, kControlPort, peer, sizeof peer);
  if (lobby_active == 0) {
    LOG_INFO("net", "lobby: a state from %s comes while no lobby runs; dropped", peer);
    return;
  }
  // The identity is the source's slot: a state that names another player
  // is nobody's.
  if (sender == nullptr || sender->player_id != state.player_id || sender->IsLocal()) {
    LOG_WARN("net", "lobby: a state from %s names player %u, not the sender's; dropped", peer, state.player_id);
    return;
  }
  if (const char* fault = LobbyStateFault(state)) {
    LOG_WARN("net", "lobby: the state of player %u is dropped: %s", state.player_id, fault);
    return;
  }
  sender->flags = static_cast<uint8_t>((sender->flags & ~kSlotLobby) |
                                       ((state.flags & LobbyState::kLobbySlot) != 0 ? kSlotLobby : 0));
  if (host_flag != 0) {
    for (int i = 0; i < 4; ++i) {
      const uint8_t value = state.selections_a[i];
      // A value another player holds is skipped and the sender's slot keeps its old pair at that
      // position. If someone holds 5 and the sender asks for 5 and 7, position 0 stays as it was
      // and position 1 becomes 7. The A and B values move together.
      if (value != LobbyState::kNoSelection && SelectionTaken(slots, *sender, value)) continue;
      sender->selections_a[i] = value;
      sender->selections_b[i] = state.selections_b[i];
    }
    // The ready flag is set by kReady alone, but taken back only by a state that carries kRequest
    // before the match has started. That sender gets a reply with the host's table, which shows it
    // the selections that were really accepted. A state with neither flag leaves the slot's ready
    // flag alone.
    if ((state.flags & LobbyState::kReady) != 0) {
      sender->flags |= kSlotReady;
    } else if (game_started == 0 && (state.flags & LobbyState::kRequest) != 0) {
      sender->flags = static_cast<uint8_t>(sender->flags & ~kSlotReady);
      const NetPlayerSlot* local = slots.GetLocalSlot();
      SendLobbyState(local != nullptr && (local->flags & kSlotReady) != 0, false, true, false, sender);
    }
    roster_changed = 1;
    lobby_change = 1;
    LOG_INFO("net", "lobby: player %u is %s", sender->player_id,
             (sender->flags & kSlotReady) != 0 ? "ready" : "not ready");
    return;
  }
  // On a client the flag simply follows the sender's state, whichever player it came from.
  sender->flags = static_cast<uint8_t>((sender->flags & ~kSlotReady) |
                                       ((state.flags & LobbyState::kReady) != 0 ? kSlotReady : 0));
  const NetPlayerSlot* host = slots.GetHostSlot();
  // The seed, the start, the spawn block and the table are the host's alone.
  if (host == nullptr || host != sender) return;
  if ((state.flags & LobbyState::kStart) != 0) {
    // The host seeded its own generator with this same value when it sent the start, so both draw
    // the same random sequence.
    CGameRandom::Get().SetSeed(state.seed);
    game_started = 1;
    LOG_INFO("net", "lobby: the host started the match with seed %08X", state.seed);
  } else if ((state.flags & LobbyState::kReply) != 0) {
    host_state_received = 1;
  }
  ApplySessionSpawnData(state.spawn, sizeof state.spawn);
  // The table may include this console's own player. A selection the host refused is thus replaced
  // here by the one the host kept.
  for (int k = 0; k < LobbyState::kPlayers; ++k) {
    NetPlayerSlot* slot = slots.FindById(state.table_ids[k]);
    if (slot == nullptr) continue;
    std::memcpy(slot->selections_a, state.table_a[k], 4);
    std::memcpy(slot->selections_b, state.table_b[k], 4);
  }
}

// Needs the host, its lobby mode and at least two players; otherwise nothing is sent and the mode
// stays. After the send it waits for the queue to empty, but a missing acknowledgement does not
// stop the match.
bool CNetSession::StartMatch() {
  TraceCall("CNetSession::StartMatch");
  if (host_flag == 0 || mode != kModeHosting || slots.PlayerCount() < 2) return false;
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketStartMatch, packet);
  if (!SendToAllPlayers(packet)) return false;
  state_timer.Start(kStateKindStartMatch);
  const uint32_t start = platform::Clock().TickCount();
  // Bounded by the state timer and by the platform clock, whichever ends
  // first; every pass waits briefly on the endpoint.
  while (control_endpoint.Queued() > 0 && !state_timer.Check() &&
         platform::Clock().TickCount() - start < kStartMatchWaitMs) {
    // The full Pump() runs here, so packets are still handled and silent players still dropped
    // during the wait.
    Pump();
    control_endpoint.Wait(1);
    platform::Clock().Sleep(1);
  }
  const bool acknowledged = control_endpoint.Queued() == 0;
  state_timer.Stop();
  // The joining mode is a step on the way: the next UpdateLobby() calls FinishJoinStep(), which
  // sees match_started and sets kModeInSession. Without that flag it would return the host to its
  // lobby.
  mode = kModeJoining;
  match_started = 1;
  LOG_INFO("net", "lobby: match started for %d players%s", slots.PlayerCount(),
           acknowledged ? "" : " (not every start was acknowledged)");
  return true;
}

// Tells the others, gives the packet time to be acknowledged, then resets and restarts the
// network. With no other player in the table the wait is skipped.
bool CNetSession::Leave() {
  TraceCall("CNetSession::Leave");
  if (slots.PlayerCount() > 1) {
    const bool test_mode = TestMode();
    if (!test_mode) leaving = 1;
    SendLeavePacket();
    LOG_INFO("net", "leaving the session");
    const uint32_t start = platform::Clock().TickCount();
    // The pass count bounds the loop even if the clock does not advance, and the clock bounds it
    // when single passes take long.
    for (uint32_t pass = 0; pass < kLeaveWaitMs && control_endpoint.Queued() > 0 &&
                            platform::Clock().TickCount() - start < kLeaveWaitMs;
         ++pass) {
      if (!test_mode)
        StepGameMessages();
      else
        Pump();
      control_endpoint.Wait(1);
      platform::Clock().Sleep(1);
      // The steps above may close the endpoint, after which nothing is left to wait for.
      if (!control_endpoint.IsOpen()) break;
    }
  }
  // Reset() clears the table and the network state, so it must come after the wait, which still
  // needs both; StartNetwork() then opens the network afresh.
  control_endpoint.Close();
  Reset();
  StartNetwork();
  return true;
}

// Only the host can kick, and never its own player. The identity is copied into the record while
// the slot still holds it.
bool CNetSession::KickPlayer(uint32_t player_id) {
  TraceCall("CNetSession::KickPlayer");
  if (host_flag == 0 || slots.PlayerCount() < 1) return false;
  NetPlayerSlot* slot = slots.FindById(player_id);
  if (slot == nullptr || slot->IsLocal()) return false;
  KickedRecord& record = kicked_list[kicked_cursor];
  record.player_id = slot->player_id;
  std::memcpy(record.user_id, slot->user_id, sizeof record.user_id);
  record.user_flags = slot->user_flags;
  // The records form a ring: once all are filled, the next kick overwrites the oldest.
  kicked_cursor = (kicked_cursor + 1) % kKickedRecords;
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketKick, packet);
  wire::PutU32(packet + kControlHeaderBytes, player_id);
  // The kick goes out before the drop, because sending needs the slot and its address.
  if (!control_endpoint.SendTo(*slot, packet)) return false;
  LOG_INFO("net", "player %u is kicked", player_id);
  return DropPlayerForAll(player_id);
}

// Silences sound and rumble, ends the transfers, then holds the caller for 2500 sleeps of 1 ms. No
// Pump() runs in that time, so no packets are handled until it returns.
void CNetSession::HandleMatchOver() {
  TraceCall("CNetSession::HandleMatchOver");
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->PauseCategory(255);
  CControllerRumble::Get().StopAll();
  transfers.WithdrawOrDecline();
  LOG_INFO("net", "the host ended the match");
  for (uint32_t pass = 0; pass < kMatchOverWaitMs; ++pass) platform::Clock().Sleep(1);
}

