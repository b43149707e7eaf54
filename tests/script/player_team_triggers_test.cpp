// The player's, team and unit-state triggers: the controlled fire team, the
// interface-lock indexes of the issue-command trigger, the grenade cursor's
// box, the weapon a soldier holds and a unit's spawning; the console-local
// ones stay false in a multiplayer game.
#include "script/player_team_triggers.h"

#include <gtest/gtest.h>

#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "hud/hud_controller.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "script/player_interface_triggers.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"
#include "script/spawning_done_trigger.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Builds each trigger with its static Create, holds it in a CTrigger and calls Evaluate directly,
// without running the game loop. What a trigger answers depends on process-wide state: the HUD's
// controlled unit, the net session's mode, the script manager's locks, the spawn manager's cores
// and the two order cursors. Each test sets the state it needs and then compares the answers. The
// fixture begins with no controlled unit and puts the session mode and locks back afterwards;
// cores and cursors are left to the test that changes them.
class PlayerTeamTriggersTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CHUDController::Get().SetControlledUnit(nullptr, 0, false, false, true);
  }
  void TearDown() override {
    // These singletons outlive a test: one test ends with the mode in session and another with
    // lock 2 set, which would otherwise leak into the next.
    CNetSession::Get().mode = CNetSession::kModeIdle;
    CScriptManager::Get().SetAllUILocks(false);
    ScriptCoreTest::TearDown();
  }
};

TEST_F(PlayerTeamTriggersTest, TeamTriggersWithoutAControlledUnitAndInAMultiplayerGame) {
  struct Case {
    const char* what;
    CTrigger trigger;
    bool single_player;
  };
  Case cases[] = {
      {"any current team", CCurrentTeamTrigger::Create(0), true},
      {"Alpha as current team", CCurrentTeamTrigger::Create(CrcString(0, "Alpha")), false},
      // A team that is not there and no controlled team: both none.
      {"camera focus on a team that is gone", CCameraFocusTrigger::Create(CrcString(0, "Gone")), true},
      {"grenade into a box the level lacks", CGrenadeDestinationTrigger::Create(CrcString(0, "no_box")), false},
  };
  // Only the session mode differs between the two loops, so the first and third rows, true here
  // and false below, show its effect.
  for (Case& c : cases) EXPECT_EQ(c.trigger.Get()->Evaluate(0.1f), c.single_player) << c.what;
  CNetSession::Get().mode = CNetSession::kModeInSession;
  for (Case& c : cases) EXPECT_FALSE(c.trigger.Get()->Evaluate(0.1f)) << c.what;
}

TEST_F(PlayerTeamTriggersTest, IssueCommandFollowsTheIndexesAskedForAndRefused) {
  CScriptManager& manager = CScriptManager::Get();
  // Has to come before the Create calls, since it would wipe the locks they turn on.
  manager.SetAllUILocks(false);
  CTrigger asked = CIssueCommandTrigger::Create(2, 0, false);
  CTrigger refused = CIssueCommandTrigger::Create(2, 0, true);
  CTrigger other = CIssueCommandTrigger::Create(3, 0, false);
  // Creating one turns the locks on, lock 0 open.
  EXPECT_FALSE(manager.GetUILock(0));
  // More than a query: it also records index 2 as the one last asked for, which the Evaluate calls
  // below depend on. Index 3 was not asked for, so `other` stays false.
  EXPECT_FALSE(manager.IsActionLocked(2, 1));
  EXPECT_TRUE(asked.Get()->Evaluate(0.1f));
  EXPECT_FALSE(refused.Get()->Evaluate(0.1f));
  EXPECT_FALSE(other.Get()->Evaluate(0.1f));
  // With lock 2 set the same request is refused, and the two triggers on index 2 swap their
  // answers.
  manager.SetUILock(2, true);
  EXPECT_TRUE(manager.IsActionLocked(2, 1));
  EXPECT_EQ(manager.LastLockIndex(), CScriptManager::kRefusedLockIndex);
  EXPECT_FALSE(asked.Get()->Evaluate(0.1f));
  EXPECT_TRUE(refused.Get()->Evaluate(0.1f));
  // A team name needs the controlled fire team.
  CTrigger team_only = CIssueCommandTrigger::Create(2, CrcString(0, "Alpha"), true);
  // Index and refusal are those of `refused`, which has just been true, so the team name alone
  // makes this false.
  EXPECT_FALSE(team_only.Get()->Evaluate(0.1f));
}

