// The game's record of the platform voice engine: creation, the talker
// table and its routing, and voice messages.
#include <cstring>

#include "core/debug/log.h"
#include "core/memory/voice_busy.h"
#include "online/voice_chat.h"

// Each set-up call runs only while those before it succeeded. `library` and `handle` are stored
// early because Release needs both to give a half-built engine back, and `created` is set last, so
// a failed attempt can be repeated.
int32_t CVoiceEngine::Create(platform::IVoiceLibrary& with_library, const uint32_t* block,
                             platform::IVoiceNotify* notify, uint32_t at_port) {
  if (created != 0) return 0;
  platform::IVoiceEngine* made = nullptr;
  int32_t code = with_library.CreateEngine(block, 9, &made);
  if (code < 0 || made == nullptr) return code < 0 ? code : platform::kVoiceFail;
  library = &with_library;
  handle = made;
  // The first failure is returned as it is (the engine is released).
  const uint32_t modes[3] = {platform::kVoiceModeLoopback, platform::kVoiceModeChat, platform::kVoiceModeMessage};
  code = handle->RegisterNotify(notify);
  for (uint32_t mode : modes)
    if (code >= 0) code = handle->EnableMode(mode);
  user_port = at_port;
  if (code >= 0) code = handle->RegisterLocalTalker(user_port);
  if (code < 0) {
    Release();
    return code;
  }
  local_talker_count = block[1];
  // The block's first word is the talker capacity, held to the 8 records of `table_`: 12 gives 8,
  // 4 gives 4.
  talker_capacity = block[0] < kTalkers ? block[0] : kTalkers;
  handle->ProcessStep();
  platform::VoiceCommunicatorStatus status;
  handle->GetCommunicatorStatus(user_port, &status);
  handle->SetPortMode(user_port, platform::kVoiceModeIdle);
  handle->ProcessStep();
  talkers = table_;
  talker_count = 0;
  // Word 0 is nonzero when the port has no communicator (see PortHasCommunicator), so voice then
  // starts on the speakers. The table is still empty, so this only stores the flag.
  SetSpeakers(status.words[0] != 0);
  created = 1;
  return 0;
}

void CVoiceEngine::Release() {
  if (handle != nullptr && library != nullptr) library->ReleaseEngine(handle);
  handle = nullptr;
  talkers = nullptr;
  local_talker_count = 0;
  talker_capacity = 0;
  talker_count = 0;
  created = 0;
}

int32_t CVoiceEngine::ProcessStep() { return handle != nullptr ? handle->ProcessStep() : 0; }

const TalkerRecord* CVoiceEngine::FindTalker(const platform::VoiceTalkerId& id) const {
  if (talkers == nullptr) return nullptr;
  for (uint32_t i = 0; i < talker_count; ++i)
    if (talkers[i].id == id) return &talkers[i];
  return nullptr;
}

// A talker already in the table counts as success and is not registered twice. The record is
// written only after the library accepted the talker. No playback is routed here;
// ApplyTalkerRouting or SetSpeakers does that.
int32_t CVoiceEngine::AddTalker(const platform::VoiceTalkerId& id) {
  if (handle == nullptr || talkers == nullptr) return 0;
  if (FindTalker(id) != nullptr) return 0;
  if (talker_count >= talker_capacity) return platform::kVoiceFail;
  const int32_t code = handle->RegisterRemoteTalker(id);
  if (code < 0) return code;
  talkers[talker_count].id = id;
  talkers[talker_count].muted = 0;
  talkers[talker_count].talking = 0;
  ++talker_count;
  return 0;
}

int32_t CVoiceEngine::RemoveTalker(const platform::VoiceTalkerId& id) {
  if (handle == nullptr || talkers == nullptr) return 0;
  const TalkerRecord* found = FindTalker(id);
  if (found == nullptr) return platform::kVoiceFail;
  // The last record takes the removed one's place.
  const uint32_t index = static_cast<uint32_t>(found - talkers);
  // Order is not kept: removing record 1 of 4 moves record 3 to place 1. A pointer from FindTalker
  // may then name another talker.
  talkers[index] = talkers[talker_count - 1];
  --talker_count;
  const int32_t code = handle->UnregisterRemoteTalker(id);
  return code < 0 ? code : 0;
}

// Both outputs are set on each call, so a switch also silences the old one: with `speakers` 1 an
// unmuted talker is muted on the headset and played on the speakers.
void CVoiceEngine::ApplyTalkerRouting(const TalkerRecord& record) {
  if (handle == nullptr) return;
  // A muted talker is played nowhere.
  const uint32_t headset = speakers == 0 && record.muted == 0 ? platform::kVoicePriorityPlay : platform::kVoicePriorityMute;
  const uint32_t loud = speakers != 0 && record.muted == 0 ? platform::kVoicePriorityPlay : platform::kVoicePriorityMute;
  handle->SetPlaybackPriority(record.id, user_port, headset);
  handle->SetPlaybackPriority(record.id, platform::kVoiceSpeakersOutput, loud);
}

