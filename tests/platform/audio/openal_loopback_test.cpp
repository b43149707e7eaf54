// The OpenAL engine rendered headless and measured: category volume, panning
// with the listener's axes, roll-off, obstruction's high-frequency loss and
// its low-frequency ratio, pitch, reverb tails, the radio send's wet path,
// release tails, and banks refused field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "audio/sound_voice.h"
#include "core/time/game_random.h"
#include "platform/audio/openal/openal_device.h"
#include "platform/audio/loopback_test_support.h"

namespace {

using loopback_test::BuildBank;
using loopback_test::Rms;
using platform::OpenAlAudioDevice;

constexpr uint32_t kOpenalLoopbackTwoD = 1 | 0x20000000u;
constexpr uint32_t kOpenalLoopbackPoint = 2 | 0x20000000u;
// A game frame of 1/30 s at 48000 Hz is 48000 / 30 = 1600 sample frames, and the capture holds two
// floats for each, left then right.
constexpr size_t kPerFrame = 1600;

// Every test starts with the listener at the origin facing +z, reverb off and one bank of six
// cues. Tests pick cues by their place in that bank: 0 loop440, 1 low, 2 high, 3 k1, 4 burst, 5
// fade. A cue added anywhere but at the end shifts the numbers the tests pass to Play.
class OpenAlLoopbackTest : public loopback_test::LoopbackEngineTest {
 protected:
  void SetUp() override {
    LoopbackEngineTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // code below would go on with an engine that did not open.
    if (HasFatalFailure()) return;
    device_.SetListenerPosition(Vector3{0.0f, 0.0f, 0.0f});
    device_.SetListenerOrientation(Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 1.0f, 0.0f});
    // With the reverb off, the levels measured hold no tail from an earlier setting; the tests
    // about reverb choose their own.
    Reverb("Preset NoReverb");
    // The looping tones last one second at whole-number frequencies, so each loop holds whole
    // cycles and joins without a jump. The image stays in a member because tests build the bank
    // again from it or damage a copy.
    bank_image_ = BuildBank(
        "test", {{"loop440", 2, 1, sound_bank::kLoops, {"tone", "440", "ms", "1000", "attack", "0", "decay", "0"}},
                 {"low", 2, 0, sound_bank::kLoops, {"tone", "200", "ms", "1000", "attack", "0", "decay", "0"}},
                 {"high", 2, 0, sound_bank::kLoops, {"tone", "8000", "ms", "1000", "attack", "0", "decay", "0"}},
                 {"k1", 2, 0, sound_bank::kLoops, {"tone", "1000", "ms", "1000", "attack", "0", "decay", "0"}},
                 {"burst", 2, 0, 100, {"noise", "ms", "100", "attack", "0", "decay", "5"}},
                 {"fade", 2, 1, sound_bank::kLoops,
                  {"tone", "440", "ms", "1000", "attack", "0", "decay", "0", "release", "200"}}});
    bank_ = device_.CreateSoundBank(bank_image_.data(), static_cast<uint32_t>(bank_image_.size()));
    ASSERT_NE(bank_, 0u);
  }

  // A name that matches no environment leaves the listener's reverb as it was and reports nothing,
  // so a misspelt name shows only in what is measured.
  void Reverb(const char* name) {
    for (int i = 0; i < CSoundSystem::kEnvironmentCount; ++i)
      if (std::string(ReverbEnvironmentAt(i).name) == name) device_.SetListenerReverb(ReverbEnvironmentAt(i).parameters);
  }
  // Plays cue `index` on a new source of `flags`; the cue's id.
  uint32_t Play(int index, uint32_t flags, uint32_t* source) {
    *source = device_.CreateSource(flags);
    // EXPECT only records a failure here and the steps go on, since a function that returns a
    // value cannot use ASSERT.
    EXPECT_NE(*source, 0u);
    const uint32_t cue = device_.PrepareCue(bank_, index);
    EXPECT_NE(cue, 0u);
    EXPECT_TRUE(device_.PlayCue(bank_, cue, *source));
    return cue;
  }
  size_t Run(int frames) { return RunFrames(frames); }
  // Mean level of both channels over the last `frames` game frames of `n`.
  double Level(int n, int channel) {
    // Renders `n` new game frames and measures the one channel asked for, leaving out the first
    // two frames while a change settles. Level(8, 0) covers sample frames 3200 to 12800 of the
    // run. `n` must be above 2, or the range is empty and the result is 0.
    const size_t first = Run(n);
    return Rms(device_.Captured(), channel, first + kPerFrame * 2, first + kPerFrame * static_cast<size_t>(n));
  }

