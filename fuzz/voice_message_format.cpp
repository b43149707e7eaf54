// Reads untrusted bytes as a voice message (a message's voice attachment)
// and plays it on the headless voice engine to its end: a message whose
// header does not fit its bytes is refused, a sound one plays exactly its
// frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "platform/clock/clock.h"
#include "platform/voice/headless_voice.h"
#include "platform/voice/voice_message_format.h"

namespace {
struct NoNotify final : platform::IVoiceNotify {
  int32_t OnLocalVoiceData(uint32_t, uint32_t, const uint8_t*) override { return 0; }
  int32_t OnCommunicatorStatus(uint32_t, uint32_t) override { return 0; }
  int32_t OnVoiceMessageStop() override { return 0; }
  int32_t OnVoiceMessageClear() override { return 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size > 18842) size = 18842;
  // The bytes are copied so that a read past them is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::HeadlessVoiceLibrary library;
    const uint32_t block[9] = {8, 1, 8, 0, 0, 3, 10, 0, 0};
    platform::IVoiceEngine* engine = nullptr;
    if (library.CreateEngine(block, 9, &engine) != 0) __builtin_trap();
    NoNotify notify;
    engine->RegisterNotify(&notify);
    engine->EnableMode(platform::kVoiceModeMessage);
    engine->RegisterLocalTalker(0);
    engine->SetPortMode(0, platform::kVoiceModeMessage);
    engine->ProcessStep();
    platform::VoiceMessageHeader header;
    const bool sound = platform::ReadVoiceMessageHeader(bytes.data(), bytes.size(), &header) == nullptr;
    const int32_t code = engine->PlayMessage(0, static_cast<uint32_t>(bytes.size()), bytes.data(), 1);
    if (sound != (code >= 0)) __builtin_trap();
    if (sound) {
      for (uint32_t step = 0; step <= header.frames; ++step) {
        clock.AdvanceMs(20);
        engine->ProcessStep();
      }
      if (library.Device().Output(platform::kVoiceSpeakersOutput).frames != header.frames) __builtin_trap();
    }
    library.ReleaseEngine(engine);
  }
  platform::SetClock(previous);
  return 0;
}
