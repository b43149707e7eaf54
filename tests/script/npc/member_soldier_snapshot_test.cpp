// A whole-world snapshot of "outpost" taken while a member soldier of the
// garrison has reactions pending (an enemy close, a flanker) and his grenade
// throw queued reads into a fresh load of the level and runs on, frame for
// frame, with the same script and AI checksums as the run that was not
// saved. A level left twice with reactions pending and a throw queued leaves
// none of them behind: no pending callback, action or projectile.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "script/npc/member_soldier.h"
#include "script/pending_callbacks.h"
#include "script/script_manager.h"
#include "script/trigger_snapshot_test.h"
#include "world/ammo_pool.h"
#include "world/world_services.h"

namespace {

class MemberSoldierSnapshotTest : public TriggerSnapshotTest {
 protected:
  MemberSoldierSnapshotTest() : TriggerSnapshotTest(LogLevel::Debug) {}
  static CMemberSoldier* MemberOf(const char* name) {
    const CCore* core = Core(name);
    return core != nullptr ? dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()) : nullptr;
  }
  // One frag grenade more in the member's squad pool; false without a pool.
  static bool GiveGrenade(const CMemberSoldier* member) {
    const auto* soldier = dynamic_cast<const CAISoldier*>(member->GetActor());
    const CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
    CAmmoPool* pool = character != nullptr ? character->GetSquadLink() : nullptr;
    if (pool == nullptr) return false;
    pool->Add(CAmmoPool::kFragGrenades, 1);
    return true;
  }
};

TEST_F(MemberSoldierSnapshotTest, ASnapshotWithReactionsPendingAndAThrowQueuedRunsOnLikeTheUnsavedRun) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 150; ++i) Frame(33);
  CMemberSoldier* member = MemberOf("garrison_1");
  ASSERT_NE(member, nullptr);
  // He acts on his reactions alone from here: his next decision would call
  // the throw off.
  CScriptManager::Get().CancelEntriesFor(member);
  const int before = PendingCallbacksOf(member);
  member->ArmEnemyClose();
  member->ArmFlanked();
  EXPECT_EQ(PendingCallbacksOf(member), before + 2);
  ASSERT_TRUE(GiveGrenade(member));
  ASSERT_TRUE(member->ThrowGrenadeAt(Vector3{-2.0f, 0.0f, 2.0f}));
  ASSERT_GT(Logged("throws a grenade at (-2.00, 0.00, 2.00)"), 0u) << LogText();
  for (int i = 0; i < 30; ++i) Frame(33);
  const uint32_t script_sum = CScriptManager::Get().ComputeSyncChecksum();
  const uint32_t ai_sum = CAIManager::Get().ComputeChecksum();
  const std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const auto unsaved = RunSync(150);
  const std::set<std::pair<uint32_t, uint32_t>> distinct(unsaved.begin(), unsaved.end());
  EXPECT_GT(distinct.size(), 10u);

  ASSERT_TRUE(LoadIntoFreshOutpost(bytes)) << LogText();
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), script_sum);
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), ai_sum);
  const auto resumed = RunSync(150);
  ExpectSameSyncRun(resumed, unsaved);
  Quit();
}

TEST_F(MemberSoldierSnapshotTest, ALevelLeftWithReactionsPendingAndAThrowQueuedLeavesNothingBehind) {
  StartUp();
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    EnterGame("outpost");
    for (int i = 0; i < 150; ++i) Frame(33);
    CMemberSoldier* member = MemberOf("garrison_1");
    ASSERT_NE(member, nullptr);
    CScriptManager::Get().CancelEntriesFor(member);
    member->ArmEnemyClose();
    member->ArmFlanked();
    ASSERT_TRUE(GiveGrenade(member));
  ASSERT_TRUE(member->ThrowGrenadeAt(Vector3{-2.0f, 0.0f, 2.0f}));
    for (int i = 0; i < 30; ++i) Frame(33);
    EXPECT_GE(PendingCallbacksOf(member), 2);
    EXPECT_GT(CAIActionManager::Get().UsedSlotCount(), 0);
    ReturnToShell();
    EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EXPECT_EQ(CProjectileManager::Get().Count(), 0);
    EXPECT_TRUE(CSpawnManager::Get().live_actors.empty());
  }
  Quit();
}

}  // namespace
