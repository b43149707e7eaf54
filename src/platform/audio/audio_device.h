#pragma once
// The platform's audio output. The null device accepts everything and plays
// nothing; it counts what it was asked so tests can check the calls.
#include <cstdint>

namespace platform {

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  virtual bool Initialise() = 0;
  virtual bool IsInitialised() const = 0;
  // Per-frame work of the audio engine.
  virtual void DoWork() = 0;
  virtual void Shutdown() = 0;
};

class NullAudioDevice final : public IAudioDevice {
 public:
  bool Initialise() override {
    initialised_ = true;
    return true;
  }
  bool IsInitialised() const override { return initialised_; }
  void DoWork() override { ++work_calls_; }
  void Shutdown() override { initialised_ = false; }
  uint32_t WorkCalls() const { return work_calls_; }

 private:
  bool initialised_ = false;
  uint32_t work_calls_ = 0;
};

IAudioDevice& AudioDevice();
IAudioDevice* SetAudioDevice(IAudioDevice* backend);

}  // namespace platform
