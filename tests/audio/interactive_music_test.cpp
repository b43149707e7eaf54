// The level's music over the call recorder: the piece's two tracks, the
// automatic start, the action track looping, the ambient track resting and
// fading with the intensity, the engine variable and the music category.
#include <gtest/gtest.h>

#include <string>

#include "audio/interactive_music.h"
#include "audio/sound_handle.h"
#include "audio/sound_test_fixture.h"

namespace {

class InteractiveMusicTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    if (HasFatalFailure()) return;
    music().ResetState();
    ASSERT_TRUE(LoadBank("music", {Cue("piece_act", sound_bank::kLoops, 2), Cue("piece_amb", 6000, 2),
                                   Cue("other_act", sound_bank::kLoops, 2)}));
  }
  void TearDown() override {
    music().ResetState();
    SoundSystemTest::TearDown();
  }
  static CInteractiveMusic& music() { return CInteractiveMusic::Get(); }
  // The music started by its script (no automatic start in the test).
  void StartPiece() {
    music().start_pending = 0;
    ASSERT_TRUE(music().SetMusic("music::piece"));
    music().Start(0);
    ASSERT_TRUE(music().playing);
  }
  // One update of `dt` at the intensity accumulator / threshold given.
  void Step(float dt, float accumulator, float threshold = 1.0f) {
    music().Update(dt);
    music().FollowIntensity(dt, accumulator, threshold, false);
    system_->Update(dt);
    engine_.DoWork(dt);
  }
};

TEST_F(InteractiveMusicTest, StartBeforeAnyPieceIsRefused) {
  music().start_pending = 0;
  EXPECT_FALSE(music().Start(0));
  EXPECT_FALSE(music().playing);
}

TEST_F(InteractiveMusicTest, APieceNamesItsTwoCuesAndItsStreamedBank) {
  ASSERT_TRUE(music().SetMusic("music::piece"));
  EXPECT_EQ(music().action_cue, Hash("music::piece_act"));
  EXPECT_EQ(music().ambient_cue, Hash("music::piece_amb"));
  EXPECT_EQ(music().last_sent, -100);
  // A piece named while music plays is refused; the first plays on.
  music().Start(0);
  EXPECT_FALSE(music().SetMusic("music::other"));
  EXPECT_EQ(music().action_cue, Hash("music::piece_act"));
}

TEST_F(InteractiveMusicTest, TheFirstLevelsMusicStartsByItselfAfterFiveGameSeconds) {
  ASSERT_TRUE(music().SetMusic("music::piece"));
  for (int i = 0; i < 2; ++i) music().Update(2.5f);
  EXPECT_FALSE(music().playing);
  EXPECT_EQ(music().action, nullptr);
  music().Update(0.1f);
  EXPECT_TRUE(music().playing);
  ASSERT_NE(music().action, nullptr);
  ASSERT_NE(music().ambient, nullptr);
  EXPECT_EQ(music().start_pending, 0);
  ASSERT_NE(music().action->Cue(), nullptr);
  EXPECT_EQ(music().action->Cue()->source, system_->DefaultDirectSource());
}

TEST_F(InteractiveMusicTest, IntensitySentOnChangesOfOnePercentAndCappedByTheScript) {
  StartPiece();
  const struct {
    float share;
    int32_t maximum;
    int32_t sent;
  } cases[] = {{0.5f, 10000, 5000}, {0.5078125f, 10000, 5000}, {0.515625f, 10000, 5156},
               {1.0f, 3000, 3000},  {0.0f, 10000, 0},           {1.0f, 10000, 10000}};
  for (const auto& c : cases) {
    music().maximum = c.maximum;
    Step(0.0f, c.share);
    EXPECT_EQ(system_->Value(0), c.sent) << c.share << " up to " << c.maximum;
    EXPECT_EQ(music().last_sent, c.sent);
  }
  // A threshold of 0 reads as no intensity.
  Step(0.0f, 5.0f, 0.0f);
  EXPECT_EQ(system_->Value(0), 0);
}

