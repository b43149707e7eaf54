// Voices and the values that reach the audio engine: pitch codes,
// millibels, axes, routing and occlusion.
#include <gtest/gtest.h>

#include "audio/positional_sound.h"
#include "audio/sound_voice.h"
#include "sound_test_fixture.h"

namespace {

// Checks the numbers that sound voices hand to the platform engine. The first test covers the
// plain conversions; the others drive voices and look for text fragments in the engine's log of
// calls. ClearCalls drops earlier traffic, so a following count covers only later steps. The
// output setting changes while the system is shut down, and the next Init picks it up.
TEST(SoundVoiceValuesTest, PitchCodesAndMillibels) {
  struct Pitch {
    float ratio;
    int32_t code;
  };
  // Above 1 the code is 4096 * (ratio - 1), so 1.5 gives 2048, and it stops at 8192. Below 1, 0.5
  // and 0.25 follow 4096 * (1 - 1 / ratio), while 0.2 is expected at -8192.
  for (const Pitch& c : {Pitch{1.0f, 0}, Pitch{2.0f, 4096}, Pitch{0.5f, -4096}, Pitch{0.2f, -8192},
                         Pitch{0.25f, -12288}, Pitch{3.0f, 8192}, Pitch{5.0f, 8192}, Pitch{1.5f, 2048}})
    EXPECT_EQ(PitchCode(c.ratio), c.code) << c.ratio;
  struct Volume {
    float volume;
    int32_t millibels;
  };
  // This is 2000 * log10(volume), so 0.5 gives -602. Results stay within -10000 and 0, which also
  // covers zero and negative volumes.
  for (const Volume& c : {Volume{1.0f, 0}, Volume{0.5f, -602}, Volume{0.25f, -1204}, Volume{0.1f, -2000},
                          Volume{0.001f, -6000}, Volume{1e-5f, -10000}, Volume{0.0f, -10000}, Volume{-1.0f, -10000},
                          Volume{2.0f, 0}})
    EXPECT_EQ(LinearToMillibels(c.volume), c.millibels) << c.volume;
  // The platform position swaps x and z and drops the height.
  const Vector3 p = ToPlatformPosition(Vector3{10.0f, 5.0f, 20.0f});
  EXPECT_EQ(p.x, 20.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 10.0f);
}

using SoundVoiceTest = SoundSystemTest;

TEST_F(SoundVoiceTest, VolumeRoutingModeAndOcclusion) {
  CConsoleSoundVoice point(2), flat(1), direct(3);
  ASSERT_TRUE(point.Init());
  ASSERT_TRUE(flat.Init());
  ASSERT_TRUE(direct.Init());
  EXPECT_FALSE(point.SetVolume(-600));
  engine_.ClearCalls();
  EXPECT_TRUE(flat.SetVolume(-600));
  EXPECT_EQ(CallsWith(" 0:-600 1:-600"), 1u);  // both front bins in stereo
  EXPECT_FALSE(direct.SetPosition(Vector3{1, 2, 3}, false));  // no platform source
  engine_.ClearCalls();
  EXPECT_TRUE(point.SetMode(2, false));
  EXPECT_EQ(engine_.Calls().size(), 0u);  // the current mode: nothing sent
  EXPECT_TRUE(point.SetMode(1, false));
  EXPECT_EQ(CallsWith("SetSourceMode"), 1u);
  EXPECT_TRUE(point.SetPosition(Vector3{10.0f, 5.0f, 20.0f}, false));
  EXPECT_EQ(CallsWith("(20.00, 0.00, 10.00)"), 1u);
  // Occlusion drives the obstruction parameters; the platform's own occlusion value stays 0.
  EXPECT_TRUE(point.SetOcclusion(0.5f));
  EXPECT_EQ(point.Parameters().obstruction_hf, -500);
  EXPECT_FLOAT_EQ(point.Parameters().obstruction_lf_ratio, 0.1f);
  EXPECT_EQ(point.Parameters().occlusion_hf, 0);
  EXPECT_TRUE(flat.SetEffectSend(0));
  EXPECT_EQ(CallsWith(" 11:-1200"), 1u);
  EXPECT_FALSE(flat.SetVolume(-100));  // routed to an effect send
  EXPECT_TRUE(flat.SetEffectSend(-1));
}

TEST_F(SoundVoiceTest, TheCentreBinInSurroundAndRefusedVoices) {
  system_->Shutdown();
  engine_.ClearCalls();
  engine_.output_setting = 2;
  engine_.refuse_sources = true;
  ASSERT_TRUE(system_->Init());
  EXPECT_EQ(system_->SpeakerConfiguration(), 3);
  // Only the direct voice needs no platform source; the other kinds stop at
  // their first refusal.
  EXPECT_EQ(system_->FreeVoices().size(), 1u);
  EXPECT_EQ(CallsWith("CreateSource"), 2u);
  // The flat voice below needs a platform source, so refusal must end first.
  engine_.refuse_sources = false;
  system_->Shutdown();
  ASSERT_TRUE(system_->Init());
  engine_.ClearCalls();
  CConsoleSoundVoice flat(1);
  ASSERT_TRUE(flat.Init());
  EXPECT_EQ(CallsWith(" 2:0"), 1u);
  engine_.output_setting = 0;
}

}  // namespace
