#pragma once
// Our voice engine over Codec 2 (3200 bit/s) and a voice device (where
// speech is captured and where decoded speech is played: the headless
// device of tests and headless runs, or OpenAL). Time-driven: each
// processing step handles the 20 ms frames that passed on the time source
// since the previous one (at most 10), so calling it more often does not
// speed voice up.
//
// A local port in chat mode with a communicator sends a frame only while
// its speech is above the activity level. Each remote talker has a Codec 2
// decoder and a jitter buffer of 16 frames (playback starts with two
// queued); it is talking while its decoded energy over the last 200 ms is
// above the activity level. Voice messages are recorded from and played to
// the port in message mode in our voice-message format.
#include <cstddef>
#include <cstdint>

#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_library.h"

namespace platform {

class IVoiceDevice {
 public:
  virtual ~IVoiceDevice() = default;
  virtual bool CommunicatorPresent(uint32_t port) = 0;
  // Captures one 20 ms frame (kVoiceFrameSamples samples) of the port's
  // microphone; false when nothing was captured.
  virtual bool CaptureFrame(uint32_t port, int16_t* samples) = 0;
  // Plays one decoded 20 ms frame on an output (0 to 3 a port's headset, 4
  // the speakers).
  virtual void PlayFrame(uint32_t output, const int16_t* samples) = 0;
  // Opens or closes a port's microphone (open only while voice is wanted).
  virtual void SetCapturing(uint32_t port, bool on) = 0;
  // The time source in milliseconds.
  virtual uint32_t NowMs();
};

class CodecVoiceEngine final : public IVoiceEngine {
 public:
  static constexpr uint32_t kMaxTalkers = 8;
  static constexpr uint32_t kJitterFrames = 16;
  static constexpr uint32_t kEnergyFrames = 10;
  static constexpr uint32_t kMaxFramesPerStep = 10;
  // The mean-square energy (of full scale) above which a frame is speech.
  static constexpr float kActivityEnergy = 0.0005f;

  CodecVoiceEngine(IVoiceDevice& device, uint32_t capacity);

  int32_t RegisterNotify(IVoiceNotify* notify) override;
  int32_t EnableMode(uint32_t mode) override;
  int32_t RegisterLocalTalker(uint32_t port) override;
  int32_t GetPortMode(uint32_t port, uint32_t* mode) override;
  int32_t SetPortMode(uint32_t port, uint32_t mode) override;
  int32_t SetVoiceMask(uint32_t port, const float mask[4]) override;
  int32_t GetCommunicatorStatus(uint32_t port, VoiceCommunicatorStatus* status) override;
  int32_t ProcessStep() override;
  int32_t Setting(uint32_t value) override;
  int32_t RegisterRemoteTalker(const VoiceTalkerId& id) override;
  int32_t UnregisterRemoteTalker(const VoiceTalkerId& id) override;
  bool IsTalking(const VoiceTalkerId& id) override;
  int32_t SetPlaybackPriority(const VoiceTalkerId& id, uint32_t output, uint32_t priority) override;
  int32_t SubmitFrame(const VoiceTalkerId& id, const uint8_t* frame, size_t size) override;
  int32_t RecordMessage(uint32_t port, uint32_t longest_ms, uint32_t size, uint8_t* buffer) override;
  int32_t PlayMessage(uint32_t port, uint32_t size, const uint8_t* buffer, uint32_t speakers) override;
  int32_t StopMessage(uint32_t port) override;
  bool TalkerStats(const VoiceTalkerId& id, VoiceTalkerStats* stats) override;

  // Frames of the message being recorded or played so far.
  uint32_t MessageFrames() const { return message_frame_; }
  uint64_t LocalFramesSent() const { return local_frames_; }

 private:
  struct Talker {
    bool used = false;
    VoiceTalkerId id;
    VoiceCodec codec;
    uint8_t queue[kJitterFrames][kVoiceCodecBytes] = {};
    uint32_t head = 0;
    uint32_t queued = 0;
    bool playing = false;
    float energy[kEnergyFrames] = {};
    uint32_t energy_at = 0;
    uint32_t priority[kVoiceOutputs] = {kVoicePriorityMute, kVoicePriorityMute, kVoicePriorityMute,
                                        kVoicePriorityMute, kVoicePriorityMute};
    VoiceTalkerStats stats;
  };
  struct Port {
    bool registered = false;
    uint32_t mode = kVoiceModeIdle;
    bool reported_present = false;
    float mask[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  };
  enum class Operation { kNone, kRecord, kPlay };
  enum class Report { kNone, kStop, kClear };

  Talker* Find(const VoiceTalkerId& id);
  void StepFrame();
  void CaptureChat(uint32_t port);
  void RecordFrame();
  void PlayMessageFrame();
  void PlayTalker(Talker& talker);
  void FinishMessage(Report report);
  bool Capturing(uint32_t port) const;
  void UpdateCapture();

  IVoiceDevice& device_;
  IVoiceNotify* notify_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t modes_enabled_ = 0;
  Port ports_[kVoicePorts];
  Talker talkers_[kMaxTalkers];
  VoiceCodec local_codec_;
  uint8_t sequence_ = 0;
  uint64_t local_frames_ = 0;
  bool have_step_ = false;
  uint32_t last_step_ms_ = 0;
  // The voice message.
  Operation operation_ = Operation::kNone;
  Report report_ = Report::kNone;
  uint32_t message_port_ = 0;
  uint32_t message_capacity_ = 0;
  uint32_t message_frames_ = 0;
  uint32_t message_frame_ = 0;
  uint32_t message_output_ = 0;
  uint8_t* record_buffer_ = nullptr;
  const uint8_t* play_buffer_ = nullptr;
  VoiceCodec message_codec_;
  bool capturing_[kVoicePorts] = {};
};

}  // namespace platform
