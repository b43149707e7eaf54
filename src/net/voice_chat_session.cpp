// The voice chat's side that reaches the network session: its socket on
// port 1003, the talkers of the used slots, sending the local talker's
// packets and delivering the received ones, mute and talking per slot, the
// communicator handler and the output routing.
#include <cinttypes>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/voice_busy.h"
#include "net/net_session.h"
#include "net/voice_datagrams.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "online/voice_chat.h"
#include "online/voice_packet.h"
#include "platform/network/address_word.h"
#include "platform/clock/clock.h"
#include "platform/online/online_library.h"
#include "platform/online/voice_relay_wire.h"
#include "ui/ui_manager.h"

namespace {

using platform::AddressWord;

// The id comes from the address alone, so slots and received packets lead to the same talker
// without a map between them.
platform::VoiceTalkerId TalkerOf(const NetPlayerSlot& slot) { return TalkerIdOfAddress(AddressWord(slot.address)); }

// The word holds the first octet in its highest byte: 0x01020304 is written as the numbers 1, 2, 3
// and 4. The longest text takes 15 characters and the terminator, so the callers' 20-byte buffers
// hold it.
void FormatAddress(uint32_t address, char* out, size_t size) {
  std::snprintf(out, size, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
}

}  // namespace

CVoiceChat& CVoiceChat::Get() { return CNetSession::Get().voice_chat; }

// Stop sets the stopped state and also closes the session's voice_socket, so a session passed in
// here needs that socket constructed before its voice chat.
CVoiceChat::CVoiceChat(CNetSession* session) : session_(session) { Stop(); }

CVoiceChat::~CVoiceChat() {
  // The program stops voice chat before exit; a session destroyed later
  // (the program's own, in a static destructor) must not reach a network
  // that may be gone: only the engine is released.
  if (engine.recording != 0 || engine.playing != 0) engine.StopVoiceMessage();
  engine.Release();
  started = 0;
  engine.recording = 0;
  engine.playing = 0;
  engine.port = CVoiceEngine::kNoPort;
  engine.buffer = nullptr;
  engine.buffer_size = 0;
}

// A second call returns true at once whatever with_engine says, so voice chat started without an
// engine gets one only after Stop. started is set only at the end: a failure of the socket or the
// engine leaves it 0 and the call can be repeated.
bool CVoiceChat::Start(bool with_engine) {
  if (started != 0) return true;
  if (session_ == nullptr || session_->network_started == 0) return false;
  CNetSocket& socket = session_->voice_socket;
  socket.Close();
  if (!socket.Open(session_->VoiceNetwork(), platform::kSocketVoice, kVoicePort)) {
    LOG_INFO("voice", "the voice socket on port %u cannot be opened", kVoicePort);
    return false;
  }
  if (with_engine) {
    // Talker capacity, local talkers, the third and fourth words, the
    // effect image (none), then the rest of the block.
    const uint32_t block[9] = {CVoiceEngine::kTalkers, 1, 8, 0, 0, 3, 10, 0, 0};
    notify.accepting = 1;
    // A user_index of kVoicePorts or more falls back to port 0, so the engine gets a port in
    // range.
    const uint32_t port = COnlineManager::Get().user_index < platform::kVoicePorts ? COnlineManager::Get().user_index : 0;
    int32_t code = engine.Create(Library(), block, &notify, port);
    if (code >= 0 && engine.handle != nullptr) {
      code = engine.handle->Setting(platform::kVoiceSettingValue);
      // A failed setting call releases the engine it made.
      if (code < 0) engine.Release();
    }
    if (code < 0) {
      LOG_INFO("voice", "the voice engine cannot be made (%08X)", static_cast<uint32_t>(code));
      RecordOnlineError(static_cast<uint32_t>(code));
      return false;
    }
    LOG_INFO("voice", "voice chat started with the %s engine at port %u", Library().Name(), engine.user_port);
  } else {
    LOG_DEBUG("voice", "voice socket open on port %u (no engine)", kVoicePort);
  }
  started = 1;
  ActivateChatMode();
  return true;
}

void CVoiceChat::ActivateChatMode() {
  if (engine.created == 0 || engine.handle == nullptr) return;
  const float none[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  engine.handle->SetVoiceMask(engine.user_port, none);
  engine.handle->SetPortMode(engine.user_port, platform::kVoiceModeChat);
}

// The order matters: the message ends and the port goes idle while the engine still exists, and
// only then is the engine released. It also works with nothing running, as the constructor calls
// it. The packet counters and the speaker choice are kept, so LogStatus counts on over a restart.
void CVoiceChat::Stop() {
  // A running voice message ends before its engine goes.
  if (engine.recording != 0 || engine.playing != 0) {
    SetVoiceBusy(false);
    engine.StopVoiceMessage();
  }
  if (engine.created != 0 && engine.handle != nullptr)
    engine.handle->SetPortMode(engine.user_port, platform::kVoiceModeIdle);
  send_timer.Start(kSendPeriodMs);
  if (session_ != nullptr) session_->voice_socket.Close();
  const bool had_engine = engine.created != 0;
  engine.Release();
  if (had_engine) LOG_INFO("voice", "voice chat stopped");
  started = 0;
  // With both fields cleared, the first headset reported after a restart counts as a first
  // insertion and leaves the speaker option alone.
  communicator_present = 0;
  communicator_seen = 0;
}

// Talkers are matched to the slots before packets are read, because DeliverPacket drops a packet
// whose talker is not in the engine's table. Without a local slot nothing is sent or received,
// while the talkers and the engine still get their step.
void CVoiceChat::Update() {
  if (started == 0 || session_ == nullptr) return;
  SyncTalkers();
  if (engine.Exists()) engine.ProcessStep();
  if (session_->slots.GetLocalSlot() != nullptr && started != 0) {
    if (send_timer.IsExpired() && notify.queued > 0) SendQueuedFrames();
    ReceiveFrames();
  }
  LogTalking();
}

// record.talking keeps the state last logged, so a line appears only when a talker starts or
// stops, not at every update.
void CVoiceChat::LogTalking() {
  if (!engine.Exists() || engine.talkers == nullptr) return;
  for (uint32_t i = 0; i < engine.talker_count; ++i) {
    TalkerRecord& record = engine.talkers[i];
    const uint8_t talking = engine.IsTalkerTalking(record.id) ? 1 : 0;
    if (talking == record.talking) continue;
    record.talking = talking;
    platform::VoiceTalkerStats stats;
    if (!engine.handle->TalkerStats(record.id, &stats)) stats = {};
    char text[20];
    FormatAddress(static_cast<uint32_t>(record.id.user_id >> 32), text, sizeof text);
    LOG_INFO("voice", "talker %s %s (%" PRIu64 " frames decoded)", text, talking != 0 ? "is talking" : "stopped talking",
             stats.frames_decoded);
  }
}

// Packs the cells queued in notify into one packet. Once a packet has been attempted the queue is
// emptied, even if it could not be built or sent, so those frames are not tried again.
void CVoiceChat::SendQueuedFrames() {
  if (started == 0 || session_ == nullptr) return;
  if (IsLocalVoiceBlocked()) return;
  if (session_->slots.GetLocalSlot() != nullptr && notify.queued > 0) {
    uint8_t packet[kVoicePacketMaxBytes];
    const uint32_t count = notify.queued <= CVoiceNotify::kCells ? notify.queued : CVoiceNotify::kCells;
    const size_t length = BuildVoicePacket(notify.cells, count, packet, sizeof packet);
    if (length > 0 && session_->SendVoicePacket(packet, length)) ++packets_sent;
  }
  notify.queued = 0;
  send_timer.Restart();
}

void CVoiceChat::ReceiveFrames() {
  if (started == 0 || session_ == nullptr) return;
  session_->KeepVoiceRelay();
  for (int i = 0; i < kReceivesPerUpdate; ++i) {
    VoiceDatagram datagram;
    if (!session_->ReceiveVoiceDatagram(&datagram)) break;
    // A length of 0 marks a datagram that was read but refused, for instance from a muted player,
    // and the loop goes on to the next one. kReceivesPerUpdate bounds the work of one update when
    // packets keep coming.
    if (datagram.length == 0) continue;
    DeliverPacket(datagram.payload, datagram.length, AddressWord(datagram.from));
  }
}

// The tests run from the packet's form to its source and then to the talker table, and the first
// failure is the one logged. An accepted packet counts as received before its frames go to the
// engine, one SubmitFrame per cell.
bool CVoiceChat::DeliverPacket(const uint8_t* packet, size_t length, uint32_t address) {
  char from[20];
  FormatAddress(address, from, sizeof from);
  uint32_t frames = 0;
  const char* fault = ReadVoicePacket(packet, length, &frames);
  const platform::VoiceTalkerId id = TalkerIdOfAddress(address);
  if (fault == nullptr && session_ != nullptr) {
    platform::NetAddress4 source;
    // Splits the word into bytes for the slot search: the shifts are 24, 16, 8 and 0, so
    // 0x01020304 gives 1, 2, 3, 4.
    for (int i = 0; i < 4; ++i) source.bytes[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
    const NetPlayerSlot* slot = session_->slots.FindByAddress(source);
    if (slot == nullptr || !slot->IsUsed())
      fault = "its source holds no used slot";
    else if (slot->IsLocal())
      fault = "its source is this console's own slot";
  }
  if (fault == nullptr && engine.FindTalker(id) == nullptr) fault = "its talker is not in the table";
  if (fault != nullptr) {
    ++packets_dropped;
    LOG_INFO("voice", "voice packet of %zu bytes from %s dropped: %s", length, from, fault);
    return false;
  }
  ++packets_received;
  if (!engine.Exists()) return true;
  for (uint32_t i = 0; i < frames; ++i)
    engine.handle->SubmitFrame(id, VoicePacketCell(packet, i), platform::kVoiceCellBytes);
  return true;
}

void CVoiceChat::AddRemoteTalker(uint32_t address) {
  if (started == 0) return;
  const platform::VoiceTalkerId id = TalkerIdOfAddress(address);
  if (engine.FindTalker(id) != nullptr) return;
  const int32_t code = engine.AddTalker(id);
  char text[20];
  FormatAddress(address, text, sizeof text);
  if (code < 0) {
    LOG_INFO("voice", "talker %s refused (%08X)", text, static_cast<uint32_t>(code));
    return;
  }
  if (const TalkerRecord* record = engine.FindTalker(id)) {
    engine.ApplyTalkerRouting(*record);
    LOG_INFO("voice", "talker %s added (%u in the table)", text, engine.talker_count);
  }
}

// Makes the table follow the session's slots. Removal comes before adding, so a talker who left
// can make room for a newcomer in the same update.
void CVoiceChat::SyncTalkers() {
  if (session_ == nullptr || !engine.Exists() || engine.talkers == nullptr) return;
  // Talkers of slots that were left go.
  for (uint32_t i = engine.talker_count; i-- > 0;) {
    const platform::VoiceTalkerId id = engine.talkers[i].id;
    bool present = false;
    for (int k = 0; k < session_->slots.PlayerCount(); ++k) {
      const NetPlayerSlot* slot = session_->slots.GetNthUsed(k);
      if (slot != nullptr && !slot->IsLocal() && TalkerOf(*slot) == id) present = true;
    }
    if (!present) {
      engine.RemoveTalker(id);
      LOG_INFO("voice", "talker %08X left (%u in the table)", static_cast<uint32_t>(id.user_id >> 32),
               engine.talker_count);
    }
  }
  for (int k = 0; k < session_->slots.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = session_->slots.GetNthUsed(k);
    if (slot != nullptr && !slot->IsLocal()) AddRemoteTalker(AddressWord(slot->address));
  }
}

// used_index counts used slots, so it can name another player once the slots change. With one
// player or fewer, or for the local slot, nothing is muted.
void CVoiceChat::SetTalkerMuted(int used_index, bool muted) {
  if (engine.created == 0 || session_ == nullptr || session_->slots.PlayerCount() <= 1) return;
  const NetPlayerSlot* slot = session_->slots.GetNthUsed(used_index);
  if (slot == nullptr || slot->IsLocal()) return;
  if (engine.SetTalkerMuted(TalkerOf(*slot), muted) >= 0)
    LOG_INFO("voice", "player %u %s", slot->player_id, muted ? "muted" : "unmuted");
}

// Three sources are asked: the engine's own mute, the voice ban in the slot's flags and the user's
// mute list. The session uses the result both ways, for the recipients of a packet and for the
// sender of one.
bool CVoiceChat::IsSlotTalkerMuted(int used_index) const {
  if (engine.created == 0 || session_ == nullptr || session_->slots.PlayerCount() <= 1) return false;
  const NetPlayerSlot* slot = session_->slots.GetNthUsed(used_index);
  if (slot == nullptr || slot->IsLocal()) return false;
  if (engine.IsTalkerMuted(TalkerOf(*slot)) || (slot->user_flags & platform::kUserFlagVoiceBanned) != 0) return true;
  // A signed-in player's mute list holds users, whichever slot or session
  // they come in by, so a player muted before this session is muted here.
  // The list is read at the sign-in; this test, asked for every packet,
  // never starts a read of its own.
  const COnlineManager& online = COnlineManager::Get();
  OnlineUser user;
  std::memcpy(&user.user_id, slot->user_id, sizeof user.user_id);
  user.user_flags = slot->user_flags;
  return user.user_id != 0 && online.IsSignedIn() && online.mute_list.IsMuted(user);
}

// Goes on after a match, so each slot held by this user is changed. The k of this walk is the
// index SetTalkerMuted expects, as both use GetNthUsed.
void CVoiceChat::MuteTalkersOf(const OnlineUser& user, bool muted) {
  if (session_ == nullptr) return;
  for (int k = 0; k < session_->slots.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = session_->slots.GetNthUsed(k);
    if (slot == nullptr) break;
    uint64_t id = 0;
    std::memcpy(&id, slot->user_id, sizeof id);
    if (id != 0 && SameOnlineUser(id, slot->user_flags, user.user_id, user.user_flags)) SetTalkerMuted(k, muted);
  }
}

void CVoiceChat::ApplyOutputRouting(bool through_speakers) {
  TraceCall("CVoiceChat::ApplyOutputRouting");
  through_speakers_ = through_speakers;
  if (started == 0) return;
  // Without a communicator the speakers are chosen whatever the option says, so the option matters
  // only while one is present.
  engine.SetSpeakers(communicator_present == 0 || through_speakers_);
}

// Traced from a start: the first insertion finds communicator_seen 0 and keeps the option; the
// removal sets communicator_seen to 1; the second insertion finds it 1 and clears the option. A
// repeated report of present leaves the option alone.
void CVoiceChat::OnCommunicatorChanged(bool present) {
  // A headset plugged in again after one was pulled out plays on the
  // headset: the voice-through-speakers option goes off.
  if (communicator_present == 0 && present && communicator_seen != 0) {
    CUIManager& ui = CUIManager::Get();
    ui.option_bits = static_cast<uint8_t>(ui.option_bits & ~CUIManager::kOptionVoiceThroughSpeakers);
    ApplyOutputRouting(false);
  }
  // Reads communicator_present before the next line overwrites it: what was present until now
  // counts as seen.
  communicator_seen = static_cast<uint8_t>(communicator_seen != 0 || communicator_present != 0);
  communicator_present = present ? 1 : 0;
  // Needed even after the call above, which still saw communicator_present as 0 and so chose the
  // speakers.
  ApplyOutputRouting(through_speakers_);
  LOG_INFO("voice", "communicator %s at port %u; voice plays on the %s", present ? "inserted" : "removed",
           engine.user_port, engine.speakers != 0 ? "speakers" : "headset");
}

bool CVoiceChat::HasCommunicator() {
  if (started == 0 || !engine.Exists()) return false;
  return engine.PortHasCommunicator(engine.user_port);
}

void CVoiceChat::LogStatus() {
  LOG_INFO("voice", "voice chat: %s, engine %s (%s), %u talker(s), voice on the %s, communicator %s, %s",
           started != 0 ? "started" : "stopped", engine.Exists() ? "created" : "none", Library().Name(),
           engine.talker_count, engine.speakers != 0 ? "speakers" : "headset",
           communicator_present != 0 ? "present" : "absent", IsLocalVoiceBlocked() ? "voice banned" : "voice allowed");
  LOG_INFO("voice",
           "packets sent %" PRIu64 ", received %" PRIu64 ", dropped %" PRIu64 ", muted %" PRIu64 "; message %s%s",
           packets_sent, packets_received, packets_dropped, packets_muted,
           engine.recording != 0 ? "recording" : (engine.playing != 0 ? "playing" : "idle"),
           IsVoiceBusy() ? ", voice busy" : "");
  for (uint32_t i = 0; i < engine.talker_count && engine.talkers != nullptr; ++i) {
    const TalkerRecord& record = engine.talkers[i];
    platform::VoiceTalkerStats stats;
    if (engine.handle == nullptr || !engine.handle->TalkerStats(record.id, &stats)) stats = {};
    char text[20];
    FormatAddress(static_cast<uint32_t>(record.id.user_id >> 32), text, sizeof text);
    LOG_INFO("voice", "talker %u: %s%s, %s, %" PRIu64 " frames received, %" PRIu64 " decoded", i, text,
             record.muted != 0 ? " (muted)" : "", engine.IsTalkerTalking(record.id) ? "talking" : "quiet",
             stats.frames_submitted, stats.frames_decoded);
  }
}

// Status 0 means a communicator was plugged in and 1 that it was taken out; other values and other
// ports are ignored. The report goes through the session rather than straight to the voice chat,
// so the online presence and the local slot's flag follow too.
int32_t CVoiceNotify::OnCommunicatorStatus(uint32_t at_port, uint32_t status) {
  if (at_port != chat_.engine.user_port || status > 1) return 0;
  if (CNetSession* session = chat_.Session()) session->OnCommunicatorChanged(status == 0);
  return 0;
}

// The session's voice pieces.

void CNetSession::OnCommunicatorChanged(bool present) {
  voice_chat.OnCommunicatorChanged(present);
  COnlineManager& online = COnlineManager::Get();
  if (online.IsSignedIn()) online.PublishVoicePresence(present);
  // The other players learn it from the local slot's voice flag.
  if (NetPlayerSlot* local = slots.GetLocalSlot())
    local->voice_flags = static_cast<uint8_t>(present ? local->voice_flags | kVoiceOn : local->voice_flags & ~kVoiceOn);
}

bool CNetSession::IsSlotVoiceMuted(int used_index) const { return voice_chat.IsSlotTalkerMuted(used_index); }

// Sends one packet to the other players, over the voice socket or, with voice_relay set, through
// the online service. SendQueuedFrames counts a packet only on true; through the relay, true does
// not tell that anyone got it, since the callback ignores RelaySend's result.
bool CNetSession::SendVoicePacket(const uint8_t* packet, size_t length) {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr || packet == nullptr || length > VoiceDatagram::kPayloadBytes) return false;
  VoiceDatagram datagram;
  std::memcpy(datagram.payload, packet, length);
  datagram.length = static_cast<uint16_t>(length);
  // A muted player neither hears nor is heard.
  uint8_t muted = 0;
  // Bit k stands for the k-th used slot, and the mask has room for 8. With the used slots 1 and 3
  // muted it is 2 + 8 = 10.
  for (int k = 0; k < slots.PlayerCount() && k < 8; ++k)
    if (IsSlotVoiceMuted(k)) muted = static_cast<uint8_t>(muted | (1u << k));
  if (!voice_relay) return SendVoice(voice_socket, slots, datagram, *local, muted);
  if (!COnlineManager::Get().IsSignedIn()) return false;
  return SendVoiceTo(slots, *local, muted, [&](const NetPlayerSlot& slot) {
    // A recipient the relay does not know yet is passed over, as an
    // unreachable one is.
    platform::OnlineLibrary::Get().RelaySend(online_wire::kRelayVoice, slots.key_id, AddressWord(slot.address),
                                             packet, length);
    return true;
  });
}

// Asks the socket first and the relay only when the socket gave nothing to deliver. True with
// length 0 means a datagram was taken and dropped, so the caller keeps reading; false ends its
// loop.
bool CNetSession::ReceiveVoiceDatagram(VoiceDatagram* datagram) {
  if (ReceiveVoice(voice_socket, slots, datagram)) {
    DropMutedVoice(datagram);
    return true;
  }
  if (!voice_relay || datagram == nullptr || !COnlineManager::Get().IsSignedIn()) return false;
  size_t size = 0;
  uint32_t from = 0;
  if (!platform::OnlineLibrary::Get().RelayReceive(slots.key_id, datagram->payload, sizeof datagram->payload, &size,
                                                    &from))
    return false;
  for (int i = 0; i < 4; ++i) datagram->from.bytes[i] = static_cast<uint8_t>(from >> (24 - 8 * i));
  datagram->length = static_cast<uint16_t>(size);
  // Dropped (length 0) unless the sender holds a used slot the local
  // player may hear: the relay vouches for who sent, the session for who
  // may talk here.
  CheckVoiceSource(slots, static_cast<int>(size), datagram);
  DropMutedVoice(datagram);
  return true;
}

// The mute test takes an index, not a slot, so the walk looks for the index whose slot is the
// sender's. Length 0 is the drop mark that ReceiveFrames skips; a datagram already dropped is not
// counted as muted.
void CNetSession::DropMutedVoice(VoiceDatagram* datagram) {
  if (datagram->length == 0) return;
  const NetPlayerSlot* talker = slots.FindByAddress(datagram->from);
  for (int k = 0; talker != nullptr && k < slots.PlayerCount(); ++k) {
    if (slots.GetNthUsed(k) != talker || !IsSlotVoiceMuted(k)) continue;
    ++voice_chat.packets_muted;
    datagram->length = 0;
    return;
  }
}

// Keeps the relay informed of this session and address: a hello goes out at once when either
// changed, otherwise at most once a second.
void CNetSession::KeepVoiceRelay() {
  if (!voice_relay) return;
  COnlineManager& online = COnlineManager::Get();
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (!online.IsSignedIn() || local == nullptr) return;
  const uint32_t own = AddressWord(local->address);
  // Compared before PublishVoiceSession is called with the new values, so a change is still
  // visible.
  const bool fresh = online.voice_game_address != own ||
                     std::memcmp(online.voice_session_id, slots.key_id, sizeof slots.key_id) != 0;
  if (!online.PublishVoiceSession(slots.key_id, own)) return;
  const uint32_t now = platform::Clock().TickCount();
  // The unsigned difference holds over a wrap of the tick count: a hello at 0xFFFFFF00 and now at
  // 500 give 756, which still waits.
  if (!fresh && now - voice_relay_hello_ms < 1000) return;
  voice_relay_hello_ms = now;
  if (platform::OnlineLibrary::Get().RelaySend(online_wire::kRelayHello, slots.key_id, 0, nullptr, 0) &&
      !voice_relay_said) {
    voice_relay_said = true;
    LOG_INFO("voice", "voice goes through the online service's relay");
  }
}

void CNetSession::MutePlayer(int slot) { voice_chat.SetTalkerMuted(slot, true); }

// slot is an index among the used slots. The local player is reported as not talking, since the
// engine's table holds remote talkers.
bool CNetSession::IsPlayerTalking(int slot) const {
  const NetPlayerSlot* used = slots.GetNthUsed(slot);
  if (used == nullptr || used->IsLocal()) return false;
  return const_cast<CVoiceEngine&>(voice_chat.engine).IsTalkerTalking(TalkerOf(*used));
}
