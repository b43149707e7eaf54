// The least join of two consoles into one session, before the main loop,
// through the session's control packets on the reliable control endpoint:
// the joiner sends its slot record (4) to the host; the host answers with
// its table image (5), or refuses (6) when its table is full or closed; the
// joiner takes the image through the validator, marks its own slot, connects
// to the host and tells it that it joined (10).
//
// Both consoles name the same start command: the host keeps its CRC as the
// table's level id, and a joiner whose command differs leaves (9) at once.
// The lobby's own steps (match search, slot choices, ready flags) stay the
// stand-ins of session_lobby.cpp.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "online/online_error.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/clock/clock.h"
#include "platform/network/network.h"
#include "platform/network/session_keys.h"
#include "ui/ui_manager.h"

namespace {

using JoinClock = std::chrono::steady_clock;

uint64_t MsSince(JoinClock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(JoinClock::now() - start).count());
}

// How long a console that ends a join attempt waits for its last packet's
// acknowledgement.
constexpr uint32_t kFarewellMs = 1000;

// Waits up to `max_ms` of real time for a datagram on the endpoint (or a
// socket). A
// virtual clock (an unpaced run) stands still meanwhile; it is moved on by
// the real time the wait took, so that resends keep their timing.
template <class Waitable>
void WaitOnEndpoint(Waitable& endpoint, uint32_t max_ms) {
  platform::IClock& clock = platform::Clock();
  const JoinClock::time_point start = JoinClock::now();
  const uint32_t before = clock.TickCount();
  endpoint.Wait(max_ms);
  const uint64_t real = MsSince(start);
  const uint32_t moved = clock.TickCount() - before;
  if (moved < real) clock.Sleep(static_cast<uint32_t>(real - moved));
}

const char* PeerText(const platform::NetAddress4& address, char (&text)[32]) {
  FormatPeer(address, kControlPort, text, sizeof text);
  return text;
}

}  // namespace

bool CNetSession::WaitForControlPacket(uint8_t* packet, platform::NetAddress4* from, uint32_t max_ms) {
  const JoinClock::time_point start = JoinClock::now();
  for (;;) {
    if (control_endpoint.Receive(packet, from, slots, GateState())) return true;
    control_endpoint.Pump();
    if (MsSince(start) >= max_ms) return false;
    WaitOnEndpoint(control_endpoint, 20);
  }
}

void CNetSession::FlushControlPackets(uint32_t max_ms) {
  const JoinClock::time_point start = JoinClock::now();
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  while (control_endpoint.Queued() > 0 && MsSince(start) < max_ms) {
    if (control_endpoint.Receive(packet, &from, slots, GateState())) DispatchControlPacket(packet, from);
    control_endpoint.Pump();
    WaitOnEndpoint(control_endpoint, 20);
  }
}

bool CNetSession::CreateHostTable(uint32_t level_id) {
  slots.Clear();
  platform::SessionKey key;
  if (platform::CreateSessionKey(&key) != platform::kNetErrorNone) return false;
  const int registered = platform::RegisterSessionKey(key);
  if (registered != platform::kNetErrorNone) {
    RecordOnlineError(static_cast<uint32_t>(registered));
    return false;
  }
  std::memcpy(slots.key_id, key.id, sizeof key.id);
  std::memcpy(slots.key, key.key, sizeof key.key);
  slots.key_registered = 1;
  const platform::NetAddress4 own = Network().OwnAddress();
  platform::MakeAddressRecord(own, 0, slots.host_platform_address);
  NetPlayerSlot record;
  record.address = own;
  std::memcpy(record.platform_address, slots.host_platform_address, sizeof record.platform_address);
  slots.max_players = players_wanted;
  slots.level_id = level_id;
  return slots.AddHostPlayer(record, true) != nullptr;
}

void CNetSession::ServiceOnce(uint32_t wait_ms) {
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  if (host_flag != 0) AnswerSearchQuery();
  if (WaitForControlPacket(packet, &from, wait_ms)) {
    if (packet[0] == kPacketJoin)
      AnswerJoinRequest(packet, from);
    else
      DispatchControlPacket(packet, from);
  }
  if (mode == kModeJoining) FinishJoinStep();
  AnnounceLocalSlot();
}

