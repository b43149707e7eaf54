// The villagers' day on "outpost" saved as the player saves the game and
// started again from that saved game: saved while the villager runs from a
// burst, away from his idle group, the resumed run gives the same values
// the consoles compare, frame for frame, as the run that went on.
#include <gtest/gtest.h>

#include <string>

#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "app/saved_game_write.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "script/npc/civilian_script.h"
#include "world/world_services.h"

namespace {

class CivilianSavedGameTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CCivilianScript* Villager() {
    return CivilianScriptOf(CSpawnManager::Get().FindCore(CrcStringConst("villager")));
  }
  static int32_t VillagerState() {
    const CCivilianScript* villager = Villager();
    return villager != nullptr ? villager->State().state : -1;
  }
  // Frames until the villager is in the state; false when he never is.
  bool RunUntil(int32_t state, int frames) {
    for (int frame = 0; frame < frames && VillagerState() != state; ++frame) Frame(33);
    return VillagerState() == state;
  }
  bool EnterTheVillagersDay() {
    StartUp();
    EnterGame("outpost");
    return ExecuteConsoleCommand("Trigger.Set civ_day");
  }
};

TEST_F(CivilianSavedGameTest, AFlightSavedAndResumedGoesOnAsTheUnsavedRun) {
  ASSERT_TRUE(EnterTheVillagersDay()) << LogText();
  ASSERT_TRUE(RunUntil(kCivGroupIdle, 300)) << LogText();
  for (int frame = 0; frame < 60; ++frame) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire garrison_2 enemy_1"));
  ASSERT_TRUE(RunUntil(kCivFlee, 60)) << LogText();
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  SaveAndResumeInStep("outpost", 90, [] { EXPECT_EQ(VillagerState(), kCivFlee); });
  ReturnToShell();
  Quit();
}

}  // namespace
