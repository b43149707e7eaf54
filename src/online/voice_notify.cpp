// What the voice engine calls back from inside its processing step: local
// frames into the send queue and the end of a voice message.
#include <cstring>

#include "online/online_manager.h"
#include "online/voice_chat.h"

int32_t CVoiceNotify::OnLocalVoiceData(uint32_t at_port, uint32_t size, const uint8_t* frame) {
  if (accepting == 0 || at_port != chat_.engine.user_port || frame == nullptr) return 0;
  // A player who may not use voice sends nothing: the frame is dropped.
  if (chat_.IsLocalVoiceBlocked()) return 1;
  // The queue never writes a sixth cell: a full one goes out first.
  if (queued >= kCells) chat_.SendQueuedFrames();
  if (queued >= kCells) return 1;
  uint8_t* cell = cells[queued];
  std::memset(cell, 0, platform::kVoiceCellBytes);
  std::memcpy(cell, frame, size < platform::kVoiceCellBytes ? size : platform::kVoiceCellBytes);
  ++queued;
  if (queued == kCells) chat_.SendQueuedFrames();
  return 0;
}

int32_t CVoiceNotify::OnVoiceMessageStop() {
  chat_.engine.StopVoiceMessage();
  chat_.engine.recording = 0;
  chat_.engine.playing = 0;
  chat_.engine.speakers_flag = 0;
  return 0;
}

int32_t CVoiceNotify::OnVoiceMessageClear() {
  chat_.engine.recording = 0;
  chat_.engine.playing = 0;
  chat_.engine.speakers_flag = 0;
  return 0;
}

bool CVoiceChat::CanRecordVoiceMessage() {
  return engine.created != 0 && engine.PortHasCommunicator(engine.user_port) && !IsLocalVoiceBlocked();
}

bool CVoiceChat::IsLocalVoiceBlocked() const {
  const COnlineManager& online = COnlineManager::Get();
  return engine.created != 0 && online.IsSignedIn() &&
         (online.sign_in.account.user_flags & platform::kUserFlagVoiceBanned) != 0;
}
