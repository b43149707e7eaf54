#pragma once
// The voice library: the platform's voice engine. It captures and encodes
// the local talker of a controller port, decodes and plays remote talkers
// (each on a controller port's headset or on the speakers), records and
// plays voice messages, and calls the game back (IVoiceNotify) from inside
// its processing step, on the caller's thread.
//
// Frames are Codec 2 at 3200 bit/s: 20 ms of 8 kHz speech in 8 codec
// bytes, carried in a 10-byte cell (8 codec bytes, a sequence byte and a
// reserved byte of 0).
//
// The library in use is chosen at start-up (SetVoiceLibrary); without one
// the headless library stands: no communicator, nothing captured.
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr int32_t kVoiceOk = 0;
inline constexpr int32_t kVoiceFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kVoiceNotImplemented = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kVoiceInvalidArgument = static_cast<int32_t>(0x80070057u);

inline constexpr size_t kVoiceCellBytes = 10;
inline constexpr size_t kVoiceCodecBytes = 8;
inline constexpr uint32_t kVoiceFrameMs = 20;
inline constexpr uint32_t kVoiceSampleRate = 8000;
inline constexpr size_t kVoiceFrameSamples = 160;
inline constexpr uint32_t kVoicePorts = 4;
// Outputs: 0 to 3 a controller port's headset, 4 the speakers.
inline constexpr uint32_t kVoiceSpeakersOutput = 4;
inline constexpr uint32_t kVoiceOutputs = 5;
inline constexpr uint32_t kVoicePriorityPlay = 0;
inline constexpr uint32_t kVoicePriorityMute = 0xFFFFFFFFu;
// The setting call the chat makes on a new engine.
inline constexpr uint32_t kVoiceSettingValue = 8;

// Processing modes of a port.
enum VoiceMode : uint32_t { kVoiceModeIdle = 0, kVoiceModeChat = 1, kVoiceModeMessage = 2, kVoiceModeLoopback = 3 };

// A talker: a user id and user flags. Two are the same talker when both
// halves of the id and the low two bits of the flags are equal.
struct VoiceTalkerId {
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  bool operator==(const VoiceTalkerId& other) const {
    return user_id == other.user_id && (user_flags & 3u) == (other.user_flags & 3u);
  }
};

// Frames a remote talker received and decoded, for the status and logs.
struct VoiceTalkerStats {
  uint64_t frames_submitted = 0;
  uint64_t frames_decoded = 0;
  uint64_t frames_dropped = 0;
};

// A port's communicator status: word 0 is 0 while a communicator is present.
struct VoiceCommunicatorStatus {
  uint32_t words[2] = {1, 0};
};

// What the library calls back, in the six slots' order.
class IVoiceNotify {
 public:
  virtual ~IVoiceNotify() = default;
  virtual int32_t OnLocalVoiceData(uint32_t port, uint32_t size, const uint8_t* frame) = 0;
  // Status 0: a communicator is present now; 1: it was removed.
  virtual int32_t OnCommunicatorStatus(uint32_t port, uint32_t status) = 0;
  virtual int32_t Slot2() { return kVoiceNotImplemented; }
  virtual int32_t Slot3() { return kVoiceNotImplemented; }
  virtual int32_t OnVoiceMessageStop() = 0;
  virtual int32_t OnVoiceMessageClear() = 0;
};

// One created engine. Every call answers a status code (0 or more success).
class IVoiceEngine {
 public:
  virtual ~IVoiceEngine() = default;
  virtual int32_t RegisterNotify(IVoiceNotify* notify) = 0;
  virtual int32_t EnableMode(uint32_t mode) = 0;
  virtual int32_t RegisterLocalTalker(uint32_t port) = 0;
  virtual int32_t GetPortMode(uint32_t port, uint32_t* mode) = 0;
  virtual int32_t SetPortMode(uint32_t port, uint32_t mode) = 0;
  virtual int32_t SetVoiceMask(uint32_t port, const float mask[4]) = 0;
  virtual int32_t GetCommunicatorStatus(uint32_t port, VoiceCommunicatorStatus* status) = 0;
  virtual int32_t ProcessStep() = 0;
  virtual int32_t Setting(uint32_t value) = 0;
  virtual int32_t RegisterRemoteTalker(const VoiceTalkerId& id) = 0;
  virtual int32_t UnregisterRemoteTalker(const VoiceTalkerId& id) = 0;
  virtual bool IsTalking(const VoiceTalkerId& id) = 0;
  virtual int32_t SetPlaybackPriority(const VoiceTalkerId& id, uint32_t output, uint32_t priority) = 0;
  virtual int32_t SubmitFrame(const VoiceTalkerId& id, const uint8_t* frame, size_t size) = 0;
  virtual int32_t RecordMessage(uint32_t port, uint32_t longest_ms, uint32_t size, uint8_t* buffer) = 0;
  virtual int32_t PlayMessage(uint32_t port, uint32_t size, const uint8_t* buffer, uint32_t speakers) = 0;
  virtual int32_t StopMessage(uint32_t port) = 0;
  // What a registered remote talker received and decoded; false when the
  // talker is not registered.
  virtual bool TalkerStats(const VoiceTalkerId& id, VoiceTalkerStats* stats) = 0;
};

class IVoiceLibrary {
 public:
  virtual ~IVoiceLibrary() = default;
  // Creates the engine from the parameter block (word 0 the talker
  // capacity, word 1 the local talker count); one engine at a time.
  virtual int32_t CreateEngine(const uint32_t* block, size_t words, IVoiceEngine** engine) = 0;
  virtual void ReleaseEngine(IVoiceEngine* engine) = 0;
  // The name of the backend, for the status.
  virtual const char* Name() const = 0;
};

IVoiceLibrary& VoiceLibrary();
// Installs `library` (not owned) and returns the previous one; nullptr
// restores the headless library.
IVoiceLibrary* SetVoiceLibrary(IVoiceLibrary* library);

}  // namespace platform
