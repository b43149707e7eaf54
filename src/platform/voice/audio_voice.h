#pragma once
// The voice library over the program's sound output: our Codec 2 engine
// whose decoded speech plays through the audio engine's stream voices (one
// an output: a port's headset or the speakers; this machine has one output
// device, so every output is heard on it), so that with OpenAL's loopback
// output voice is rendered into the same mix, and file, as the game's
// sound. Speech is captured from OpenAL's capture device (the system's
// microphone, 8 kHz mono, at port 0: the communicator is present while the
// device is); or, when no microphone is to be used (the loopback output
// renders headless), from the scripted microphone of the headless device,
// so that the console's headset and talk commands drive it.
//
// Selected with the OpenAL audio output (SelectProgramVoice); the headless
// library stays the default of every other run and of the tests.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/voice/codec_voice_engine.h"
#include "platform/voice/headless_voice.h"
#include "platform/voice/voice_library.h"

namespace platform {

class AudioVoiceDevice final : public IVoiceDevice {
 public:
  // Heard like a movie's sound: not paused with the game.
  static constexpr int kVoiceCategory = 4;

  explicit AudioVoiceDevice(HeadlessVoiceDevice& script) : script_(script) {}
  ~AudioVoiceDevice() override;
  AudioVoiceDevice(const AudioVoiceDevice&) = delete;
  AudioVoiceDevice& operator=(const AudioVoiceDevice&) = delete;

  // With `microphone`, opens the default capture device (false with why
  // in `error` when none opens); without, speech comes from the script.
  bool Open(bool microphone, std::string* error);
  void Close();
  bool UsesMicrophone() const { return capture_ != nullptr; }

  bool CommunicatorPresent(uint32_t port) override;
  bool CaptureFrame(uint32_t port, int16_t* samples) override;
  void PlayFrame(uint32_t output, const int16_t* samples) override;
  void SetCapturing(uint32_t port, bool on) override;

  // Frames handed to the sound output, and refused by it, per output.
  uint64_t FramesPlayed(uint32_t output) const { return output < kVoiceOutputs ? played_[output] : 0; }
  uint64_t FramesRefused() const { return refused_; }
  // Releases the stream voices (before the sound output shuts down).
  void ReleaseOutputs();

 private:
  HeadlessVoiceDevice& script_;
  void* capture_ = nullptr;  // ALCdevice
  bool capturing_ = false;
  uint32_t streams_[kVoiceOutputs] = {};
  uint64_t played_[kVoiceOutputs] = {};
  uint64_t refused_ = 0;
  bool said_playing_ = false;
};

class AudioVoiceLibrary final : public IVoiceLibrary {
 public:
  AudioVoiceLibrary() : device_(HeadlessVoice().Device()) {}
  int32_t CreateEngine(const uint32_t* block, size_t words, IVoiceEngine** engine) override;
  void ReleaseEngine(IVoiceEngine* engine) override;
  const char* Name() const override;

  AudioVoiceDevice& Device() { return device_; }
  CodecVoiceEngine* Engine() { return engine_.get(); }

 private:
  AudioVoiceDevice device_;
  std::unique_ptr<CodecVoiceEngine> engine_;
};

// The program's library over the sound output (never destroyed, as the
// headless one).
AudioVoiceLibrary& ProgramAudioVoice();
// Chooses the voice library for the audio output the program chose
// ("openal": with the microphone; "loopback": with the scripted one; any
// other: the headless library). False with `error` when the microphone of
// the "openal" output cannot open: voice then stays headless.
bool SelectProgramVoice(const std::string& audio_chosen, std::string* error);
// Releases the voice outputs before the sound output closes.
void FinishProgramVoice();

}  // namespace platform
