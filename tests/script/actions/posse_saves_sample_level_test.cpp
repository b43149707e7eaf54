// Saved as the player saves the game and started again from that saved
// game on "outpost" while the first squad's posse holds the villager and
// the hostile villager's rock throwers watch the squad: the resumed run
// gives the same values the consoles compare, frame for frame, as the run
// that went on.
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

class PosseSavesSampleLevelTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CCore* Unit(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
};

TEST_F(PosseSavesSampleLevelTest, APosseFollowingItsRecruiterSavedAndResumedGoesOnAsTheUnsavedRun) {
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

}  // namespace
