// The level's music in the program's own path: the sample level "outpost"
// names its piece in its IMU2 record, the level start selects it and streams
// its wave bank, the game frame starts it five game seconds in on the direct
// source, and the teardown stops both tracks.
#include <gtest/gtest.h>

#include <string>

#include "app/level/sample_level_log_test.h"
#include "audio/interactive_music.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/text/crc_string.h"
#include "platform/audio/audio_device.h"

namespace {

class MusicProgramPathTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    previous_ = platform::SetAudioDevice(&platform::ProgramAudioRecorder());
    platform::ProgramAudioRecorder().ClearCalls();
  }
  void TearDown() override {
    SampleLevelLogTest::TearDown();
    CInteractiveMusic::Get().ResetState();
    platform::SetAudioDevice(previous_);
  }
  static size_t Calls(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : platform::ProgramAudioRecorder().Calls()) n += line.find(text) != std::string::npos;
    return n;
  }

  platform::IAudioDevice* previous_ = nullptr;
};

TEST_F(MusicProgramPathTest, TheOutpostsMusicStartsByItselfAndStopsWithTheLevel) {
  StartUp();
  EnterGame("outpost");
  CInteractiveMusic& music = CInteractiveMusic::Get();
  EXPECT_TRUE(Logged("audio: music music::outpost: cues")) << LogText();
  EXPECT_TRUE(Logged("wave bank outpost-DVD streamed from D:\\Audio\\outpost-DVD.xwb")) << LogText();
  EXPECT_EQ(music.action_cue, CrcString(0, "music::outpost_act"));
  EXPECT_TRUE(CSoundSystem::Get()->HasCue(music.action_cue));
  EXPECT_TRUE(CSoundSystem::Get()->HasCue(music.ambient_cue));
  EXPECT_FALSE(music.playing);
  const size_t plays = Calls("PlayCue");
  // Five game seconds in, both tracks start on the direct source.
  for (int i = 0; i < 200 && !music.playing; ++i) Frame(33);
  ASSERT_TRUE(music.playing);
  ASSERT_NE(music.action, nullptr);
  ASSERT_NE(music.ambient, nullptr);
  EXPECT_GE(Calls("PlayCue") - plays, 2u);
  ASSERT_NE(music.action->Cue(), nullptr);
  EXPECT_EQ(music.action->Cue()->source, CSoundSystem::Get()->DefaultDirectSource());
  EXPECT_EQ(music.action->Cue()->cue_hash, CrcString(0, "music::outpost_act"));
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_NE(music.action, nullptr);

  ReturnToShell();
  EXPECT_EQ(music.action, nullptr);
  EXPECT_EQ(music.ambient, nullptr);
  EXPECT_FALSE(music.playing);
  Quit();
}

// The level's music starts again when the level is started a second time:
// its start flag, cues and bounds are the level's own again.
TEST_F(MusicProgramPathTest, ASecondStartOfTheLevelStartsItsMusicAgain) {
  StartUp();
  CInteractiveMusic& music = CInteractiveMusic::Get();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    EXPECT_FALSE(music.playing);
    for (int i = 0; i < 200 && !music.playing; ++i) Frame(33);
    ASSERT_TRUE(music.playing);
    ASSERT_NE(music.action, nullptr);
    EXPECT_EQ(music.action_cue, CrcString(0, "music::outpost_act"));
    ReturnToShell();
    EXPECT_FALSE(music.playing);
    EXPECT_EQ(music.action, nullptr);
  }
  Quit();
}

}  // namespace
