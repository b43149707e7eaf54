// The OpenAL engine in the program's own path, rendered headless: start-up,
// the front end's beeps and music, the sample level "outpost" through the
// real package request with its ambience, a burst's shots and its streamed
// music, and back. What
// was heard is measured, and the trip leaves no OpenAL object behind.
#include <gtest/gtest.h>

#include <string>

#include "app/level/sample_level_log_test.h"
#include "audio/interactive_music.h"
#include "audio/sound_system.h"
#include "core/debug/console.h"
#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"
#include "shell/menu_flow.h"

namespace {

class OpenAlProgramPathTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    loopback_test::ForceTestConfiguration();
    std::string error;
    ASSERT_TRUE(engine_.Open(platform::OpenAlAudioDevice::Output::kLoopback, &error)) << error;
    engine_.SetCapture(true);
    previous_ = platform::SetAudioDevice(&engine_);
  }
  void TearDown() override {
    SampleLevelLogTest::TearDown();
    if (CSoundSystem* sound = CSoundSystem::Get()) sound->Shutdown();
    platform::SetAudioDevice(previous_);
    engine_.Close();
  }
  // The loudest 10 ms block among the frames rendered since `from`.
  double Peak(size_t from) const {
    double peak = 0.0;
    const size_t end = engine_.Captured().size() / 2;
    for (size_t at = from; at + 480 <= end; at += 480)
      peak = std::max(peak, std::max(loopback_test::Rms(engine_.Captured(), 0, at, at + 480),
                                     loopback_test::Rms(engine_.Captured(), 1, at, at + 480)));
    return peak;
  }
  size_t Now() const { return engine_.Captured().size() / 2; }

  platform::OpenAlAudioDevice engine_;
  platform::IAudioDevice* previous_ = nullptr;
};

TEST_F(OpenAlProgramPathTest, TheFrontEndAndTheOutpostAreHeard) {
  StartUp();
  CSoundSystem* sound = CSoundSystem::Get();
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(sound->Initialised());
  EXPECT_TRUE(Logged("audio: OpenAL 1.1 ALSOFT")) << LogText();
  EXPECT_TRUE(LoggedAll({"audio: sound bank menu of ", "): 9 cues"})) << LogText();
  for (int i = 0; i < 3; ++i) Frame(33);
  // A menu beep.
  size_t from = Now();
  ASSERT_NE(CMenuSounds::Get(), nullptr);
  EXPECT_TRUE(CMenuSounds::Get()->PlayMenuCue(1));
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_GT(Peak(from), 0.01) << "the beep is heard";
  const int front_end_objects = engine_.LiveObjects();

  EnterGame("outpost");
  EXPECT_TRUE(LoggedAll({"audio: sound bank weapons of ", "): 16 cues"})) << LogText();
  for (int i = 0; i < 10; ++i) Frame(33);
  // A burst from the console: its shots on point sources.
  from = Now();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 12 1 12 12 1 6"));
  for (int i = 0; i < 10; ++i) Frame(33);
  EXPECT_GT(Peak(from), 0.01) << "the shots are heard";
  bool playing = false;
  for (const std::string& line : engine_.VoiceLines()) playing = playing || line.find("playing") != std::string::npos;
  EXPECT_TRUE(playing);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Sound.Voices"));
  EXPECT_TRUE(Logged("kind 2")) << LogText();
  EXPECT_TRUE(Logged("OpenAL objects")) << LogText();
  const int level_objects = engine_.LiveObjects();
  EXPECT_GT(level_objects, front_end_objects);
  // Five game seconds in, the level's music starts: its layers stream from
  // "outpost-DVD" in packets and are heard.
  const uint32_t packets = engine_.PacketsRead();
  for (int i = 0; i < 200 && !CInteractiveMusic::Get().playing; ++i) Frame(33);
  ASSERT_TRUE(CInteractiveMusic::Get().playing);
  from = Now();
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_GT(engine_.PacketsRead(), packets) << LogText();
  EXPECT_GT(Peak(from), 0.005) << "the music is heard";

  // Back in the front end the level's banks and cues are gone; the start
  // screen's attract movie, whose sound voice the first count held, stopped
  // when the front end was left.
  ReturnToShell();
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_LE(engine_.LiveObjects(), front_end_objects) << "the level's banks and cues are gone";
  Quit();
}

}  // namespace