void CVoiceEngine::SetSpeakers(bool on) {
  if (handle == nullptr) return;
  // Stored before the loop, since ApplyTalkerRouting reads it.
  speakers = on ? 1 : 0;
  if (talkers == nullptr) return;
  for (uint32_t i = 0; i < talker_count; ++i) ApplyTalkerRouting(talkers[i]);
}

// The flag stays in the record, so a later SetSpeakers routes the talker without unmuting it.
int32_t CVoiceEngine::SetTalkerMuted(const platform::VoiceTalkerId& id, bool muted) {
  TalkerRecord* record = const_cast<TalkerRecord*>(FindTalker(id));
  if (record == nullptr) return platform::kVoiceFail;
  record->muted = muted ? 1 : 0;
  ApplyTalkerRouting(*record);
  return 0;
}

bool CVoiceEngine::IsTalkerMuted(const platform::VoiceTalkerId& id) const {
  const TalkerRecord* record = FindTalker(id);
  return record != nullptr && record->muted != 0;
}

bool CVoiceEngine::IsTalkerTalking(const platform::VoiceTalkerId& id) {
  return handle != nullptr && handle->IsTalking(id) && FindTalker(id) != nullptr;
}

bool CVoiceEngine::PortHasCommunicator(uint32_t at_port) {
  if (handle == nullptr) return false;
  platform::VoiceCommunicatorStatus status;
  if (handle->GetCommunicatorStatus(at_port, &status) < 0) return false;
  return status.words[0] == 0;
}

void CVoiceEngine::RestoreSavedMode() {
  if (mode_saved == 0 || handle == nullptr) return;
  handle->SetPortMode(port, saved_mode);
  mode_saved = 0;
}

// Needs a live `handle` and `port` already set. The old mode is noted only if it could be read.
// The busy mark stays until Refused or StopVoiceMessage clears it.
void CVoiceEngine::EnterMessageMode() {
  uint32_t mode = platform::kVoiceModeIdle;
  if (handle->GetPortMode(port, &mode) >= 0) {
    saved_mode = mode;
    mode_saved = 1;
  }
  handle->SetPortMode(port, platform::kVoiceModeMessage);
  handle->ProcessStep();
  SetVoiceBusy(true);
}

int32_t CVoiceEngine::Refused(int32_t code, const char* what) {
  SetVoiceBusy(false);
  RestoreSavedMode();
  handle->ProcessStep();
  LOG_INFO("voice", "the voice message could not be %s (%08X)", what, static_cast<uint32_t>(code));
  return code;
}

// Port, size and buffer are kept as fields because StartPlayback uses them again. Only the
// caller's pointer is stored, so the buffer has to outlive the recording and any playback.
int32_t CVoiceEngine::StartRecording(uint32_t message_port, uint32_t longest, uint32_t size,
                                     uint8_t* message_buffer) {
  if (handle == nullptr) return platform::kVoiceFail;
  port = message_port;
  longest_ms = longest;
  buffer_size = size;
  buffer = message_buffer;
  EnterMessageMode();
  const int32_t code = handle->RecordMessage(port, longest_ms, buffer_size, buffer);
  if (code >= 0) {
    recording = 1;
    LOG_INFO("voice", "recording a voice message (at most %u ms) at port %u", longest_ms, port);
    return code;
  }
  return Refused(code, "recorded");
}

int32_t CVoiceEngine::StartPlayback(uint32_t with_speakers) {
  if (handle == nullptr) return platform::kVoiceFail;
  EnterMessageMode();
  speakers_flag = with_speakers;
  const int32_t code = handle->PlayMessage(port, buffer_size, buffer, speakers_flag);
  if (code >= 0) {
    playing = 1;
    LOG_INFO("voice", "playing a voice message on the %s", speakers_flag != 0 ? "speakers" : "headset");
    return code;
  }
  return Refused(code, "played");
}

int32_t CVoiceEngine::StopVoiceMessage() {
  int32_t result = 0;
  bool ran = false;
  // Bounded: the engine reports the end within its next steps; after a few
  // the flags clear anyway.
  for (int step = 0; step < kStopSteps && (recording != 0 || playing != 0) && handle != nullptr; ++step) {
    // The engine's end report comes through the notify object from inside ProcessStep, so the
    // flags can fall during that call and end the loop early.
    handle->StopMessage(port);
    result = handle->ProcessStep();
    ran = true;
  }
  // Both flags are 0 after this in every case: the one combination that skips it, a failed step
  // with both already 0, has nothing to clear. Without an engine the loop never runs, and they are
  // cleared here too.
  if (!ran || result >= 0 || recording != 0 || playing != 0) {
    recording = 0;
    playing = 0;
  }
  SetVoiceBusy(false);
  RestoreSavedMode();
  if (handle != nullptr) result = handle->ProcessStep();
  return ran ? result : 0;
}