  std::vector<uint8_t> bank_image_;
  uint32_t bank_ = 0;
};

TEST_F(OpenAlLoopbackTest, RendersSixteenHundredFramesAGameFrame) {
  Run(30);
  EXPECT_EQ(device_.FramesRendered(), 48000u);
  EXPECT_EQ(device_.Captured().size(), 2u * 48000u);
}

TEST_F(OpenAlLoopbackTest, CategoryVolumeOfHalfHalvesTheAmplitude) {
  uint32_t source = 0;
  Play(0, kOpenalLoopbackTwoD, &source);
  const double full = Level(8, 0);
  // Guards the ratios below: a silent cue would make them meaningless.
  ASSERT_GT(full, 0.1);
  // Volumes are in hundredths of a decibel, so the gain is 10^(-602 / 2000), about 0.5. Category 2
  // is the one the bank gives this cue.
  ASSERT_TRUE(device_.SetCategoryVolume(2, -602));
  EXPECT_NEAR(Level(8, 0) / full, 0.5, 0.01);
  // "All" (255 or 5) scales every category on top.
  ASSERT_TRUE(device_.SetCategoryVolume(255, -602));
  EXPECT_NEAR(Level(8, 0) / full, 0.25, 0.01);
}

TEST_F(OpenAlLoopbackTest, APointSourceOnTheRightIsLouderOnTheRight) {
  uint32_t source = 0;
  Play(3, kOpenalLoopbackPoint, &source);
  // Platform axes: x right, z forward.
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{3.0f, 0.0f, 0.0f}, false));
  // Each call renders its own six frames, so left and right come from successive stretches of
  // sound. That works because the tone is steady.
  double left = Level(6, 0), right = Level(6, 1);
  EXPECT_GT(right, 2.0 * left) << left << " " << right;
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{-3.0f, 0.0f, 0.0f}, false));
  left = Level(6, 0);
  right = Level(6, 1);
  EXPECT_GT(left, 2.0 * right) << left << " " << right;
  // Ahead: balanced. With the listener turned to face +x, the same source
  // is on its left.
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 3.0f}, false));
  left = Level(6, 0);
  right = Level(6, 1);
  EXPECT_NEAR(left / right, 1.0, 0.05);
  // Facing +z with +y up, the right hand is at +x. Turned to face +x, the right hand is at -z,
  // which puts the source at +z on the left.
  device_.SetListenerOrientation(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});
  left = Level(6, 0);
  right = Level(6, 1);
  EXPECT_GT(left, 2.0 * right) << "facing +x, a source at +z is on the left";
}

TEST_F(OpenAlLoopbackTest, LevelFallsInverselyWithDistance) {
  uint32_t source = 0;
  Play(3, kOpenalLoopbackPoint, &source);
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 2.0f}, false));
  const double near = Level(6, 0);
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 8.0f}, false));
  const double far = Level(6, 0);
  // Four times the distance gives a quarter of the level: 8 / 2 = 4. Both positions are straight
  // ahead, so panning plays no part and the left channel is enough.
  EXPECT_NEAR(near / far, 4.0, 0.2);
}

