// Radio lines: the manager's radio source is a 2-D source on effect send 0;
// a line over it opens the radio, plays half a second later, and closes the
// radio once it has ended; the reset takes the source and the playbacks.
#include "audio/vo_radio_playback.h"

#include <gtest/gtest.h>

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_test_fixture.h"
#include "audio/vo_manager.h"
#include "audio/vo_names.h"

namespace {

class VORadioPlaybackTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    ASSERT_TRUE(LoadBank("radio", {Cue("open_kuekva", 3000), Cue("close_flcpn4u", 300)}));
    ASSERT_TRUE(LoadBank("Speech", {Cue("vo_soldier_line", 400)}));
    CVOManager::Get().Reset();
  }
  void TearDown() override {
    CVOManager::Get().Reset();
    SoundSystemTest::TearDown();
  }
  // One frame: the manager's step, then the sound system's.
  static void Frame(CSoundSystem* system, float dt) {
    CVOManager::Get().Update(dt);
    system->Update(dt);
  }
};

TEST_F(VORadioPlaybackTest, ALineOverTheRadioOpensPlaysAndCloses) {
  CVOManager& manager = CVOManager::Get();
  CSoundSource* radio = manager.GetRadioSource();
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio, manager.GetRadioSource());
  EXPECT_EQ(radio->Kind(), CSoundSource::kKind2D);
  EXPECT_EQ(radio->EffectSend(), 0);
  EXPECT_TRUE(system_->HasCue(kVORadioOpenCue.hash));
  CSoundHandle* line = PrepareSoundCue(system_, Hash("Speech::vo_soldier_line"), radio);
  ASSERT_NE(line, nullptr);
  const size_t opens = CallsWith("PlayCue");
  manager.AddRadioPlayback(radio, line);
  line->Release();
  ASSERT_EQ(manager.RadioPlaybackCount(), 1);
  // The open cue starts at once; the line waits half a second.
  EXPECT_EQ(CallsWith("PlayCue"), opens + 1);
  Frame(system_, 0.25f);
  EXPECT_EQ(CallsWith("PlayCue"), opens + 1);
  Frame(system_, 0.25f);
  EXPECT_EQ(CallsWith("PlayCue"), opens + 2);
  // The line plays for 0.4 s; then the radio closes and the playback goes.
  Frame(system_, 0.2f);
  EXPECT_EQ(manager.RadioPlaybackCount(), 1);
  for (int i = 0; i < 4 && manager.RadioPlaybackCount() > 0; ++i) Frame(system_, 0.2f);
  EXPECT_EQ(manager.RadioPlaybackCount(), 0);
  EXPECT_EQ(CallsWith("PlayCue"), opens + 3);
}

TEST_F(VORadioPlaybackTest, ALineOnAnotherSourcePlaysWithoutTheRadioCues) {
  CVOManager& manager = CVOManager::Get();
  CSoundSource* source = system_->Acquire2DSource(2);
  ASSERT_NE(source, nullptr);
  CSoundHandle* line = PrepareSoundCue(system_, Hash("Speech::vo_soldier_line"), source);
  ASSERT_NE(line, nullptr);
  const size_t plays = CallsWith("PlayCue");
  manager.AddRadioPlayback(source, line);
  line->Release();
  source->Release();
  EXPECT_EQ(CallsWith("PlayCue"), plays);
  Frame(system_, 0.5f);
  EXPECT_EQ(CallsWith("PlayCue"), plays + 1);
  for (int i = 0; i < 5 && manager.RadioPlaybackCount() > 0; ++i) Frame(system_, 0.2f);
  EXPECT_EQ(manager.RadioPlaybackCount(), 0);
  EXPECT_EQ(CallsWith("PlayCue"), plays + 1);
}

TEST_F(VORadioPlaybackTest, TheResetTakesTheRadioSourceAndThePlaybacks) {
  CVOManager& manager = CVOManager::Get();
  CSoundSource* radio = manager.GetRadioSource();
  CSoundHandle* line = PrepareSoundCue(system_, Hash("Speech::vo_soldier_line"), radio);
  ASSERT_NE(line, nullptr);
  manager.AddRadioPlayback(radio, line);
  line->Release();
  manager.Reset();
  EXPECT_EQ(manager.RadioPlaybackCount(), 0);
  EXPECT_NE(manager.GetRadioSource(), nullptr);
}

}  // namespace
