// The cursor and direction triggers on the sample level "outpost": the
// command cursor over a named point (the player's fire team placed on it,
// tested every 0.3 s, the confirm lock and the region check leaving the
// cached answer), the view and the fire-sector cursor towards a point, a
// soldier's facing, and an evacuation point served by a live medic.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_world.h"
#include "app/level/sample_level_log_test.h"
#include "cinematics/camera_geometry.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/hud_state_machine.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "render/vorn_camera.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "script/casevac_point_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_member_ranks.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "script/unit_trigger_refs.h"
#include "world/world_services.h"

namespace {

class CursorDirectionTriggersSampleLevelTest : public SampleLevelLogTest {
 protected:
  void EnterOutpost() {
    StartUp();
    EnterGame("outpost");
    for (int i = 0; i < 6; ++i) Frame(33);
  }
  void TearDown() override {
    CNetSession::Get().mode = CNetSession::kModeIdle;
    CScriptManager::Get().SetAllUILocks(false);
    SampleLevelLogTest::TearDown();
  }
  static const CCore* Core(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
  // The navigation class at the point, as the cursor locator reads it.
  static int RegionKindAt(const Vector3& point) {
    const Vector4 at{point.x, point.y, point.z, 1.0f};
    int kind = -1;
    CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, nullptr, &kind,
                                nullptr, nullptr);
    return kind;
  }
};

TEST_F(CursorDirectionTriggersSampleLevelTest, TheCursorOverANamedPointPlacesTheFireTeamOnIt) {
  EnterOutpost();
  const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(CrcString(0, "yard_centre"));
  ASSERT_NE(point, nullptr);
  CCommandCursor& cursor = CCommandCursor::Get();
  // A frame between the tests, as in play (the frame parks the cursor at
  // the soldier again: it is put back where the test wants it).
  auto next_frame_at = [&](const Vector3& at) {
    Frame(33);
    cursor.position = at;
  };
  CTrigger trigger = CCursorLocatorTrigger::CreateByName(point->name_hash, CCursorLocatorTrigger::kAnyRegion, 1.5f);
  auto* locator = static_cast<CCursorLocatorTrigger*>(trigger.Get());
  // Alpha's places on the point, one per member the layout holds.
  ASSERT_NE(locator->PresentPlaces(), 0);
  for (int k = 0; k < CCursorLocatorTrigger::kPlaces; ++k) {
    if ((locator->PresentPlaces() & (1 << k)) != 0) {
      EXPECT_LT(FlatDistanceSquared(locator->Place(k), point->position), 100.0f);
    }
  }
  // The member scripts of Alpha's and Bravo's soldiers by slot: each
  // soldier of the squad carries his own (of the player's kind), a slot
  // without a soldier none.
  const CFactionManager& factions = CFactionManager::Get();
  const uint32_t teams[2] = {GetPlayerFireTeamAlpha(nullptr, factions), GetPlayerFireTeamBravo(nullptr, factions)};
  int members = 0;
  for (int t = 0; t < 2; ++t) {
    CAITeam* team = CAIManager::Get().FindTeamByName(teams[t]);
    ASSERT_NE(team, nullptr);
    for (int k = 0; k < CCursorLocatorTrigger::kPlaces; ++k) {
      const CAISoldier* soldier = team->FindMemberBySlot(CCursorLocatorTrigger::kSlots[k], true);
      const CEntityScript* script =
          soldier != nullptr && soldier->core != nullptr ? soldier->core->GetScriptAnyKind() : nullptr;
      EXPECT_EQ(locator->MemberScriptId(t * CCursorLocatorTrigger::kPlaces + k),
                script != nullptr ? script->ScriptId() : -1)
          << "team " << t << " slot " << CCursorLocatorTrigger::kSlots[k];
      if (soldier == nullptr) continue;
      ++members;
      ASSERT_NE(script, nullptr);
      EXPECT_EQ(script->GetClassIndex(), CMemberPlayer::ClassIndex());
    }
  }
  EXPECT_GE(members, 2);

  next_frame_at(point->position);
  // Every 0.2 s: the first answer is the cache, the second tests.
  EXPECT_FALSE(locator->Evaluate(0.2f));
  EXPECT_TRUE(locator->Evaluate(0.2f));
  EXPECT_EQ(locator->Accumulator(), 0.099999994f);
  // Four metres off: still the cache until the next test.
  next_frame_at(point->position + Vector3{0.0f, 0.0f, 4.0f});
  EXPECT_TRUE(locator->Evaluate(0.1f));
  EXPECT_FALSE(locator->Evaluate(0.2f));
  // The confirm action asked while the cursor is up holds the answer.
  next_frame_at(point->position);
  CScriptManager& manager = CScriptManager::Get();
  manager.SetUILock(0, false);
  ASSERT_FALSE(manager.IsActionLocked(9, 1));
  ASSERT_EQ(manager.LastLockIndex(), CCursorLocatorTrigger::kConfirmLockIndex) << cursor.mode;
  EXPECT_FALSE(locator->Evaluate(0.3f));
  ASSERT_FALSE(manager.IsActionLocked(1, 1));
  EXPECT_TRUE(locator->Evaluate(0.3f));
  // In a multiplayer game the cursor is this console's own: false.
  CNetSession::Get().mode = CNetSession::kModeInSession;
  EXPECT_FALSE(locator->Evaluate(0.3f));
  CNetSession::Get().mode = CNetSession::kModeIdle;

  // A region check: the kind under the cursor passes; another one answers
  // false and keeps what the last test gave.
  next_frame_at(point->position);
  const int kind = RegionKindAt(point->position);
  CTrigger same = CCursorLocatorTrigger::CreateByName(point->name_hash, kind, 1.5f);
  CTrigger other = CCursorLocatorTrigger::CreateByName(point->name_hash, kind + 1, 1.5f);
  next_frame_at(point->position);
  EXPECT_TRUE(same.Get()->Evaluate(0.3f)) << kind;
  next_frame_at(point->position);
  EXPECT_FALSE(other.Get()->Evaluate(0.3f));
  EXPECT_FALSE(static_cast<CCursorLocatorTrigger*>(other.Get())->CachedValue());
  EXPECT_TRUE(static_cast<CCursorLocatorTrigger*>(same.Get())->CachedValue());
  // A point the level does not name: false.
  CTrigger nowhere = CCursorLocatorTrigger::CreateByName(CrcString(0, "no_point"), 6, 1.5f);
  EXPECT_FALSE(nowhere.Get()->Evaluate(0.3f));
}

TEST_F(CursorDirectionTriggersSampleLevelTest, TheViewAndTheFireSectorCursorLookTowardsAPoint) {
  EnterOutpost();
  const VornCamera* camera = CursorViewCamera();
  ASSERT_NE(camera, nullptr);
  const Vector3 axis = MatrixRow(camera->world, 0);
  const Vector3 eye = MatrixRow(camera->world, 3);
  struct Case {
    const char* what;
    Vector3 point;
    float min_cos;
    bool camera;
  };
  const Case cases[] = {
      {"ahead, within 90 degrees", eye + axis * 10.0f, 0.0f, true},
      {"ahead, a narrow cone", eye + axis * 10.0f, 0.99f, true},
      {"behind", eye - axis * 10.0f, 0.0f, false},
      {"behind, any direction", eye - axis * 10.0f, -1.0f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCameraDirectionTrigger::Create(c.point, c.min_cos).Get()->Evaluate(0.033f), c.camera) << c.what;

  // The fire-sector cursor, opened along the view.
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.SetState(&machine.team_target_sector, true);
  ASSERT_EQ(CTargetCursor::Get().active, 1);
  const Vector3 aim = CTargetCursor::Get().GetAimPoint();
  EXPECT_TRUE(CFireSectorTargetTrigger::Create(aim, 0.99f).Get()->Evaluate(0.033f));
  EXPECT_FALSE(CFireSectorTargetTrigger::Create(eye - (aim - eye), 0.0f).Get()->Evaluate(0.033f));
  CNetSession::Get().mode = CNetSession::kModeInSession;
  EXPECT_FALSE(CFireSectorTargetTrigger::Create(aim, 0.99f).Get()->Evaluate(0.033f));
  EXPECT_FALSE(CCameraDirectionTrigger::Create(eye + axis * 10.0f, 0.0f).Get()->Evaluate(0.033f));
  CNetSession::Get().mode = CNetSession::kModeIdle;
  machine.SetInactive();
}

TEST_F(CursorDirectionTriggersSampleLevelTest, ASoldierFacesADirectionOnlyWhileLiveAndActive) {
  EnterOutpost();
  const CCore* core = Core("soldier_a");
  ASSERT_NE(core, nullptr);
  CAIActor* actor = core->GetAIActor();
  ASSERT_NE(actor, nullptr);
  const Vector3 look = static_cast<CAISoldier*>(actor)->GetLookDirection();
  const Vector3 back{-look.x, -look.y, -look.z};
  CTrigger any(new CFacingDirectionTrigger(core, back, CFacingDirectionTrigger::kAnyDirection));
  CTrigger along(new CFacingDirectionTrigger(core, look, 0.9f));
  CTrigger against(new CFacingDirectionTrigger(core, back, -0.99f));
  EXPECT_TRUE(any.Get()->Evaluate(0.033f));
  EXPECT_TRUE(along.Get()->Evaluate(0.033f));
  EXPECT_FALSE(against.Get()->Evaluate(0.033f));
  // An inactive soldier faces nowhere.
  actor->actor_flags &= ~kActorActive;
  EXPECT_FALSE(any.Get()->Evaluate(0.033f));
  EXPECT_FALSE(along.Get()->Evaluate(0.033f));
  actor->actor_flags |= kActorActive;
  EXPECT_TRUE(any.Get()->Evaluate(0.033f));
  // No unit: false.
  CTrigger nobody(new CFacingDirectionTrigger(nullptr, look, CFacingDirectionTrigger::kAnyDirection));
  EXPECT_FALSE(nobody.Get()->Evaluate(0.033f));
}

TEST_F(CursorDirectionTriggersSampleLevelTest, AnEvacuationPointWithALiveMedicIsFreeOnlyWhileIdle) {
  EnterOutpost();
  const CCore* medic = Core("soldier_b");
  ASSERT_NE(medic, nullptr);
  ASSERT_NE(medic->GetAIActor(), nullptr);
  CCasevacPoint listed;
  listed.id = 40;
  listed.active = 1;
  listed.medic = CSerializable::GetId(medic->GetAIActor()->GetUnit());
  CCasevacManager& manager = CCasevacManager::Get();
  ASSERT_NE(manager.AddPoint(listed), nullptr);
  CCasevacPoint* point = manager.FindPoint(40);
  ASSERT_TRUE(point->HasLiveMedic());
  CTrigger free = CCASEVACFreeTrigger::Create(40);
  CTrigger wounded = CCASEVACWoundedTrigger::Create(40);
  EXPECT_TRUE(free.Get()->Evaluate(0.033f));
  point->treating = 1;
  EXPECT_FALSE(free.Get()->Evaluate(0.033f));
  point->treating = 0;
  point->wounded.push_back(CSerializable::GetId(Core("soldier_c")->GetAIActor()->GetUnit()));
  EXPECT_FALSE(free.Get()->Evaluate(0.033f));
  EXPECT_TRUE(wounded.Get()->Evaluate(0.033f));
  point->wounded.clear();
  EXPECT_TRUE(free.Get()->Evaluate(0.033f));
  EXPECT_FALSE(wounded.Get()->Evaluate(0.033f));
}

}  // namespace
