// The unsafe-grenade and training-exit triggers on the sample level
// "outpost": a grenade or fire-target aim near a fire-team leader (on the
// ground plane, the height ignored), and the command cursor confirmed over
// the level's exit area; both stay false in a multiplayer game.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "hud/hud_settings.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "rules/faction_team_names.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_member_ranks.h"
#include "script/level_triggers.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/training_exit_trigger.h"
#include "script/unsafe_grenade_trigger.h"
#include "world/core.h"

namespace {

class PlayerInterfaceSampleLevelTest : public SampleLevelLogTest {
 protected:
  void EnterOutpost() {
    StartUp();
    EnterGame("outpost");
    for (int i = 0; i < 6; ++i) Frame(33);
  }
  void TearDown() override {
    CNetSession::Get().mode = CNetSession::kModeIdle;
    CGrenadeCursor::Get().active = 0;
    CTargetCursor::Get().active = 0;
    CScriptManager::Get().SetAllUILocks(false);
    SampleLevelLogTest::TearDown();
  }
};

TEST_F(PlayerInterfaceSampleLevelTest, AnAimNearAFireTeamLeaderOnTheGroundPlaneIsUnsafe) {
  EnterOutpost();
  CAITeam* alpha = CAIManager::Get().FindTeamByName(FactionGetTeamName1());
  ASSERT_NE(alpha, nullptr);
  CAISoldier* leader = alpha->FindMemberBySlot(kFireTeamLeaderSlot, true);
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(leader->core, nullptr);
  const Vector3 at = leader->GetPosition();
  CGrenadeCursor& grenade = CGrenadeCursor::Get();
  CTargetCursor& target = CTargetCursor::Get();
  CTrigger trigger = CUnsafeGrenadeTrigger::Create();
  auto aim_grenade = [&](float dx, float dy) {
    grenade.target[0] = at.x + dx;
    grenade.target[1] = at.y + dy;
    grenade.target[2] = at.z;
  };
  // The fire-target cursor's aim point is its cone's origin plus the
  // target distance along its direction.
  auto aim_target = [&](float dx) {
    target.fire_cone.direction = Vector3{0.0f, 0.0f, 1.0f};
    target.fire_cone.origin = Vector3{at.x + dx, at.y, at.z - HUDSettings.TargetDist};
  };

  // The player's soldiers carry their member scripts of the player's kind:
  // each fire team's leader is known, an aim at Alpha's is unsafe. The
  // scripts are kept to be put back.
  struct Held {
    CCore* core;
    CEntityScript* script;
  };
  std::vector<Held> held;
  for (const uint32_t name : {FactionGetTeamName1(), FactionGetTeamName2(), FactionGetTeamName3()}) {
    CAITeam* team = name != 0 ? CAIManager::Get().FindTeamByName(name) : nullptr;
    CAISoldier* soldier = team != nullptr ? team->FindMemberBySlot(kFireTeamLeaderSlot, true) : nullptr;
    if (soldier == nullptr || soldier->core == nullptr) continue;
    ASSERT_NE(soldier->core->GetScriptAnyKind(), nullptr) << soldier->core->GetName();
    EXPECT_EQ(soldier->core->GetScriptAnyKind()->GetClassIndex(), CMemberPlayer::ClassIndex());
    held.push_back({soldier->core, soldier->core->GetScriptAnyKind()});
  }
  ASSERT_FALSE(held.empty());
  ASSERT_EQ(held.front().core, leader->core);
  grenade.active = 1;
  aim_grenade(0.0f, 0.0f);
  EXPECT_TRUE(trigger.Get()->Evaluate(0.1f));
  // Without their scripts: no leader, never unsafe.
  for (const Held& h : held) h.core->SetScript(nullptr);
  EXPECT_FALSE(trigger.Get()->Evaluate(0.1f));

  CEntityScript* script = static_cast<CEntityScript*>(
      CreateScriptByType(CrcStringConst("SoldierScript"), CrcString(0, "alpha_leader"), leader, 1));
  ASSERT_NE(script, nullptr);
  leader->core->SetScript(script);
  ASSERT_EQ(TeamMemberScriptId(FactionGetTeamName1(), kFireTeamLeaderSlot), script->ScriptId());

  struct Case {
    const char* what;
    uint8_t grenade_open, target_open;
    float grenade_dx, grenade_dy, target_dx;
    bool unsafe;
  };
  const Case cases[] = {
      {"grenade 6.0 sideways, 100 below", 1, 0, 6.0f, -100.0f, 99.0f, true},
      {"grenade 6.4 sideways", 1, 0, 6.4f, 0.0f, 99.0f, false},
      {"fire-target aim 6.0 sideways", 0, 1, 99.0f, 0.0f, 6.0f, true},
      {"fire-target aim 6.4 sideways", 0, 1, 99.0f, 0.0f, 6.4f, false},
      // Both open: the grenade's target is the one tested.
      {"both open, grenade far", 1, 1, 20.0f, 0.0f, 0.0f, false},
      {"both open, grenade near", 1, 1, 1.0f, 0.0f, 30.0f, true},
      {"neither open", 0, 0, 0.0f, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    grenade.active = c.grenade_open;
    target.active = c.target_open;
    aim_grenade(c.grenade_dx, c.grenade_dy);
    aim_target(c.target_dx);
    EXPECT_EQ(trigger.Get()->Evaluate(0.1f), c.unsafe) << c.what;
  }
  grenade.active = 1;
  aim_grenade(0.0f, 0.0f);
  CNetSession::Get().mode = CNetSession::kModeInSession;
  EXPECT_FALSE(trigger.Get()->Evaluate(0.1f)) << "multiplayer";
  CNetSession::Get().mode = CNetSession::kModeIdle;

  // The script gone (its id still handed out): no leader, not the origin.
  leader->core->SetScript(nullptr);
  script->ReleaseByOwner();
  EXPECT_FALSE(IsLeaderNearAim(Vector3{0.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(IsLeaderNearAim(at));
  // The member scripts back: the level ends with them.
  for (const Held& h : held) h.core->SetScript(h.script);
}

TEST_F(PlayerInterfaceSampleLevelTest, TheTrainingExitWantsTheCursorOverAnOpenExitAndTheConfirmAsked) {
  EnterOutpost();
  CCommandCursor& cursor = CCommandCursor::Get();
  // The outpost's exit field is on the cursor from the start.
  ASSERT_FALSE(cursor.exit_areas.empty());
  ASSERT_TRUE(cursor.HasExitAreas());
  CScriptManager& manager = CScriptManager::Get();
  const auto* exit = dynamic_cast<const CLevelBoxRecord*>(manager.FindLevelTriggerRecord(CrcString(0, "exit_field")));
  ASSERT_NE(exit, nullptr);
  ASSERT_EQ(cursor.exit_areas.front().holder.record, exit);
  const Vector3 inside = exit->Centre();
  const Vector3 outside{inside.x + 40.0f, inside.y, inside.z};
  ASSERT_TRUE(cursor.IsInAnyZone(inside));
  ASSERT_FALSE(cursor.IsInAnyZone(outside));
  CTrigger trigger = CTrainingExitTrigger::Create();
  constexpr int kConfirm = 9;
  // The confirm asked with the cursor in a mode: what the locks record.
  auto confirm_with = [&](uint32_t mode) {
    cursor.mode = mode;
    manager.IsActionLocked(kConfirm, 1);
  };
  manager.SetUILock(0, false);

  struct Case {
    const char* what;
    Vector3 at;
    uint32_t mode;
    uint8_t exits_active;
    bool exit;
  };
  const Case cases[] = {
      {"parked over the exit", inside, kCursorParked, 1, true},
      {"held over the exit", inside, kCursorHeld, 1, true},
      {"parked beside the exit", outside, kCursorParked, 1, false},
      // An active cursor's confirm is another index (the move order).
      {"active over the exit", inside, kCursorActive, 1, false},
      {"exits not active", inside, kCursorParked, 0, false},
  };
  for (const Case& c : cases) {
    confirm_with(c.mode);
    cursor.position = c.at;
    cursor.exit_areas_active = c.exits_active;
    EXPECT_EQ(trigger.Get()->Evaluate(0.1f), c.exit) << c.what << " (lock index " << manager.LastLockIndex() << ")";
  }
  cursor.exit_areas_active = 1;
  confirm_with(kCursorParked);
  cursor.position = inside;
  ASSERT_EQ(manager.LastLockIndex(), kTrainingExitLockIndex);
  CNetSession::Get().mode = CNetSession::kModeInSession;
  EXPECT_FALSE(trigger.Get()->Evaluate(0.1f)) << "multiplayer";
  CNetSession::Get().mode = CNetSession::kModeIdle;
  // Without the locks turned on the confirm is never asked.
  manager.SetAllUILocks(false);
  confirm_with(kCursorActive);
  EXPECT_EQ(manager.LastLockIndex(), kTrainingExitLockIndex);
  cursor.mode = kCursorParked;
}

}  // namespace
