#pragma once
// Voice chat of the network session and voice messages.
//
// CVoiceChat is the session's side (one per network session): started and
// communicator flags, the 20 ms send timer, the batching of the local
// talker's frames into voice packets and the delivery of received ones.
// CVoiceEngine is the game's record of the platform voice engine: the
// table of remote talkers (fixed storage of 8), the speakers flag and the
// voice-message fields. CVoiceNotify is what the engine calls back from
// inside its processing step (local frames, communicator changes, the end
// of a voice message).
//
// The parts that reach the network session (its socket, slots and the UI
// manager's options) live in net/voice_chat_session.cpp.
#include <cstddef>
#include <cstdint>

#include "core/time/perf_timer.h"
#include "online/online_types.h"
#include "platform/voice/voice_library.h"

class CNetSession;
class CVoiceChat;

// A remote talker: its id (the high half of the user id is the player's
// 32-bit network address) and whether it is muted.
struct TalkerRecord {
  platform::VoiceTalkerId id;
  uint8_t muted = 0;
  // Whether it was talking at the last step (for the log).
  uint8_t talking = 0;
};

// The talker id of the player at a network address.
inline platform::VoiceTalkerId TalkerIdOfAddress(uint32_t address) {
  platform::VoiceTalkerId id;
  id.user_id = static_cast<uint64_t>(address) << 32;
  id.user_flags = 0;
  return id;
}

class CVoiceNotify final : public platform::IVoiceNotify {
 public:
  static constexpr uint32_t kCells = 5;
  explicit CVoiceNotify(CVoiceChat& chat) : chat_(chat) {}

  int32_t OnLocalVoiceData(uint32_t port, uint32_t size, const uint8_t* frame) override;
  int32_t OnCommunicatorStatus(uint32_t port, uint32_t status) override;
  int32_t OnVoiceMessageStop() override;
  int32_t OnVoiceMessageClear() override;

  uint8_t accepting = 0;
  uint8_t queued = 0;
  uint8_t cells[kCells][platform::kVoiceCellBytes] = {};

 private:
  CVoiceChat& chat_;
};

class CVoiceEngine {
 public:
  static constexpr uint32_t kTalkers = 8;
  static constexpr uint32_t kNoPort = 0xFFFFFFFFu;
  // A stop waits at most this many processing steps for the engine's end
  // report; the flags clear then anyway.
  static constexpr int kStopSteps = 4;

  // Creates the engine from the nine-word parameter block for the user's
  // `port`; 0 (also when already created) or the library's code.
  int32_t Create(platform::IVoiceLibrary& library, const uint32_t* block, platform::IVoiceNotify* notify,
                 uint32_t port);
  void Release();
  bool Exists() const { return handle != nullptr; }
  int32_t ProcessStep();

  int32_t AddTalker(const platform::VoiceTalkerId& id);
  int32_t RemoveTalker(const platform::VoiceTalkerId& id);
  void ApplyTalkerRouting(const TalkerRecord& record);
  void SetSpeakers(bool on);
  int32_t SetTalkerMuted(const platform::VoiceTalkerId& id, bool muted);
  bool IsTalkerMuted(const platform::VoiceTalkerId& id) const;
  bool IsTalkerTalking(const platform::VoiceTalkerId& id);
  // The table's record of a talker, or null.
  const TalkerRecord* FindTalker(const platform::VoiceTalkerId& id) const;

  // Voice messages.
  int32_t StartRecording(uint32_t message_port, uint32_t longest, uint32_t size, uint8_t* message_buffer);
  int32_t StartPlayback(uint32_t speakers);
  int32_t StopVoiceMessage();
  // Whether the user's port reports a communicator (false without engine).
  bool PortHasCommunicator(uint32_t at_port);

  platform::IVoiceEngine* handle = nullptr;
  platform::IVoiceLibrary* library = nullptr;
  uint8_t created = 0;
  uint32_t local_talker_count = 0;
  uint32_t talker_capacity = 0;
  uint32_t talker_count = 0;
  TalkerRecord* talkers = nullptr;
  uint8_t speakers = 0;
  // The user's port (the local talker).
  uint32_t user_port = 0;
  // Voice-message fields.
  uint32_t recording = 0;
  uint32_t playing = 0;
  uint32_t port = kNoPort;
  uint32_t longest_ms = 0;
  uint32_t buffer_size = 0;
  uint8_t* buffer = nullptr;
  uint32_t speakers_flag = 0;
  uint32_t saved_mode = platform::kVoiceModeIdle;
  uint8_t mode_saved = 0;

 private:
  void RestoreSavedMode();
  // The port's mode is kept and the port set to message mode; busy.
  void EnterMessageMode();
  // A start the library refused: not busy, the mode back; its code.
  int32_t Refused(int32_t code, const char* what);
  TalkerRecord table_[kTalkers];
};

class CVoiceChat {
 public:
  static constexpr uint32_t kSendPeriodMs = 20;
  static constexpr uint16_t kVoicePort = 1003;
  static constexpr int kReceivesPerUpdate = 8;

  explicit CVoiceChat(CNetSession* session);
  ~CVoiceChat();
  CVoiceChat(const CVoiceChat&) = delete;
  CVoiceChat& operator=(const CVoiceChat&) = delete;

  // The program's network session's voice chat.
  static CVoiceChat& Get();

  // Starts voice (the socket on port 1003 and, `with_engine`, the engine);
  // true when it runs.
  bool Start(bool with_engine);
  void Stop();
  // The per-frame step; time-driven (the 20 ms send timer), so calling it
  // twice in a frame does not send twice as often.
  void Update();
  // Stores the voice-through-speakers option and routes every talker.
  void ApplyOutputRouting(bool through_speakers);
  bool ThroughSpeakers() const { return through_speakers_; }
  void OnCommunicatorChanged(bool present);
  bool HasCommunicator();
  bool IsLocalVoiceBlocked() const;
  // Whether a voice message can be recorded now: the engine exists, the
  // user's port has a communicator and the account may use voice.
  bool CanRecordVoiceMessage();
  // The talker table follows the session's used remote slots.
  void SyncTalkers();
  void AddRemoteTalker(uint32_t address);
  void SetTalkerMuted(int used_index, bool muted);
  bool IsSlotTalkerMuted(int used_index) const;
  // Mutes or unmutes the talkers of the session's slots that hold `user`.
  void MuteTalkersOf(const OnlineUser& user, bool muted);
  void SendQueuedFrames();
  void ReceiveFrames();
  // Hands a received packet's frames to the engine as the voice of the
  // player at `address`; false (with a log line) when it is dropped.
  bool DeliverPacket(const uint8_t* packet, size_t length, uint32_t address);
  // Logs engine, talkers, routing and talking flags.
  void LogStatus();
  // Logs each talker that started or stopped talking since the last step.
  void LogTalking();
  CNetSession* Session() const { return session_; }

  uint8_t started = 0;
  uint8_t communicator_present = 0;
  uint8_t communicator_seen = 0;
  CPerfTimer send_timer;
  // The voice library (null: the platform's).
  platform::IVoiceLibrary* library = nullptr;
  CVoiceEngine engine;
  CVoiceNotify notify{*this};
  uint64_t packets_sent = 0;
  uint64_t packets_received = 0;
  uint64_t packets_dropped = 0;
  // Datagrams of muted players, dropped unread.
  uint64_t packets_muted = 0;

 private:
  platform::IVoiceLibrary& Library() { return library != nullptr ? *library : platform::VoiceLibrary(); }
  void ActivateChatMode();
  CNetSession* session_ = nullptr;
  bool through_speakers_ = false;
};