TEST_F(InteractiveMusicTest, AnIntensityOfExactlyAQuarterFadesTheAmbientTrackOutInFourSeconds) {
  StartPiece();
  ASSERT_NE(music().ambient, nullptr);
  Step(1.0f, 0.25f);
  EXPECT_FLOAT_EQ(music().fader, 0.75f);
  EXPECT_EQ(CallsWith("Volume_Fader"), 1u);
  for (int i = 0; i < 3; ++i) Step(1.0f, 0.25f);
  EXPECT_FLOAT_EQ(music().fader, 0.0f);
  ASSERT_NE(music().ambient, nullptr);
  Step(1.0f, 0.25f);
  EXPECT_EQ(music().ambient, nullptr);
  // Calm again: the fader is back at full and the track comes back.
  Step(0.1f, 0.0f);
  EXPECT_FLOAT_EQ(music().fader, 1.0f);
  EXPECT_NE(music().ambient, nullptr);
}

TEST_F(InteractiveMusicTest, TheAmbientTrackRestsFiveToTwentySecondsAfterItEnds) {
  StartPiece();
  ASSERT_NE(music().ambient, nullptr);
  // The recorder ends the six-second ambient cue as frame time passes.
  for (int i = 0; i < 65 && music().hold_off <= 0.0f; ++i) Step(0.1f, 0.0f);
  EXPECT_EQ(music().ambient, nullptr);
  EXPECT_GE(music().hold_off, 5.0f - 0.1f);
  EXPECT_LE(music().hold_off, 20.0f);
  while (music().hold_off > 0.0f) {
    EXPECT_EQ(music().ambient, nullptr);
    Step(0.5f, 0.0f);
  }
  Step(0.1f, 0.0f);
  EXPECT_NE(music().ambient, nullptr);
  // The action track loops all along.
  EXPECT_NE(music().action, nullptr);
}

TEST_F(InteractiveMusicTest, MusicVolumeZeroPausesTheCategoryOnceAndResumesItOnce) {
  StartPiece();
  system_->SetCategoryVolume(CInteractiveMusic::kMusicCategory, 0.0f, 0.0f);
  for (int i = 0; i < 3; ++i) Step(0.1f, 0.0f);
  EXPECT_EQ(CallsWith("PauseCategory 1"), 1u);
  EXPECT_TRUE(music().muted);
  system_->SetCategoryVolume(CInteractiveMusic::kMusicCategory, 1.0f, 0.0f);
  for (int i = 0; i < 3; ++i) Step(0.1f, 0.0f);
  EXPECT_EQ(CallsWith("ResumeCategory 1"), 1u);
  EXPECT_FALSE(music().muted);
}

TEST_F(InteractiveMusicTest, LowMemoryHoldsTheAmbientTrackOffAndVeryLowStopsTheActionTrack) {
  StartPiece();
  music().Update(0.0f, CInteractiveMusic::kLowMemory - 1);
  EXPECT_EQ(music().ambient, nullptr);
  EXPECT_FLOAT_EQ(music().hold_off, 10.0f);
  EXPECT_NE(music().action, nullptr);
  music().Update(0.0f, CInteractiveMusic::kVeryLowMemory - 1);
  EXPECT_EQ(music().action, nullptr);
  music().Update(0.0f, uint64_t{64} << 20);
  EXPECT_NE(music().action, nullptr);
}

TEST_F(InteractiveMusicTest, StopReleasesBothTracksAndKeepsThePiece) {
  StartPiece();
  const uint32_t handles = CSoundHandle::LiveHandles();
  music().Stop();
  EXPECT_EQ(music().action, nullptr);
  EXPECT_EQ(music().ambient, nullptr);
  EXPECT_FALSE(music().playing);
  EXPECT_EQ(CSoundHandle::LiveHandles() + 2, handles);
  EXPECT_EQ(music().action_cue, Hash("music::piece_act"));
  // A record whose name does not end inside it selects nothing.
  const uint8_t record[4] = {'a', 'b', 'c', 'd'};
  EXPECT_FALSE(music().SetMusic(record, sizeof record));
  EXPECT_EQ(music().action_cue, Hash("music::piece_act"));
}

}  // namespace