TEST_F(OpenAlLoopbackTest, ObstructionTakesTheHighsAndItsRatioTheLows) {
  for (int index : {1, 2}) {
    uint32_t source = 0;
    const uint32_t cue = Play(index, kOpenalLoopbackPoint, &source);
    ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 1.0f}, false));
    const double open = Level(6, 0);
    platform::SourceParameters p;
    p.obstruction_hf = -4000;
    // A ratio of 0 leaves the lows whole, 10^(0 * -4000 / 2000) = 1, while the highs aim at
    // 10^(-4000 / 2000) = 0.01. The bounds below are loose because the filter works gradually
    // across frequencies.
    p.obstruction_lf_ratio = 0.0f;
    ASSERT_TRUE(device_.SetSourceParameters(source, p, false));
    const double obstructed = Level(6, 0);
    if (index == 1) {
      EXPECT_GT(obstructed / open, 0.85) << "200 Hz passes";
    } else {
      EXPECT_LT(obstructed / open, 0.3) << "8 kHz is cut";
    }
    // Half the level on the lows: gain 10^(q L / 2000) = 0.5.
    p.obstruction_hf = -1204;
    // Here q L is 0.5 * -1204 = -602, hence the gain of 0.5 on the 200 Hz tone.
    p.obstruction_lf_ratio = 0.5f;
    ASSERT_TRUE(device_.SetSourceParameters(source, p, false));
    const double lows = Level(6, 0);
    if (index == 1) {
      EXPECT_NEAR(lows / open, 0.5, 0.05);
    }
    // Both tones use the same engine, so the first must be gone before the second is measured.
    device_.StopCue(bank_, cue, true);
    device_.ReleaseSource(source);
  }
}

TEST_F(OpenAlLoopbackTest, PitchOfHalfPlaysAnOctaveLower) {
  uint32_t source = 0;
  Play(3, kOpenalLoopbackPoint, &source);
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 1.0f}, false));
  size_t first = Run(10);
  // The window is 12800 sample frames, so one crossing more or less moves the result by 48000 /
  // 12800 = 3.75 Hz. The tolerance of 15 Hz allows four crossings.
  EXPECT_NEAR(loopback_test::Frequency(device_.Captured(), first + 3200, first + 16000), 1000.0, 15.0);
  ASSERT_TRUE(device_.SetSourcePitch(source, PitchCode(0.5f)));
  first = Run(10);
  EXPECT_NEAR(loopback_test::Frequency(device_.Captured(), first + 3200, first + 16000), 500.0, 10.0);
}

