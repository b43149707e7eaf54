/*
 * Computes a repeating sine sequence in which each sample depends only on its index, so a caller
 * may fill from any position.
 */
#include "platform/voice/tone_fixture.h"

#include <cmath>

#include "platform/voice/voice_library.h"

namespace platform {

namespace {
constexpr uint32_t kNoteSamples = kVoiceSampleRate / 5;
constexpr double kNotes[3] = {440.0, 660.0, 550.0};
constexpr double kAmplitude = 9000.0;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

int16_t ToneFixtureSample(uint64_t n) {
  // At 1600 samples a note, n = 1700 gives note 1 (660 Hz) and within = 100.
  const uint64_t note = (n / kNoteSamples) % 3;
  const uint64_t within = n % kNoteSamples;
  const double phase = kTwoPi * kNotes[note] * static_cast<double>(within) / static_cast<double>(kVoiceSampleRate);
  return static_cast<int16_t>(std::lround(kAmplitude * std::sin(phase)));
}

void FillToneFixture(uint64_t first, int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) samples[i] = ToneFixtureSample(first + i);
}

}  // namespace platform