bool CNetSession::StartHosting(uint32_t level_id, int players) {
  TraceCall("CNetSession::StartHosting");
  if (!StartNetwork()) {
    LOG_ERROR("net", "join: the session's ports cannot be opened (error %d)", Network().LastError());
    return false;
  }
  players_wanted = std::clamp(players, 2, CNetSlotTable::kSlots);
  if (!CreateHostTable(level_id)) {
    LOG_ERROR("net", "join: the session's table cannot be made");
    Reset();
    return false;
  }
  host_flag = 1;
  lan_session = 1;
  accepting_joins = 1;
  lobby_active = 1;
  mode = kModeHosting;
  char text[32];
  LOG_INFO("net", "session mode %u: hosting at %s, waiting for %d players", mode,
           PeerText(Network().OwnAddress(), text), players_wanted);
  return true;
}

bool CNetSession::HostSession(uint32_t start_command_crc, uint32_t timeout_ms, int players) {
  TraceCall("CNetSession::HostSession");
  if (!StartHosting(start_command_crc, players)) return false;
  const JoinClock::time_point start = JoinClock::now();
  bool ready = false;
  while (!ready && MsSince(start) < timeout_ms) {
    ServiceOnce(50);
    ready = mode == kModeHosting && slots.PlayerCount() >= players_wanted && MeshComplete() &&
            slots.AreAllPlayersReady();
  }
  if (!ready) {
    LOG_ERROR("net", "join: %d of %d players joined and were ready within %u ms", slots.PlayerCount(),
              players_wanted, timeout_ms);
    Reset();
    return false;
  }
  accepting_joins = 0;
  if (!SendLobbyState(true, false, false, true, nullptr) || !StartMatch()) {
    LOG_ERROR("net", "join: the match cannot be started");
    Reset();
    return false;
  }
  return EnterStartedMatch();
}

bool CNetSession::EnterStartedMatch() {
  accepting_joins = 0;
  FinishJoinStep();
  return EnterJoinedSession(host_flag != 0);
}

void CNetSession::AnswerJoinRequest(const uint8_t* request, const platform::NetAddress4& from) {
  char text[32];
  uint8_t packet[kControlPacketBytes];
  if (slots.FindByAddress(from) == nullptr) {
    NetPlayerSlot record;
    record.Decode(request + kControlHeaderBytes);
    // Nothing a joiner claims about itself but its voice state is taken.
    record.flags = 0;
    record.voice_flags = static_cast<uint8_t>(record.voice_flags & (kVoiceOn | kVoiceSpeakers | kVoiceContent));
    record.player_id = 0xFFFFFFFFu;
    record.address = from;
    const char* refusal = nullptr;
    if (slots.PlayerCount() >= slots.max_players || (slots.options & 0x01) != 0)
      refusal = "the session is full or closed";
    else if (new_player >= 0)
      refusal = "another joiner is still being announced";
    NetPlayerSlot* added = refusal == nullptr ? slots.AddPlayer(record, false) : nullptr;
    if (refusal == nullptr && added == nullptr) refusal = "the table is full";
    if (refusal != nullptr) {
      LOG_WARN("net", "join: %s refused: %s", PeerText(from, text), refusal);
      control_endpoint.SendToAddress(from, BuildControlPacket(kPacketRefuse, packet));
      return;
    }
    new_player = added->slot_index;
    if (new_player >= 0 && new_player < kSlotTimers) {
      for (uint32_t& cell : contact[new_player]) cell = 0;
      join_timers[new_player].Start(kJoinMs);
      last_heard[new_player].Start(kLastHeardMs);
    }
    // With two players the joiner has reached everyone there is.
    if (slots.PlayerCount() == 2) added->voice_flags = static_cast<uint8_t>(added->voice_flags | kVoiceConnected);
    mode = kModeJoining;
    roster_changed = 1;
    // The match advertised on the online service has one slot less.
    if (COnlineManager::Get().IsHosting()) COnlineManager::Get().PlayerJoinedHostedSession();
  }
  NetPlayerSlot* joiner = slots.FindByAddress(from);
  BuildControlPacket(kPacketAccept, packet);
  slots.WriteImage(packet + kControlHeaderBytes);
  control_endpoint.SendToAddress(from, packet);
  LOG_INFO("net", "join: %s takes slot of player %u", PeerText(from, text), joiner->player_id);
  // A joiner that is at once fully connected is confirmed at once.
  if (slots.PlayerCount() == 2) ConfirmContacts(*joiner);
}