TEST_F(OpenAlLoopbackTest, PitchVariationDrawsTheSoundGeneratorAndRepeats) {
  const std::vector<uint8_t> image =
      BuildBank("vary", {{"vary", 2, 1, sound_bank::kLoops,
                          {"tone", "1000", "ms", "1000", "attack", "0", "decay", "0", "pitch-variation", "1200"}}});
  const uint32_t bank = device_.CreateSoundBank(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_NE(bank, 0u);
  const uint32_t source = device_.CreateSource(kOpenalLoopbackTwoD);
  CRandom& generator = CGameRandom::Get().Generator(CGameRandom::kSound);
  auto heard = [&](uint32_t state) {
    // The state is set before the cue is prepared, so that whatever it draws on the way to playing
    // starts from a known point.
    generator.SetState(state);
    const uint32_t cue = device_.PrepareCue(bank, 0);
    EXPECT_TRUE(device_.PlayCue(bank, cue, source));
    const size_t first = Run(6);
    // An immediate stop keeps this tone out of the next one, which plays on the same source.
    device_.StopCue(bank, cue, true);
    return loopback_test::Frequency(device_.Captured(), first + 3200, first + 9600);
  };
  const double a = heard(11), b = heard(12345), again = heard(11);
  EXPECT_GT(std::abs(a - b), 20.0) << a << " " << b;
  // Over 6400 sample frames one crossing is worth 7.5 Hz, so a tolerance of 1 Hz demands the same
  // count both times. The run with another state in between shows that the repeat comes from the
  // state.
  EXPECT_NEAR(a, again, 1.0);
  for (double f : {a, b}) {
    // The variation reaches an octave either way from 1000 Hz, 500 to 2000 Hz, with 10 Hz to spare
    // for the counting.
    EXPECT_GT(f, 490.0);
    EXPECT_LT(f, 2010.0);
  }
}

TEST_F(OpenAlLoopbackTest, TheCaveRingsLongerThanTheDefault) {
  double tails[2] = {};
  const char* rooms[2] = {"Default2", "Cave"};
  for (int i = 0; i < 2; ++i) {
    // Restarting the engine keeps one room's tail out of the next. The bank and the listener's
    // orientation are then set up again before the burst plays.
    device_.Shutdown();
    ASSERT_TRUE(device_.Initialise());
    bank_ = device_.CreateSoundBank(bank_image_.data(), static_cast<uint32_t>(bank_image_.size()));
    device_.SetListenerOrientation(Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 1.0f, 0.0f});
    Reverb(rooms[i]);
    uint32_t source = 0;
    Play(4, kOpenalLoopbackPoint, &source);
    ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 2.0f}, false));
    const size_t first = Run(30);
    // From 300 ms to 900 ms after the 100 ms burst began.
    tails[i] = Rms(device_.Captured(), 0, first + 14400, first + 43200);
  }
  EXPECT_LT(tails[0], 1e-4) << "no reverb after Default2's burst";
  // With the first tail under 1e-4, this bound is at most 20 * 1e-4 + 1e-3 = 0.003.
  EXPECT_GT(tails[1], 20.0 * tails[0] + 1e-3) << "the cave's tail";
}

TEST_F(OpenAlLoopbackTest, TheRadioSendHasNoDryPath) {
  uint32_t source = 0;
  Play(3, kOpenalLoopbackPoint, &source);
  ASSERT_TRUE(device_.SetSourcePosition(source, Vector3{0.0f, 0.0f, 1.0f}, false));
  const double dry = Level(6, 0);
  const int bin = 11;
  const int32_t volume = -1200;
  // The list given replaces the source's earlier routing, so with only this bin named the front
  // channels get nothing directly.
  ASSERT_TRUE(device_.SetSourceMixBins(source, &bin, &volume, 1));
  EXPECT_GT(Level(6, 0), 0.05 * dry) << "the radio is heard";
  // With the send turned down, nothing is left: there is no dry path.
  const int32_t off = -10000;
  ASSERT_TRUE(device_.SetSourceMixBins(source, &bin, &off, 1));
  EXPECT_LT(Level(6, 0), 1e-4) << "the dry signal is gone";
  const int fronts[2] = {0, 1};
  const int32_t zero[2] = {0, 0};
  // Naming the two front bins at full volume brings the first level back, which shows that the
  // silence came from the routing and not from a cue that had ended.
  ASSERT_TRUE(device_.SetSourceMixBins(source, fronts, zero, 2));
  EXPECT_NEAR(Level(6, 0) / dry, 1.0, 0.02);
}

TEST_F(OpenAlLoopbackTest, AStopPlaysTheReleaseTailAndAnImmediateStopCuts) {
  uint32_t source = 0;
  const uint32_t cue = Play(5, kOpenalLoopbackTwoD, &source);
  // Asked for before the stop, so the notification can mark the end of the tail.
  device_.NotifyWhenStopped(bank_, cue);
  const double full = Level(6, 0);
  device_.StopCue(bank_, cue, false);
  // 100 ms into the 200 ms release, still sounding, and fading.
  size_t first = Run(3);
  const double early = Rms(device_.Captured(), 0, first, first + 1600);
  const double late = Rms(device_.Captured(), 0, first + 3200, first + 4800);
  EXPECT_GT(early, 0.3 * full);
  EXPECT_LT(late, early);
  uint32_t stopped = 0;
  EXPECT_FALSE(device_.NextStopNotification(&stopped));
  // Three frames and these five make 8 / 30 s, about 267 ms, which is past the 200 ms release.
  Run(5);
  ASSERT_TRUE(device_.NextStopNotification(&stopped));
  EXPECT_EQ(stopped, cue);
  first = Run(2);
  EXPECT_LT(Rms(device_.Captured(), 0, first, first + 3200), 1e-4);

  const uint32_t again = device_.PrepareCue(bank_, 5);
  ASSERT_TRUE(device_.PlayCue(bank_, again, source));
  Run(3);
  device_.StopCue(bank_, again, true);
  first = Run(2);
  // The first 800 sample frames, about 17 ms, are left out, so the cut need not fall exactly on
  // the first sample.
  EXPECT_LT(Rms(device_.Captured(), 0, first + 800, first + 3200), 1e-4);
}

