// Voice: Codec 2 decoding of a full voice packet (five frames), and one
// 20 ms processing step of the voice engine with eight remote talkers, each
// with frames queued (decoded, measured and played) and the local talker
// capturing and encoding the tone fixture.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/clock/clock.h"
#include "platform/voice/codec_voice_engine.h"
#include "platform/voice/headless_voice.h"
#include "platform/voice/tone_fixture.h"
#include "platform/voice/voice_codec.h"

namespace {

// Five frames of the tone fixture, encoded.
void EncodeTone(uint8_t (*frames)[platform::kVoiceCodecBytes], int count) {
  // One encoder serves the whole run of frames, because the codec carries state from one frame to
  // the next.
  platform::VoiceCodec encoder;
  for (int i = 0; i < count; ++i) {
    int16_t samples[platform::kVoiceFrameSamples];
    // The first argument is the sample offset into the tone, so the frames join without a jump:
    // frame 2 starts at twice kVoiceFrameSamples. The cast widens before the multiplication.
    platform::FillToneFixture(static_cast<uint64_t>(i) * platform::kVoiceFrameSamples, samples,
                              platform::kVoiceFrameSamples);
    encoder.Encode(samples, frames[i]);
  }
}

void BM_Codec2DecodesAVoicePacket(benchmark::State& state) {
  uint8_t frames[5][platform::kVoiceCodecBytes];
  EncodeTone(frames, 5);
  platform::VoiceCodec decoder;
  int16_t samples[platform::kVoiceFrameSamples];
  for (auto _ : state) {
    // One iteration is the whole packet of five frames. The decoder lives across iterations, and
    // each frame overwrites the samples of the one before.
    for (const auto& frame : frames) decoder.Decode(frame, samples);
    benchmark::DoNotOptimize(samples[0]);
  }
}
BENCHMARK(BM_Codec2DecodesAVoicePacket);

// Answers each callback with 0 and does no work, so that the step's time is the engine's and not
// the listener's.
struct SilentNotify final : platform::IVoiceNotify {
  int32_t OnLocalVoiceData(uint32_t, uint32_t, const uint8_t*) override { return 0; }
  int32_t OnCommunicatorStatus(uint32_t, uint32_t) override { return 0; }
  int32_t OnVoiceMessageStop() override { return 0; }
  int32_t OnVoiceMessageClear() override { return 0; }
};

void BM_VoiceStepWithEightTalkers(benchmark::State& state) {
  platform::ManualClock clock(1000);
  // The clock is process-wide. The inner block below ends before the old clock is put back, so the
  // library is destroyed while the manual clock is still installed.
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::HeadlessVoiceLibrary library;
    const uint32_t block[9] = {8, 1, 8, 0, 0, 3, 10, 0, 0};
    platform::IVoiceEngine* engine = nullptr;
    library.CreateEngine(block, 9, &engine);
    SilentNotify notify;
    engine->RegisterNotify(&notify);
    engine->EnableMode(platform::kVoiceModeChat);
    library.Device().SetCommunicator(0, true);
    engine->RegisterLocalTalker(0);
    engine->SetPortMode(0, platform::kVoiceModeChat);
    // One step outside the timing, taken after the local talker is set up and before a remote
    // talker exists.
    engine->ProcessStep();
    uint8_t frames[5][platform::kVoiceCodecBytes];
    EncodeTone(frames, 5);
    platform::VoiceTalkerId talkers[8];
    for (uint32_t i = 0; i < 8; ++i) {
      // The address-like number goes in the upper 32 bits, one per talker: i = 3 gives 0x0A000005
      // << 32. It is widened to 64 bits first, since shifting a 32-bit value by 32 is undefined.
      talkers[i] = {uint64_t{0x0A000002u + i} << 32, 0};
      engine->RegisterRemoteTalker(talkers[i]);
      engine->SetPlaybackPriority(talkers[i], platform::kVoiceSpeakersOutput, platform::kVoicePriorityPlay);
    }
    uint32_t n = 0;
    for (auto _ : state) {
      // Queuing the input and moving the clock are kept out of the measurement; only ProcessStep
      // is timed.
      state.PauseTiming();
      library.Device().Talk(0, 1);
      // All eight talkers get the same encoded frame in a given iteration, and n % 5 walks through
      // the five: n = 7 submits frame 2.
      for (const platform::VoiceTalkerId& id : talkers) engine->SubmitFrame(id, frames[n % 5], 10);
      ++n;
      // Moves time on by one voice frame per iteration, since the manual clock stands still
      // otherwise.
      clock.AdvanceMs(platform::kVoiceFrameMs);
      state.ResumeTiming();
      engine->ProcessStep();
    }
    // Must come before the block ends: the engine was given a pointer to notify, which is
    // destroyed there, and the library that made the engine goes with it.
    library.ReleaseEngine(engine);
  }
  platform::SetClock(previous);
}
BENCHMARK(BM_VoiceStepWithEightTalkers);

}  // namespace