TEST_F(PlayerTeamTriggersTest, EquippedAndSpawningDoneAreFalseWithoutWeaponOrMemberScript) {
  CSoldier character;
  CAISoldier soldier;
  soldier.SetUnit(&character);
  CCore core(CrcString(0, "rifleman"), &soldier);
  // The spawning trigger is given only the id, so the core must be registered before it can be
  // found.
  CSpawnManager::Get().AddCore(&core);
  CTrigger equipped = CEquippedTrigger::Create(&core, CrcString(0, "M4"));
  EXPECT_FALSE(equipped.Get()->Evaluate(0.1f));
  // XOR with the same value twice cancels out: taking the weapon name and the entity id off again
  // must leave the base class's checksum. The qualified call bypasses the override.
  EXPECT_EQ(equipped.Get()->GetChecksum() ^ CrcString(0, "M4") ^ core.entity_id,
            static_cast<const CExpression*>(equipped.Get())->CExpression::GetChecksum());
  // A core without a group-member script (a vehicle's, a placed one's).
  CTrigger spawned = CSpawningDoneTrigger::Create(core.entity_id);
  EXPECT_FALSE(spawned.Get()->Evaluate(0.1f));
  EXPECT_EQ(spawned.Get()->GetUnit(), &core);
  CSpawningDoneTrigger* loaded = SaveAndLoadTrigger<CSpawningDoneTrigger>(spawned.Get());
  EXPECT_EQ(loaded->GetUnit(), &core);
  // The loaded copy is a raw pointer that no CTrigger holds, so its reference is released by hand.
  loaded->Release();
  // The manager holds the address of a local, so it must be taken out before the test returns.
  CSpawnManager::Get().RemoveCore(&core);
  // A unit the level does not have: never true.
  EXPECT_EQ(CSpawningDoneTrigger::Create(CrcString(0, "nobody")).Get()->GetUnit(), nullptr);
}

TEST_F(PlayerTeamTriggersTest, SavedFormsKeepTheirFields) {
  // Four different bytes, so a lost or swapped one would show.
  CTrigger team = CCurrentTeamTrigger::Create(0x12345678u);
  auto* team_copy = SaveAndLoadTrigger<CCurrentTeamTrigger>(team.Get());
  EXPECT_EQ(team_copy->TeamName(), 0x12345678u);
  team_copy->Release();
  CTrigger box = CGrenadeDestinationTrigger::Create(CrcString(0, "no_box"));
  auto* box_copy = SaveAndLoadTrigger<CGrenadeDestinationTrigger>(box.Get());
  EXPECT_EQ(box_copy->RecordName(), CrcString(0, "no_box"));
  EXPECT_FALSE(box_copy->Evaluate(0.1f));
  box_copy->Release();
  CTrigger focus = CCameraFocusTrigger::Create(CrcString(0, "Gone"));
  auto* focus_copy = SaveAndLoadTrigger<CCameraFocusTrigger>(focus.Get());
  EXPECT_EQ(focus_copy->Handle(), 0u);
  focus_copy->Release();
  for (const char* name : {"CCurrentTeamTrigger", "CCameraFocusTrigger", "CIssueCommandTrigger",
                           "CGrenadeDestinationTrigger", "CEquippedTrigger", "CSpawningDoneTrigger"})
    EXPECT_NE(FindExpressionFactory(CrcString(0, name)), nullptr) << name;
}

TEST_F(PlayerTeamTriggersTest, TheInterfaceTriggersReadTheCursorsOfThisConsoleOnly) {
  CTargetCursor& target = CTargetCursor::Get();
  CGrenadeCursor& grenade = CGrenadeCursor::Get();
  // The fixture does not restore the cursors. EXPECT checks carry on after a failure, so the
  // restoring lines at the end are still reached; an ASSERT would return before them.
  const uint8_t kept_target = target.active;
  const uint32_t kept_mode = target.mode;
  const uint8_t kept_grenade = grenade.active;
  const auto kept_session_mode = CNetSession::Get().mode;
  CTrigger sector = CFireSectorCursorTrigger::Create();
  CTrigger m203 = CM203CursorTrigger::Create();
  CTrigger aiming = CGrenadeCursorTrigger::Create();
  struct Case {
    uint8_t target_active;
    uint32_t mode;
    uint8_t grenade_active;
    bool sector, m203, aiming;
  };
  // Mode 8 with the cursor inactive gives false, so the mode alone is not enough. With it active,
  // both the sector and the M203 trigger are true.
  const Case cases[] = {
      {0, 8, 0, false, false, false},
      {1, CTargetCursor::kModeFireSector, 0, true, false, false},
      {1, 8, 0, true, true, false},
      {0, 0, 1, false, false, true},
  };
  for (const Case& c : cases) {
    target.active = c.target_active;
    target.mode = c.mode;
    grenade.active = c.grenade_active;
    EXPECT_EQ(sector.Get()->Evaluate(0.1f), c.sector) << int(c.target_active) << " " << c.mode;
    EXPECT_EQ(m203.Get()->Evaluate(0.1f), c.m203) << int(c.target_active) << " " << c.mode;
    EXPECT_EQ(aiming.Get()->Evaluate(0.1f), c.aiming) << int(c.grenade_active);
  }
  // Everything open, but a multiplayer game: all false.
  target.active = 1;
  target.mode = 8;
  grenade.active = 1;
  CNetSession::Get().mode = CNetSession::kModeInSession;
  EXPECT_FALSE(sector.Get()->Evaluate(0.1f));
  EXPECT_FALSE(m203.Get()->Evaluate(0.1f));
  EXPECT_FALSE(aiming.Get()->Evaluate(0.1f));
  // The temporary CTrigger lives until the full expression ends, so the pointer from Get() is
  // still valid for Evaluate.
  EXPECT_FALSE(CGPSTrigger::Create().Get()->Evaluate(0.1f));
  target.active = kept_target;
  target.mode = kept_mode;
  grenade.active = kept_grenade;
  CNetSession::Get().mode = kept_session_mode;
}

}  // namespace