TEST_F(OpenAlLoopbackTest, BadBanksAreRefusedAndABadWaveSilencesOnlyItsCue) {
  std::vector<uint8_t> bad = bank_image_;
  bad[engine_bank::kBlockOffsetField + 3] = 0x7F;
  EXPECT_EQ(device_.CreateSoundBank(bad.data(), static_cast<uint32_t>(bad.size())), 0u);
  // Only the first 40 bytes are offered, so the image is cut short.
  EXPECT_EQ(device_.CreateSoundBank(bank_image_.data(), 40), 0u);

  // An ADPCM wave with a broken block header: its cue plays nothing and ends,
  // the other cue of the bank plays.
  std::vector<uint8_t> image = BuildBank(
      "adpcm", {{"broken", 2, 1, 200, {"tone", "300", "ms", "200", "adpcm"}},
                {"fine", 2, 1, 200, {"tone", "300", "ms", "200", "adpcm"}}});
  EngineBankBlock block;
  std::string error;
  ASSERT_TRUE(ReadEngineBankBlock(image.data(), static_cast<uint32_t>(image.size()), &block, &error));
  // The wave's offset counts from the start of the wave bank, so the bank's own place in the image
  // is added to reach the byte to change.
  const size_t wave0 = static_cast<size_t>(block.wave_bank - image.data()) + block.waves.entries[0].offset;
  image[wave0 + 2] = 99;  // step index past 88
  const uint32_t bank = device_.CreateSoundBank(image.data(), static_cast<uint32_t>(image.size()));
  // The bank is still accepted: a wave that cannot be decoded affects its own cue, and PlayCue on
  // that cue still answers true.
  ASSERT_NE(bank, 0u);
  const uint32_t source = device_.CreateSource(kOpenalLoopbackTwoD);
  const uint32_t broken = device_.PrepareCue(bank, 0);
  EXPECT_TRUE(device_.PlayCue(bank, broken, source));
  device_.NotifyWhenStopped(bank, broken);  // asked after it has already ended
  Run(1);
  uint32_t stopped = 0;
  ASSERT_TRUE(device_.NextStopNotification(&stopped));
  EXPECT_EQ(stopped, broken);
  const uint32_t fine = device_.PrepareCue(bank, 1);
  ASSERT_TRUE(device_.PlayCue(bank, fine, source));
  // Four frames end at 133 ms, inside the 200 ms cue, so the measure holds no silence after its
  // end.
  EXPECT_GT(Level(4, 0), 0.1);
}

TEST_F(OpenAlLoopbackTest, ShutdownLeavesNoOpenAlObject) {
  uint32_t source = 0;
  Play(0, kOpenalLoopbackTwoD, &source);
  Play(3, kOpenalLoopbackPoint, &source);
  Run(2);
  EXPECT_GT(device_.LiveObjects(), 4);
  EXPECT_FALSE(device_.VoiceLines().empty());
  // Both cues are still playing and neither source was released, so Shutdown itself has to free
  // them.
  device_.Shutdown();
  EXPECT_EQ(device_.LiveObjects(), 0);
  EXPECT_EQ(device_.PlayingCues(), 0);
}

}  // namespace
