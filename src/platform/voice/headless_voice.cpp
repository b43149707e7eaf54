/*
 * Simulates voice hardware in memory and hands out one voice engine at a time that is built on it.
 * Script calls set the state of each port, and the capture and play calls read that state or add
 * to the counters. VoiceLibrary falls back to this library while no other is installed, which is
 * when g_library is null.
 */
#include "platform/voice/headless_voice.h"

#include <cstring>

#include "platform/voice/tone_fixture.h"
#include "platform/voice/voice_codec.h"

namespace platform {

bool HeadlessVoiceDevice::CaptureFrame(uint32_t port, int16_t* samples) {
  if (port >= kVoicePorts || !present_[port] || !capturing_[port]) return false;
  // A talking port uses up one frame of its budget per capture. tone_at_ is kept when the budget
  // runs out, so a later Talk carries on in the tone sequence instead of restarting it.
  if (talk_frames_[port] > 0) {
    FillToneFixture(tone_at_[port], samples, kVoiceFrameSamples);
    tone_at_[port] += kVoiceFrameSamples;
    --talk_frames_[port];
  } else {
    std::memset(samples, 0, kVoiceFrameSamples * sizeof(int16_t));
  }
  ++captured_[port];
  return true;
}

void HeadlessVoiceDevice::PlayFrame(uint32_t output, const int16_t* samples) {
  if (output >= kVoiceOutputs) return;
  OutputStats& stats = outputs_[output];
  ++stats.frames;
  stats.energy = stats.energy + FrameEnergy(samples, kVoiceFrameSamples);
}

void HeadlessVoiceDevice::SetCapturing(uint32_t port, bool on) {
  if (port < kVoicePorts) capturing_[port] = on;
}

void HeadlessVoiceDevice::SetCommunicator(uint32_t port, bool present) {
  if (port < kVoicePorts) present_[port] = present;
}

void HeadlessVoiceDevice::Talk(uint32_t port, uint32_t frames) {
  if (port < kVoicePorts) talk_frames_[port] = frames;
}

void HeadlessVoiceDevice::Reset() { *this = HeadlessVoiceDevice(); }

int32_t HeadlessVoiceLibrary::CreateEngine(const uint32_t* block, size_t words, IVoiceEngine** engine) {
  if (engine == nullptr) return kVoiceInvalidArgument;
  *engine = nullptr;
  if (block == nullptr || words < 2) return kVoiceInvalidArgument;
  if (refuse_ != 0) return refuse_;
  if (engine_ != nullptr) return kVoiceFail;
  engine_ = std::make_unique<CodecVoiceEngine>(device_, block[0]);
  *engine = engine_.get();
  return kVoiceOk;
}

// Only the engine this library created is released; null or a foreign pointer changes nothing. The
// microphones are closed first so that no port is left capturing without an engine.
void HeadlessVoiceLibrary::ReleaseEngine(IVoiceEngine* engine) {
  if (engine != nullptr && engine == engine_.get()) {
    for (uint32_t port = 0; port < kVoicePorts; ++port) device_.SetCapturing(port, false);
    engine_.reset();
  }
}

HeadlessVoiceLibrary& HeadlessVoice() {
  // Never destroyed: the network session's voice chat may release its
  // engine after static destruction began.
  static HeadlessVoiceLibrary* library = new HeadlessVoiceLibrary;
  return *library;
}

namespace {
IVoiceLibrary* g_library = nullptr;
}  // namespace

IVoiceLibrary& VoiceLibrary() { return g_library != nullptr ? *g_library : HeadlessVoice(); }

IVoiceLibrary* SetVoiceLibrary(IVoiceLibrary* library) {
  IVoiceLibrary* previous = g_library;
  g_library = library;
  return previous;
}

}  // namespace platform
