// Radio lines on the sample level "range": a soldier of the player's side
// outside the team the player controls is heard over the radio once he
// stands more than 25 m from the listener; the controlled team, the enemy
// and a near team mate speak on their own voice source. A take-cover order
// sent to Bravo from the console is answered by its leader over the radio
// (open cue, line, close cue reach the recording engine) while the camera
// looks on from across the range, and directly once it stands by Bravo.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/recording_engine_level_test.h"
#include "audio/vo_manager.h"
#include "characters/character_speech.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class VoiceRadioSampleLevelTest : public RecordingEngineLevelTest {
 protected:
  void TearDown() override {
    ClearLipSyncTracks();
    RecordingEngineLevelTest::TearDown();
  }
  static CAISoldier* Soldier(const char* name) {
    CCore* core = CSpawnManager::Get().FindCore(CrcString(0, name));
    return core != nullptr ? static_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  }
  static void Control(const char* name) {
    CAISoldier* soldier = Soldier(name);
    ASSERT_NE(soldier, nullptr) << name;
    CHUDController::Get().SetControlledUnit(soldier->core, 0, false, false, true);
    ASSERT_EQ(CHUDController::Get().ControlledUnit(), soldier->core);
  }

  // A level started from the command line gives the player the faction it
  // builds from the side's first four soldiers; Bravo's two are put on it,
  // as a level whose own faction lists both fire teams has them.
  static void BravoOnThePlayersFaction() {
    for (const char* name : {"bravo_1", "bravo_2"}) {
      CAISoldier* soldier = Soldier(name);
      ASSERT_NE(soldier, nullptr) << name;
      soldier->core->SetFaction(GetLocalPlayerFactionHash());
      soldier->GetUnit()->faction_hash = GetLocalPlayerFactionHash();
    }
  }
};

TEST_F(VoiceRadioSampleLevelTest, ThePlayersSideOutsideTheControlledTeamUsesTheRadio) {
  StartUp();
  EnterGame("range");
  BravoOnThePlayersFaction();
  struct Case {
    const char* controlled;
    const char* speaker;
    bool radio;
  };
  const Case cases[] = {
      {"soldier_a", "soldier_a", false}, {"soldier_a", "soldier_c", false},  {"soldier_a", "bravo_1", true},
      {"soldier_a", "bravo_2", true},    {"soldier_a", "enemy_yard", false}, {"bravo_1", "bravo_2", false},
      {"bravo_1", "soldier_b", true},    {"bravo_1", "enemy_window", false},
  };
  for (const Case& c : cases) {
    Control(c.controlled);
    CAISoldier* speaker = Soldier(c.speaker);
    ASSERT_NE(speaker, nullptr) << c.speaker;
    EXPECT_EQ(speaker->voice.UsesRadio(), c.radio) << c.controlled << " hears " << c.speaker;
  }
  // Nobody controlled: no team of the player to tell apart.
  CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  EXPECT_FALSE(Soldier("bravo_1")->voice.UsesRadio());
  // A soldier of the player's side is shown his subtitles; the enemy not.
  EXPECT_TRUE(Soldier("bravo_1")->voice.SubtitleQualifies());
  EXPECT_FALSE(Soldier("enemy_yard")->voice.SubtitleQualifies());
  ReturnToShell();
  Quit();
}

TEST_F(VoiceRadioSampleLevelTest, BravosAnswerComesOverTheRadioFromAfarAndDirectlyNearBy) {
  StartUp();
  EnterGame("range");
  BravoOnThePlayersFaction();
  Control("soldier_a");
  CAISoldier* bravo_leader = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"))->GetLeaderSoldier();
  ASSERT_NE(bravo_leader, nullptr);
  // The listener across the range, far from Bravo (south-east of the yard).
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -30 3 20 0 0"));
  for (int i = 0; i < 30; ++i) Frame(33);
  // The line's face data carries a subtitle, shown under the speaker's own
  // name (Bravo's leader is "Kai").
  LipSyncEntry entry;
  entry.line_hash = CrcString(0, "vo_soldier_0f9700bd");
  entry.subtitle = u"Taking cover";
  AddLipSyncTrack(entry);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 5 Bravo -1"));
  for (int i = 0; i < 120; ++i) Frame(33);
  EXPECT_EQ(Logged("take-cover order: queued CAITeamTakeCoverAction"), 1u) << LogText();
  EXPECT_GE(Logged("speaks cue Speech::vo_soldier_0f9700bd"), 1u) << LogText();
  EXPECT_GE(Logged(", over the radio"), 1u) << LogText();
  EXPECT_GE(Logged("audio: radio: opened (radio::open_kuekva)"), 1u) << LogText();
  EXPECT_GE(Logged("audio: radio: closed (radio::close_flcpn4u)"), 1u) << LogText();
  EXPECT_EQ(CVOManager::Get().RadioPlaybackCount(), 0);
  EXPECT_EQ(Logged("subtitle of line A8D2E873 by charnames.subtitles.Kai"), 1u) << LogText();

  // The listener beside Bravo: the same answer on the leader's own voice.
  const Vector3 at = bravo_leader->GetPosition();
  const std::string near_bravo =
      "Camera.Fixed " + std::to_string(at.x) + " 2 " + std::to_string(at.z - 3.0f) + " 0 0";
  ASSERT_TRUE(ExecuteConsoleCommand(near_bravo.c_str()));
  for (int i = 0; i < 30; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Halt Bravo"));
  for (int i = 0; i < 30; ++i) Frame(33);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 5 Bravo -1"));
  for (int i = 0; i < 120; ++i) Frame(33);
  EXPECT_GE(Logged("speaks cue Speech::vo_soldier_0f9700bd"), 1u) << LogText();
  EXPECT_EQ(Logged(", over the radio"), 0u) << LogText();
  EXPECT_EQ(Logged("audio: radio: opened"), 0u) << LogText();
  ReturnToShell();
  Quit();
}

}  // namespace
