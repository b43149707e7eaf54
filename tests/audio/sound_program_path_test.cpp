// The sound core in the program's own path: start-up, the front end and the
// sample level "outpost" through the real package request. The banks load
// with their packages, menu beeps and the front end's music, the level's
// emitters and a burst from the console reach the recording engine, the
// listener follows the camera into each yard's reverb, and two trips to the
// level and back leave every pooled source idle and nothing live.
#include <gtest/gtest.h>

#include <string>

#include "audio/recording_engine_level_test.h"
#include "audio/level_sound_map.h"
#include "audio/positional_sound.h"
#include "audio/sound_emitters.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "platform/audio/audio_device.h"
#include "shell/menu_flow.h"

namespace {

using SoundProgramPathTest = RecordingEngineLevelTest;

TEST_F(SoundProgramPathTest, FrontEndLevelAndBackDriveTheEngine) {
  StartUp();
  CSoundSystem* sound = CSoundSystem::Get();
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(sound->Initialised());
  EXPECT_TRUE(LoggedAll({"audio: sound bank menu of ", "): 9 cues"})) << LogText();
  EXPECT_TRUE(LoggedAll({"audio: sound bank music of ", "): 1 cues (hashes)"})) << LogText();
  EXPECT_TRUE(sound->HasCue(CrcString(0, "music::shell_music")));
  // A menu beep and the music reach the engine on two-dimensional voices.
  size_t plays = Calls("PlayCue");
  ASSERT_NE(CMenuSounds::Get(), nullptr);
  EXPECT_TRUE(CMenuSounds::Get()->PlayMenuCue(1));
  EXPECT_GT(Calls("PlayCue"), plays);
  for (int i = 0; i < 5; ++i) Frame(33);

  EnterGame("outpost");
  EXPECT_TRUE(Logged("audio: sound map level.smp: 3 cells")) << LogText();
  EXPECT_TRUE(LoggedAll({"audio: sound bank weapons of ", "): 16 cues"})) << LogText();
  EXPECT_TRUE(LoggedAll({"audio: sound bank ambient of ", "): 8 cues"})) << LogText();
  // The cached bank streams from its utility-drive copy, or from the disc
  // when none can be made.
  EXPECT_TRUE(Logged("wave bank Ingame-HD streamed from")) << LogText();
  EXPECT_EQ(SoundEmitters().size(), 3u);
  // A burst from the console: the rifle's shot cue plays on a point source.
  plays = Calls("PlayCue");
  const size_t asked = CSoundSource::CuesPlayed().size();
  ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 12 1 12 12 1 6"));
  for (int i = 0; i < 10; ++i) Frame(33);
  bool shot = false;
  const std::vector<CSoundSource::Cue>& cues = CSoundSource::CuesPlayed();
  for (size_t i = asked; i < cues.size(); ++i) shot = shot || cues[i].cue == CrcString(0, "weapons::wpn_m4_sshot");
  EXPECT_TRUE(shot);
  EXPECT_GT(Calls("PlayCue"), plays);
  EXPECT_GT(Calls("SetSourcePosition"), 0u);

  // The camera in the west yard, then in the east yard: the reverb follows.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -10 2 0 0 0"));
  for (int i = 0; i < 60; ++i) Frame(33);
  EXPECT_EQ(sound->Environment(), 14) << LogText();
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed 10 2 0 0 0"));
  for (int i = 0; i < 60; ++i) Frame(33);
  EXPECT_EQ(sound->Environment(), 10);
  EXPECT_TRUE(Logged("audio: environment 10 \"Cave\""));
  EXPECT_GT(Calls("SetListenerReverb"), 0u);
  // The generator hums within its 30 m and its distance variable follows.
  EXPECT_GT(Calls("distance"), 0u);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Sound.Cues"));
  EXPECT_TRUE(Logged("Cue[")) << LogText();

  ReturnToShell();
  EXPECT_TRUE(SoundEmitters().empty());
  EXPECT_EQ(CLevelSoundMap::Get().CellCount(), 0);
  Quit();
}

TEST_F(SoundProgramPathTest, TwoTripsToTheLevelLeaveNothingLive) {
  StartUp();
  for (int trip = 0; trip < 2; ++trip) {
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Fire M4 12 1 12 12 1 6"));
    for (int i = 0; i < 30; ++i) Frame(33);
    ReturnToShell();
    for (int i = 0; i < 3; ++i) Frame(33);
  }
  CSoundSystem* sound = CSoundSystem::Get();
  // The front end's own: its two default sources and the music's handle.
  EXPECT_EQ(sound->IdleSources().size() + sound->ActiveSources().size(), 69u);
  EXPECT_LE(sound->Handles().size(), 1u);
  Quit();
}

}  // namespace
