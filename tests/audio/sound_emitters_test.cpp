// The level's sound emitters: records, gains, the distance limits and the
// restarts.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/sound_handle.h"
#include "sound_test_fixture.h"

namespace {

// Lays out a positional record by hand: a 64-byte matrix, the cue hash at 64, three floats from 68
// and single-byte flags at 88, 89 and 92. Bytes not written stay zero, and the offsets must match
// what the record reader expects.
std::vector<uint8_t> Snd3(const char* cue, float x, float z, bool radii, float inner, float outer,
                          bool distance_variable, bool repeat = false, float interval = 0.0f) {
  std::vector<uint8_t> r(kSoundEmitter3DRecordSize, 0);
  // The position sits in elements 12 to 14 of the matrix, with the height fixed at 0, so distances
  // in these tests lie in the ground plane.
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, z, 1};
  std::memcpy(r.data(), m, sizeof m);
  const uint32_t hash = CrcString(0, cue);
  std::memcpy(r.data() + 64, &hash, 4);
  std::memcpy(r.data() + 68, &inner, 4);
  std::memcpy(r.data() + 72, &outer, 4);
  std::memcpy(r.data() + 76, &interval, 4);
  r[88] = radii;
  r[89] = repeat;
  r[92] = distance_variable;
  return r;
}

// The two-dimensional record has no matrix: the hash comes first, the interval is at 12 and the
// repeat flag at 25.
std::vector<uint8_t> Snd2(const char* cue, bool repeat, float interval) {
  std::vector<uint8_t> r(kSoundEmitter2DRecordSize, 0);
  const uint32_t hash = CrcString(0, cue);
  std::memcpy(r.data(), &hash, 4);
  std::memcpy(r.data() + 12, &interval, 4);
  r[25] = repeat;
  return r;
}

class SoundEmittersTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    // Cues are looked up by the hash of bank and name, so "wind" here is reached as
    // "ambient::wind".
    ASSERT_TRUE(LoadBank("ambient", {Cue("wind", 500), Cue("hum", sound_bank::kLoops, 2), Cue("bird", 300, 1)}));
  }
};

TEST(SoundEmitterGainTest, GainsAndTheDistanceVariable) {
  struct Case {
    float d, inner, outer, gain;
  };
  // Between the radii the gain falls linearly: at 20 m with 10 and 30 it is (30 - 20) / (30 - 10)
  // = 0.5. Equal radii make a step instead, with 9.9 m giving full gain and exactly 10 m giving
  // none.
  for (const Case& c : {Case{5, 10, 30, 1.0f}, Case{20, 10, 30, 0.5f}, Case{31, 10, 30, 0.0f}, Case{9.9f, 10, 10, 1.0f},
                        Case{10, 10, 10, 0.0f}, Case{12, 10, 10, 0.0f}})
    EXPECT_FLOAT_EQ(SoundEmitterGain(c.d, c.inner, c.outer), c.gain) << c.d << " m";
}

TEST_F(SoundEmittersTest, RecordsAreCheckedAndTwoDimensionalOnesAreOneACue) {
  const std::vector<uint8_t> bird = Snd2("ambient::bird", true, 2.0f);
  EXPECT_TRUE(CreateSoundEmitterFromRecord(bird.data(), static_cast<uint32_t>(bird.size())));
  EXPECT_FALSE(CreateSoundEmitterFromRecord(bird.data(), static_cast<uint32_t>(bird.size())));
  // Being out of reach also keeps both wind emitters from adding to the PlayCue counts checked
  // below.
  const std::vector<uint8_t> wind = Snd3("ambient::wind", 500, 0, false, 0, 0, false);  // out of reach
  EXPECT_TRUE(CreatePositionalSoundEmitterFromRecord(wind.data(), static_cast<uint32_t>(wind.size())));
  EXPECT_TRUE(CreatePositionalSoundEmitterFromRecord(wind.data(), static_cast<uint32_t>(wind.size())));
  // One bird, its duplicate having been refused, plus two winds, which may share a cue.
  EXPECT_EQ(SoundEmitters().size(), 3u);
  std::string why;
  // The buffer itself is full size; the length passed in is what gets the record refused.
  EXPECT_FALSE(CreatePositionalSoundEmitterFromRecord(wind.data(), 92, &why));
  EXPECT_NE(why.find("SND3 record of 92 bytes"), std::string::npos) << why;
  EXPECT_FALSE(CreateSoundEmitterFromRecord(bird.data(), 27, &why));
  EXPECT_NE(why.find("SND2 record of 27 bytes"), std::string::npos) << why;
  EXPECT_EQ(SoundEmitters().size(), 3u);
  // The bird sings one interval after creation, on the default 2-D source.
  UpdateSoundEmitters(1.0f);
  // Only 1.0 s of the 2.0 s interval has passed; the next two updates bring the total to 2.1 s.
  EXPECT_EQ(CallsWith("PlayCue"), 0u);
  UpdateSoundEmitters(1.0f);
  UpdateSoundEmitters(0.1f);
  EXPECT_GE(CallsWith("PlayCue"), 1u);
  // A cue no bank holds removes its emitter at its first attempt.
  const std::vector<uint8_t> missing = Snd2("ambient::nothing", false, 0.0f);
  // Creation succeeds even though no bank holds the cue, because the lookup waits for the first
  // attempt to play.
  ASSERT_TRUE(CreateSoundEmitterFromRecord(missing.data(), static_cast<uint32_t>(missing.size())));
  UpdateSoundEmitters(0.1f);
  EXPECT_EQ(FindSoundEmitter(CrcString(0, "ambient::nothing")), nullptr);
}

