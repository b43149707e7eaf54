// The civilian actions across a world snapshot and across the front end on
// the sample level "outpost". A snapshot taken while the villager crouches
// in its self-preservation and the bystander's rock is in flight reads
// into a fresh load of the level with the villager still crouched and the
// rock still flying, and the run goes on frame for frame as the unsaved one
// did. Leaving a level for the front end while a rock flies and Alpha
// re-forms along the yard's wall leaves no action and no projectile behind,
// and the next level runs on without touching any of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/team_actions.h"
#include "characters/human.h"
#include "world/projectile.h"

namespace {

constexpr uint32_t kSavedVillager = CrcStringConst("villager");
constexpr uint32_t kSavedBystander = CrcStringConst("bystander");
constexpr int kCivilianFramesAfterSnapshot = 45;

class CivilianActionsSnapshotTest : public SampleDeltaTeamTest {
 protected:
  static CAISoldier* Civilian(uint32_t name) {
    CAIActor* actor = CAIManager::Get().FindActorByName(name);
    actor = actor != nullptr ? actor->AsSoldier() : nullptr;
    return static_cast<CAISoldier*>(actor);
  }
  static int FlyingRocks() {
    int count = 0;
    for (const CProjectile* projectile : CProjectileManager::Get().live)
      if (projectile != nullptr && projectile->kind == kProjectileRock && projectile->anchorNode == nullptr) ++count;
    return count;
  }
  static int CharacterPose(const CAISoldier* soldier) {
    const auto* character = static_cast<const CHuman*>(soldier->GetUnit());
    return character != nullptr ? character->Pose() : -1;
  }
  // The bystander throws at the sample guard; frames until its rock has
  // left the hand (false when it never does).
  bool ThrowARock() {
    CAISoldier* guard = FindSampleGuard();
    if (guard == nullptr) return false;
    const std::string command =
        "AI.Queue bystander CAICivilianThrowAction " + std::to_string(CSerializable::GetId(guard->GetUnit()));
    if (Console(command.c_str()).find("queued CAICivilianThrowAction") == std::string::npos) return false;
    for (int frame = 0; frame < 120 && FlyingRocks() == 0; ++frame) Frame(33);
    return FlyingRocks() > 0;
  }
};

TEST_F(CivilianActionsSnapshotTest, ACrouchedCivilianAndARockInFlightLoadAndRunOnInStep) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CAISoldier* villager = Civilian(kSavedVillager);
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(Civilian(kSavedBystander), nullptr);
  // Nothing armed near: the villager crouches where it stands, again and
  // again, until it calms down 8 to 16 s later.
  ASSERT_NE(Console("AI.Queue villager CAICivilianSelfPreservationAction").find("queued"), std::string::npos);
  ASSERT_TRUE(ThrowARock()) << LogText();
  for (int frame = 0; frame < 30 && CharacterPose(villager) != CAICivilianSelfPreservationAction::kCrouchPose;
       ++frame)
    Frame(33);
  ASSERT_EQ(CharacterPose(villager), CAICivilianSelfPreservationAction::kCrouchPose) << LogText();
  ASSERT_NE(FirstAction<CAICivilianSelfPreservationAction>(villager), nullptr);
  ASSERT_EQ(FlyingRocks(), 1);
  const uint32_t projectiles_sum = CProjectileManager::Get().Checksum();

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> unsaved = RunTraced(kCivilianFramesAfterSnapshot);
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot, "outpost"));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  villager = Civilian(kSavedVillager);
  ASSERT_NE(villager, nullptr);
  EXPECT_EQ(CharacterPose(villager), CAICivilianSelfPreservationAction::kCrouchPose);
  auto* self = FirstAction<CAICivilianSelfPreservationAction>(villager);
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->HasFlag(kActionNoCancel));
  EXPECT_EQ(FlyingRocks(), 1);
  EXPECT_EQ(CProjectileManager::Get().Checksum(), projectiles_sum);
  const std::vector<SyncTrace> resumed = RunTraced(kCivilianFramesAfterSnapshot);
  ExpectSameTraces(resumed, unsaved);
  Quit();
}

TEST_F(CivilianActionsSnapshotTest, TheFrontEndBetweenTwoLevelsKeepsNoRockNorReformNorTheirLists) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    Frame(33);
    ASSERT_TRUE(ThrowARock()) << LogText();
    ASSERT_NE(Console("AI.Queue soldier_b CAITeamReformAction -11 0 -4").find("queued CAITeamReformAction"),
              std::string::npos)
        << LogText();
    Frame(33);
    Frame(33);
    bool reforming = false;
    for (int index = 0; index < CTeamTable::kSlots; ++index) {
      const CAITeam* team = CAIManager::Get().team_table.TeamAt(index);
      if (team != nullptr && FirstAction<CAITeamReformAction>(team) != nullptr) reforming = true;
    }
    ASSERT_TRUE(reforming) << LogText();
    ASSERT_GT(FlyingRocks(), 0);
    ReturnToShell();
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EXPECT_EQ(CProjectileManager::Get().Count(), 0);
  }
  // A third level runs on with nothing left of the two before.
  EnterGame("outpost");
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  EXPECT_EQ(FlyingRocks(), 0);
  Quit();
}

}  // namespace
