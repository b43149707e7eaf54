#pragma once
// The headless voice library: our Codec 2 engine over a scripted device.
// Communicators are plugged in and pulled out by the script (console or
// test); while a port is told to talk its microphone captures the tone
// fixture, otherwise silence; what is played is counted per output with its
// energy. Deterministic: nothing depends on the host's audio.
#include <cstdint>
#include <memory>

#include "platform/voice/codec_voice_engine.h"
#include "platform/voice/voice_library.h"

namespace platform {

class HeadlessVoiceDevice final : public IVoiceDevice {
 public:
  struct OutputStats {
    uint64_t frames = 0;
    float energy = 0.0f;  // the sum of the frames' energies
  };

  bool CommunicatorPresent(uint32_t port) override { return port < kVoicePorts && present_[port]; }
  bool CaptureFrame(uint32_t port, int16_t* samples) override;
  void PlayFrame(uint32_t output, const int16_t* samples) override;
  void SetCapturing(uint32_t port, bool on) override;

  void SetCommunicator(uint32_t port, bool present);
  // The port's microphone captures the tone fixture for the next `frames`
  // 20 ms frames it captures.
  void Talk(uint32_t port, uint32_t frames);
  bool MicrophoneOpen(uint32_t port) const { return port < kVoicePorts && capturing_[port]; }
  const OutputStats& Output(uint32_t output) const { return outputs_[output < kVoiceOutputs ? output : 0]; }
  uint64_t FramesCaptured(uint32_t port) const { return port < kVoicePorts ? captured_[port] : 0; }
  void Reset();

 private:
  bool present_[kVoicePorts] = {};
  bool capturing_[kVoicePorts] = {};
  uint32_t talk_frames_[kVoicePorts] = {};
  uint64_t tone_at_[kVoicePorts] = {};
  uint64_t captured_[kVoicePorts] = {};
  OutputStats outputs_[kVoiceOutputs];
};

class HeadlessVoiceLibrary final : public IVoiceLibrary {
 public:
  int32_t CreateEngine(const uint32_t* block, size_t words, IVoiceEngine** engine) override;
  void ReleaseEngine(IVoiceEngine* engine) override;
  const char* Name() const override { return "headless (Codec 2 at 3200 bit/s, scripted device)"; }

  HeadlessVoiceDevice& Device() { return device_; }
  // The engine while one is created, else null.
  CodecVoiceEngine* Engine() { return engine_.get(); }
  // Refuses the next engine creation with `code` (0: accept again).
  void RefuseCreate(int32_t code) { refuse_ = code; }

 private:
  HeadlessVoiceDevice device_;
  std::unique_ptr<CodecVoiceEngine> engine_;
  int32_t refuse_ = 0;
};

// The program's headless library (the default voice library).
HeadlessVoiceLibrary& HeadlessVoice();

}  // namespace platform