bool CNetSession::RequestJoin(const platform::NetAddress4& host, uint32_t expected_level) {
  TraceCall("CNetSession::RequestJoin");
  char text[32];
  const platform::NetAddress4 own = Network().OwnAddress();
  if (host == own) {
    LOG_ERROR("net", "join: %s is this console's own address", PeerText(host, text));
    return false;
  }
  if (!StartNetwork()) {
    LOG_ERROR("net", "join: the session's ports cannot be opened (error %d)", Network().LastError());
    return false;
  }
  slots.Clear();
  mode = kModeJoinRequested;
  awaiting_answer = 1;
  asked_host = host;
  asked_level = expected_level;
  LOG_INFO("net", "session mode %u: join request to the host", mode);
  char own_text[32];
  LOG_INFO("net", "join: asking %s from %s", PeerText(host, text), PeerText(own, own_text));
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketJoin, packet);
  NetPlayerSlot record;
  record.Decode(packet + kControlHeaderBytes);
  record.address = own;
  record.flags = 0;
  record.FillIdentity(nullptr);
  // Voice chat is not active on this console.
  record.voice_flags = static_cast<uint8_t>(record.voice_flags & ~kVoiceOn);
  record.Encode(packet + kControlHeaderBytes);
  if (!control_endpoint.SendToAddress(host, packet)) {
    LOG_ERROR("net", "join: the request to %s cannot be sent", PeerText(host, text));
    Reset();
    return false;
  }
  return true;
}

int CNetSession::TakeJoinAnswer(const uint8_t* packet) {
  if (packet[0] == kPacketRefuse) return -1;
  if (packet[0] != kPacketAccept) return 0;
  return TakeHostTable(packet + kControlHeaderBytes, Network().OwnAddress()) ? 1 : -1;
}

void CNetSession::EnterJoinedLobby() {
  awaiting_answer = 0;
  mode = kModeJoining;
  lan_session = 1;
  lobby_active = 1;
  FinishJoinStep();
}

void CNetSession::StepJoinRequest() {
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  if (!control_endpoint.Receive(packet, &from, slots, GateState())) return;
  const int answer = TakeJoinAnswer(packet);
  if (answer == 0) return;
  char text[32];
  if (answer < 0) {
    LOG_WARN("net", "join: %s refused", PeerText(asked_host, text));
    Reset();
    StartNetwork();
    return;
  }
  if (asked_level != 0 && slots.level_id != asked_level) {
    LOG_WARN("net", "join: %s starts another level (%08X, the match named %08X); leaving", PeerText(asked_host, text),
             slots.level_id, asked_level);
    awaiting_answer = 0;
    SendLeavePacket();
    FlushControlPackets(kFarewellMs);
    Reset();
    StartNetwork();
    return;
  }
  LOG_INFO("net", "join: %s took this console into its lobby", PeerText(asked_host, text));
  EnterJoinedLobby();
}

