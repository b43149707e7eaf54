// Saved as the player saves the game and started again from that saved
// game on "outpost", while the first squad's posse holds the villager and
// while the hostile villager's rock is in the air: the resumed run gives
// the same values the consoles compare, frame for frame, as the run that
// went on.
#include <gtest/gtest.h>

#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "app/saved_game_write.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "script/npc/recruitment.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class CivilianBehaviourSavesSampleLevelTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CCore* Unit(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
};

TEST_F(CivilianBehaviourSavesSampleLevelTest, APosseFollowingItsRecruiterSavedAndResumedGoesOnAsTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set civ_day"));
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set civ_rocks"));
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  CCore* villager = Unit("villager");
  CCore* leader = Unit("soldier_a");
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  auto* soldier = static_cast<CAISoldier*>(villager->GetAISoldier());
  ASSERT_TRUE(soldier != nullptr && soldier->Character() != nullptr && leader->ai_actor != nullptr);
  const Vector3 at = leader->ai_actor->GetPosition();
  soldier->Character()->SetPositionAndHeading(Vector3{at.x + 2.0f, at.y, at.z + 1.0f});
  for (int frame = 0; frame < 200 && !CRecruitment::IsUnitRecruited(villager); ++frame) Frame(33);
  ASSERT_TRUE(CRecruitment::IsUnitRecruited(villager)) << LogText();
  for (int frame = 0; frame < 20; ++frame) Frame(33);
  SaveAndResumeInStep("outpost", 90, [this] {
    CCore* loaded = Unit("villager");
    EXPECT_TRUE(CRecruitment::IsUnitRecruited(loaded));
    EXPECT_TRUE(CRecruitment::IsUnitRecruited(Unit("soldier_a")));
    ASSERT_EQ(CRecruitment::All().size(), 1u);
    ASSERT_FALSE(CRecruitment::All().front()->Records().empty());
  });
  ReturnToShell();
  Quit();
}

// The hostile villager brought before the squad throws at it; saved while
// his rock is in the air, the resumed run goes on as the one that did not
// stop, his thrower's chain of callbacks with it.
TEST_F(CivilianBehaviourSavesSampleLevelTest, ARockInFlightFromTheHostileVillagerSavedAndResumedGoesOnAsTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set civ_rocks"));
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  CCore* villager = Unit("villager");
  CCore* target = Unit("soldier_a");
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(target, nullptr);
  auto* soldier = static_cast<CAISoldier*>(villager->GetAISoldier());
  ASSERT_TRUE(soldier != nullptr && soldier->Character() != nullptr && target->ai_actor != nullptr);
  const Vector3 at = target->ai_actor->GetPosition();
  soldier->Character()->SetPositionAndHeading(Vector3{at.x + 6.0f, at.y, at.z});
  for (int frame = 0; frame < 300 && Logged("lets the rock") == 0; ++frame) Frame(33);
  ASSERT_GT(Logged("lets the rock"), 0u) << LogText();
  Frame(33);
  SaveAndResumeInStep("outpost", 60, [] {});
  ReturnToShell();
  Quit();
}

}  // namespace
