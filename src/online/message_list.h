#pragma once
// The signed-in player's messages (the summaries the service holds, the
// message opened and the one being composed, with its voice attachment),
// the mute list and the feedback task.
//
// Everything here lives in static storage with the online manager: the
// voice buffer is fixed storage of the list, never an engine-heap block,
// so a recording survives every change of state.
#include <cstdint>

#include "online/online_types.h"
#include "platform/online/online_library.h"

// A message summary as the service lists it (the sender's name is 16
// bytes, not always terminated).
using MessageSummary = online_wire::Summary;

class CMessageList {
 public:
  static constexpr uint32_t kCapacity = 125;
  static constexpr uint32_t kTextChars = 256;
  static constexpr uint32_t kVoiceBytes = 18842;
  static constexpr uint32_t kVoiceMs = 15000;
  // What a composed message is.
  enum Kind : uint32_t { kKindFriendRequest = 1, kKindInvite = 2, kKindPlain = 3 };
  enum SendState : uint32_t { kSendIdle = 0, kSent = 1, kSendFailed = 2 };
  enum ReadState : uint32_t { kReadIdle = 0, kReady = 1, kReadFailed = 2, kReadingDetails = 3, kReadingProperties = 4,
                              kDownloading = 5 };
  enum Flags : uint8_t { kFlagNewMessage = 1, kFlagRefresh = 2 };

  void Start(int32_t user);
  void Update();
  // Opens summary `index`: its text and voice are read (read state 3 to 5,
  // then 1); an index outside the list fails (read state 2).
  void OpenMessage(int32_t index);
  void UpdateRead();
  // The message to send: recipient, kind, text (at most 255 characters
  // are kept, then the terminator) and value.
  void Compose(const OnlineUser& recipient, uint32_t kind, const char16_t* text, uint32_t value);
  void Send();
  void SendPlainMessage();
  void SendFriendRequest();
  void SendGameInvite();
  void CloseTasks();
  void ClearComposed();
  void Clear();
  // The first message of friend `friend_index` with a voice attachment, or
  // -1 (always -1 while the account may not use voice).
  int32_t FindVoiceMessageFrom(int32_t friend_index) const;
  // "Message ID 7 from Bob on 3-5-2004 (M-D-Y) at 14:07:09" in the
  // console's time zone, cut to `capacity` characters with the terminator;
  // answers the message id (0 for an index outside the list).
  static uint32_t FormatSummary(int32_t index, const MessageSummary* list, uint32_t list_count, char16_t* out,
                                uint32_t capacity);
  float GetProgress() const { return static_cast<float>(progress) * 0.01f; }
  uint32_t Count() const { return count; }

  // The voice buffer: fixed storage, zeroed whenever it is taken. A free
  // stops a recording or playback first.
  uint8_t* TakeVoiceBuffer();
  void FreeVoiceBuffer();

  // Voice messages: records into a fresh buffer (a running recording or
  // playback stops first; false without the voice engine), plays the
  // buffer (on the speakers when the port has no communicator) and stops.
  bool RecordVoice(uint32_t longest_ms = kVoiceMs);
  void PlayVoice();
  void StopVoice();
  // After a recording ended: the voice size becomes the recorded length
  // (0 when nothing was recorded).
  void TakeRecordedLength();

  // The console's offset from UTC in minutes (0: UTC).
  static inline int32_t time_zone_minutes = 0;

  MessageSummary summaries[kCapacity];
  uint32_t count = 0;
  int32_t user_index = -1;
  uint32_t composed = 0;
  platform::OnlineTask send_task = 0;
  platform::OnlineTask details_task = 0;
  platform::OnlineTask attachment_task = 0;
  uint32_t send_state = kSendIdle;
  uint32_t read_state = kReadIdle;
  OnlineUser recipient;
  MessageSummary opened;
  uint32_t kind = 0;
  int32_t details_answer = 0;
  uint32_t progress = 0;
  char16_t text[kTextChars] = {};
  uint32_t value = 0;
  uint32_t voice_size = 0;
  uint8_t* voice_buffer = nullptr;
  uint8_t flags = 0;
  uint8_t started = 0;
  // A recording was made into the buffer and its length is not taken yet.
  uint8_t recorded = 0;

 private:
  // Builds the composed message: type, property count and flags, then the
  // text, value and (with a voice buffer) the voice properties; false when
  // the library refused a step (the message is destroyed).
  bool BuildMessage(uint8_t type, uint32_t extra, uint32_t message_flags, const uint8_t* session_id);
  // Reads the summaries from the library; false when it refused.
  bool TakeSummaries();

  uint8_t voice_storage_[kVoiceBytes] = {};
};

// A muted user: user id and flags (16 bytes on the console, the last 4
// unused).
struct MuteEntry {
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
};

class CMuteList {
 public:
  static constexpr uint32_t kCapacity = 250;
  static constexpr uint32_t kDropped = 25;
  void Start(int32_t user);
  void Update();
  // Mutes or unmutes a user on the service and in the list; false while a
  // request runs or when the service refuses.
  bool SetMuted(const OnlineUser& user, bool mute);
  bool IsMuted(const OnlineUser& user) const { return FindTalkerByUser(user) != -1; }
  int32_t FindTalkerByUser(const OnlineUser& user) const;
  // Waits (bounded) for a running request and closes it; the count is 0.
  void FinishRequest();
  // Finishes the request and closes the service task (sign-out).
  void Close();

  platform::OnlineTask service_task = 0;
  platform::OnlineTask request_task = 0;
  MuteEntry entries[kCapacity];
  int32_t user_index = 0;
  uint32_t count = 0;

 private:
  void TakeEntries();
};