bool CNetSession::JoinSession(const platform::NetAddress4& host, uint32_t start_command_crc, uint32_t timeout_ms) {
  TraceCall("CNetSession::JoinSession");
  char text[32];
  if (!RequestJoin(host)) return false;
  const JoinClock::time_point start = JoinClock::now();
  int answer = 0;  // 1 accepted, -1 refused
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  while (answer == 0 && MsSince(start) < timeout_ms) {
    if (!WaitForControlPacket(packet, &from, 50)) continue;
    answer = TakeJoinAnswer(packet);
  }
  awaiting_answer = 0;
  if (answer == 0) {
    LOG_ERROR("net", "join: %s did not answer within %u ms", PeerText(host, text), timeout_ms);
    Reset();
    return false;
  }
  if (answer < 0) {
    LOG_ERROR("net", "join: %s refused", PeerText(host, text));
    Reset();
    return false;
  }
  if (slots.level_id != start_command_crc) {
    LOG_ERROR("net", "join: %s starts another command (%08X, here %08X); leaving", PeerText(host, text),
              slots.level_id, start_command_crc);
    SendLeavePacket();
    FlushControlPackets(kFarewellMs);
    Reset();
    return false;
  }
  EnterJoinedLobby();
  // In the lobby: reach every other player, report ready once the host
  // confirmed the mesh, then wait for the host's start (its seed, packet 12).
  bool ready_sent = false;
  while ((game_started == 0 || match_started == 0) && MsSince(start) < timeout_ms && host_silent == 0 &&
         slots.GetLocalSlot() != nullptr) {
    ServiceOnce(50);
    if (!ready_sent && mode == kModeInSession) ready_sent = SendLobbyState(true, false, false, false, nullptr);
  }
  if (game_started == 0 || match_started == 0) {
    LOG_ERROR("net", "join: the host did not start the match within %u ms", timeout_ms);
    Reset();
    return false;
  }
  return EnterJoinedSession(false);
}

bool CNetSession::JoinBySearch(uint32_t start_command_crc, uint32_t timeout_ms) {
  TraceCall("CNetSession::JoinBySearch");
  LOG_INFO("net", "join: searching the local link for a session");
  if (!StartSearch(true)) {
    LOG_ERROR("net", "join: the search cannot be sent (error %d)", Network().LastError());
    Reset();
    return false;
  }
  const JoinClock::time_point start = JoinClock::now();
  JoinClock::time_point last_query = start;
  while (session_found == 0 && MsSince(start) < timeout_ms) {
    if (ListenForHosts()) continue;
    if (MsSince(last_query) >= kSearchRepeatMs) {
      BroadcastSearchQuery();
      last_query = JoinClock::now();
    }
    WaitOnEndpoint(broadcast_socket, 20);
  }
  const uint64_t spent = MsSince(start);
  if (session_found == 0) {
    LOG_ERROR("net", "join: no session was announced within %u ms", timeout_ms);
    Reset();
    return false;
  }
  const platform::NetAddress4 host = found_session.host;
  return JoinSession(host, start_command_crc, static_cast<uint32_t>(timeout_ms - spent));
}

bool CNetSession::TakeHostTable(const uint8_t* image, const platform::NetAddress4& own) {
  const char* fault = SlotTableImageFault(image, CNetSlotTable::kBytes);
  if (fault != nullptr) {
    LOG_WARN("net", "join: the host's table is refused (%s)", fault);
    return false;
  }
  slots.Decode(image);
  NetPlayerSlot* mine = slots.FindByAddress(own);
  if (mine == nullptr) {
    LOG_WARN("net", "join: the host's table holds no slot of this console");
    slots.Clear();
    return false;
  }
  mine->flags = static_cast<uint8_t>(mine->flags | kSlotLocal);
  if (!slots.ConnectToHost()) {
    LOG_WARN("net", "join: the host cannot be reached under the session's key");
    slots.Clear();
    return false;
  }
  return true;
}

bool CNetSession::EnterJoinedSession(bool hosting) {
  mode = kModeInSession;
  // In session no search is answered or heard any more.
  broadcast_socket.Close();
  host_flag = hosting ? 1 : 0;
  lan_session = 1;
  lobby_active = 0;
  ResetGameMessageState();
  CUIManager::Get().in_multiplayer = 1;
  // The match starts with this table: the front end keeps its image, which
  // the level start hands to the player roster and each recording's header.
  CUIManager::Get().TakeLobbySnapshot(slots);
  const NetPlayerSlot* local = slots.GetLocalSlot();
  const NetPlayerSlot* host = slots.GetHostSlot();
  LOG_INFO("net", "join: in session as player %u of %d (host player %u)", local != nullptr ? local->player_id : 0u,
           slots.PlayerCount(), host != nullptr ? host->player_id : 0u);
  return local != nullptr && host != nullptr;
}