TEST_F(SoundEmittersTest, PositionalEmittersStartWithinReachAndRestartWhenTheirCueEnds) {
  const std::vector<uint8_t> wind = Snd3("ambient::wind", 0, 0, false, 0, 0, false);
  ASSERT_TRUE(CreatePositionalSoundEmitterFromRecord(wind.data(), static_cast<uint32_t>(wind.size())));
  // The list holds base pointers, so the cast is valid only because the newest entry was just made
  // from a positional record.
  auto* emitter = static_cast<CPositionalSoundEmitter*>(SoundEmitters().back());
  system_->SetListener(At(150, 0, 0), Vector3{0, 0, 0});
  UpdateSoundEmitters(0.1f);
  EXPECT_EQ(emitter->Handle(), nullptr);  // beyond 100 m
  system_->SetListener(At(50, 0, 0), Vector3{0, 0, 0});
  UpdateSoundEmitters(0.1f);
  ASSERT_NE(emitter->Handle(), nullptr);
  // Counted after the first start, so the later check for one more call sees the restart alone.
  const size_t plays = CallsWith("PlayCue");
  system_->Update(0.6f);  // the 500 ms cue ends
  // The engine ends the cue in the update above; this step of no length lets the system notice it,
  // which the emitter needs before it can drop its handle.
  system_->Update(0.0f);
  UpdateSoundEmitters(0.1f);  // the handle goes
  UpdateSoundEmitters(0.1f);  // and the cue starts again
  EXPECT_NE(emitter->Handle(), nullptr);
  EXPECT_EQ(CallsWith("PlayCue"), plays + 1);
  // Muted, it stops; unmuted, it starts again at the next update.
  MuteSoundEmitters(CrcString(0, "ambient::wind"), true);
  // No update runs between the mute and this check, so muting itself must drop the handle.
  EXPECT_EQ(emitter->Handle(), nullptr);
  MuteSoundEmitters(CrcString(0, "ambient::wind"), false);
  UpdateSoundEmitters(0.1f);
  EXPECT_NE(emitter->Handle(), nullptr);
}

TEST_F(SoundEmittersTest, TheDistanceVariableFollowsTheListener) {
  // The hum loops, so its handle can't vanish through the cue running out; only the distance can
  // end it here.
  const std::vector<uint8_t> hum = Snd3("ambient::hum", 0, 0, true, 10, 30, true);
  ASSERT_TRUE(CreatePositionalSoundEmitterFromRecord(hum.data(), static_cast<uint32_t>(hum.size())));
  auto* emitter = static_cast<CPositionalSoundEmitter*>(SoundEmitters().back());
  system_->SetListener(At(5, 0, 0), Vector3{0, 0, 0});
  UpdateSoundEmitters(0.1f);
  ASSERT_NE(emitter->Handle(), nullptr);
  EXPECT_EQ(CallsWith("SetCueVariable 1 1 255 0 0.0 0.000"), 1u);
  system_->SetListener(At(20, 0, 0), Vector3{0, 0, 0});
  UpdateSoundEmitters(0.1f);
  // The variable is the complement of the gain: at 20 m, 1 - 0.5 = 0.5. It was 0 inside the inner
  // radius.
  EXPECT_EQ(CallsWith("SetCueVariable 1 1 255 0 0.0 0.500"), 1u);
  system_->SetListener(At(31, 0, 0), Vector3{0, 0, 0});
  UpdateSoundEmitters(0.1f);
  // The final value is still sent in the same update that drops the handle.
  EXPECT_EQ(CallsWith("SetCueVariable 1 1 255 0 0.0 1.000"), 1u);
  EXPECT_EQ(emitter->Handle(), nullptr);  // beyond the outer radius
}

}  // namespace
