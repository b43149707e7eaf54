// The casualty-evacuation behaviours on an empty level: the drop's keys
// (ammunition caps, "none" names), the drop listed once however often it is
// activated and released on its trigger, the drop placed by a unit, the
// medic request's refusals and nearest node, the medic's destination on the
// node's path, and the evacuated unit's triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "script/actions/casevac_behaviours.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/spawn_node.h"

namespace {

// Exercises the evacuation drop, the medic request and the evacuated unit's triggers, mostly by
// calling them directly instead of running the level. Behaviours are loaded from text parameters;
// their own settings are then compared with what reaches the casevac manager, the script manager's
// pending callbacks and the manual triggers. The medic test also builds paths and spawn nodes for
// the search to choose from. These managers are shared between tests, so the fixture prepares the
// casevac and AI action managers after the base setup and resets them before the base teardown.
class CasevacBehavioursTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CAIActionManager::Get().ResetForLevel();
    CCasevacManager::Get().SetUpLevel();
  }
  void TearDown() override {
    CCasevacManager::Get().ResetLevel();
    CAIActionManager::Get().Teardown();
    CGroupManager::Get().ClearLevel();
    UnitScriptTest::TearDown();
    // The nodes the tests made go with the spawn manager's level.
    CSpawnManager::Get().Reset();
  }
  // Registers a path under the hash of its name. This has to come before AddNodeFromPath, which is
  // given only that hash to find the points by.
  static void AddPath(const char* name, const std::vector<Vector3>& points) {
    CWaypointPath path;
    path.name_hash = CrcString(0, name);
    for (const Vector3& p : points) {
      CWaypoint waypoint;
      waypoint.position = p;
      path.waypoints.push_back(waypoint);
    }
    // The links are sized to match the waypoints, so that an index valid for one list is valid for
    // the other.
    path.links.resize(points.size());
    CScriptManager::Get().AddPath(std::move(path));
  }
};

TEST_F(CasevacBehavioursTest, KeysCapTheAmmunitionAndNoneNamesNothing) {
  // Several values are chosen to lie just off what is accepted: Heals is 2 where only 1 switches
  // it on, and some counts lie above 99 to show which slots are capped.
  auto* drop = LoadBehaviourRecord<CActivateCasevac>(
      "[CActivateCasevacDescriptor]", "aid",
      {"Faction = Allies", "fRadius = 3.5", "Heals = 2", "GivesAmmo = 1", "FragCount = 150", "M4AmmoCount = 150",
       "SA7Count = 100", "SmokeCount = 7", "HKPSG1Count = 1000", "CASEVACInUse = none", "AlphaCinema = none",
       "BravoCinema = medic_in", "AutoRefill = 1"});
  ASSERT_NE(drop, nullptr);
  const CCasevacDrop& d = drop->Drop();
  EXPECT_EQ(d.faction, CrcString(0, "Allies"));
  EXPECT_FLOAT_EQ(d.radius, 3.5f);
  EXPECT_FALSE(drop->Heals()) << "only 1 counts";
  EXPECT_TRUE(drop->GivesAmmo());
  EXPECT_EQ(d.auto_refill, 1);
  struct Slot {
    int slot;
    int32_t count;
  };
  // The cap depends on the slot. Slots 0 and 3 keep 150 and 1000 whole, while slots 4 and 13 end
  // at 99 although their keys gave 150 and 100. Slot 5 keeps its 7, being below the cap, and slots
  // 14 and 17, which no key here fills, stay 0.
  const Slot slots[] = {{0, 150}, {3, 1000}, {4, 99}, {5, 7}, {13, 99}, {14, 0}, {17, 0}};
  for (const Slot& s : slots) {
    EXPECT_EQ(d.ammo_counts[s.slot], s.count) << s.slot;
    // Loading writes the same capped number to both arrays, so the configured count must not keep
    // the larger value from the record.
    EXPECT_EQ(d.ammo_configured[s.slot], s.count) << s.slot;
  }
  EXPECT_EQ(d.in_use_trigger, 0u);
  EXPECT_EQ(d.replacement_cinematic, 0u);
  EXPECT_EQ(d.second_cinematic, CrcString(0, "medic_in"));
  // A key written in lower case still finds its slot, and a key that is not an ammunition count
  // gives -1, which must not be used as an index.
  EXPECT_EQ(CActivateCasevac::AmmoSlotOfKey("m82count"), 9);
  EXPECT_EQ(CActivateCasevac::AmmoSlotOfKey("Medic"), -1);
  EXPECT_EQ(CCasevacManager::Get().level_point_present, 1);

  auto* in_use = LoadBehaviourRecord<CActivateCasevac>("[CActivateCasevacDescriptor]", "aid2",
                                                       {"CASEVACInUse = <None>"});
  ASSERT_NE(in_use, nullptr);
  EXPECT_EQ(in_use->Drop().in_use_trigger, 0u);
  // The counterpart to the two none spellings: a real name is kept as its hash, so the zeros above
  // come from the word and not from the key being ignored.
  auto* named = LoadBehaviourRecord<CActivateCasevac>("[CActivateCasevacDescriptor]", "aid3",
                                                      {"CASEVACInUse = busy_aid"});
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Drop().in_use_trigger, CrcString(0, "busy_aid"));
}

TEST_F(CasevacBehavioursTest, TheDropIsListedOnceAndLeavesOnItsTrigger) {
  Matrix44 at{};
  // Ones on the diagonal of a zeroed matrix make an identity, and elements 12 to 14 hold the
  // translation. The listed drop must therefore stand at (12, 1.5, -4).
  at.m[0] = at.m[5] = at.m[10] = at.m[15] = 1.0f;
  at.m[12] = 12.0f;
  at.m[13] = 1.5f;
  at.m[14] = -4.0f;
  CScriptManager::Get().AddNamedPoint(at, CrcString(0, "aid_point"));
  AddManualRecord(CrcString(0, "aid_off"));
  auto* drop = LoadBehaviourRecord<CActivateCasevac>(
      "[CActivateCasevacDescriptor]", "aid",
      {"Faction = Allies", "Location = aid_point", "fRadius = 2", "UnregisterTrigger = aid_off"});
  ASSERT_NE(drop, nullptr);
  CCasevacManager& manager = CCasevacManager::Get();
  drop->Activate(true);
  drop->Activate(true);
  // Deactivating does not take the drop off the list; the count of 1 below is checked after this
  // call. Removal is left to OnUnregister.
  drop->Activate(false);
  ASSERT_EQ(manager.DropCount(), 1) << "a second activation adds no drop";
  const CCasevacDrop* listed = drop->ListedDrop();
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->uses, 1);
  EXPECT_FLOAT_EQ(listed->position.x, 12.0f);
  EXPECT_FLOAT_EQ(listed->position.y, 1.5f);
  EXPECT_FLOAT_EQ(listed->position.z, -4.0f);
  EXPECT_EQ(listed->faction, CrcString(0, "Allies"));
  size_t waiting = 0;
  const CScriptCallback* unregister = CScriptManager::FindCallback(CActivateCasevac::kOnUnregisterCallback);
  // The total number of pending callbacks would prove nothing about this drop, so only records
  // that are not cancelled and are bound to both this object and its unregister callback are
  // counted.
  for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
    waiting += record->cancelled == 0 && record->bound.IsSame(drop, unregister) ? 1 : 0;
  EXPECT_EQ(waiting, 1u) << "one unregister waits, however often it was activated";

  // The callback is called by hand and aid_off is never set, so the removal can be checked without
  // running a step.
  EXPECT_FALSE(drop->OnUnregister());
  EXPECT_EQ(manager.DropCount(), 0);
  EXPECT_EQ(drop->ListedDrop(), nullptr);
  EXPECT_FALSE(drop->SetSupplyHidden(true)) << "no supply crate";
  // Listed again on the next activation, under a new id.
  drop->Activate(true);
  ASSERT_NE(drop->ListedDrop(), nullptr);
  // The list was empty before this activation, yet the id is 1: ids go on counting and do not
  // start again when a drop is removed.
  EXPECT_EQ(drop->ListedDrop()->id, 1u);
}

TEST_F(CasevacBehavioursTest, ADropAtAUnitStandsAheadOfHimOnTheGround) {
  CCore* guide = AddUnit("guide", nullptr, 2);
  auto* soldier = static_cast<CAISoldier*>(guide->GetAISoldier());
  ASSERT_NE(soldier, nullptr);
  auto* drop = LoadBehaviourRecord<CActivateCasevac>("[CActivateCasevacDescriptor]", "aid",
                                                     {"Location = guide", "fRadius = 3"});
  ASSERT_NE(drop, nullptr);
  drop->Activate(true);
  const Vector3 at = soldier->GetPosition();
  const Vector3 facing = soldier->GetFacing();
  ASSERT_NE(drop->ListedDrop(), nullptr);
  // The drop stands 4 units along the soldier's facing, whatever the radius of 3 says. With a
  // facing of (1, 0, 0) it would be at x + 4 and the same z. Height is taken from the ground, here
  // 0, and not from the soldier.
  EXPECT_NEAR(drop->ListedDrop()->position.x, at.x + facing.x * 4.0f, 1e-4f);
  EXPECT_NEAR(drop->ListedDrop()->position.z, at.z + facing.z * 4.0f, 1e-4f);
  EXPECT_FLOAT_EQ(drop->ListedDrop()->position.y, 0.0f);
  EXPECT_EQ(drop->ListedDrop()->location_unit, CSerializable::GetId(guide));
}

// The refusals are taken in order, with one obstacle removed before the next is tested, so moving
// a step changes which reason a false result proves. Once the request side is done, the node
// search and the choice of destination are tested through static methods.
TEST_F(CasevacBehavioursTest, AMedicIsRequestedOnlyForADownedSoldierOfTheFactionWithAFreeNode) {
  CCore* casualty = AddUnit("casualty", nullptr, 2);
  casualty->SetFaction(CrcString(0, "Allies"));
  CCore* medic = AddUnit("doc", nullptr, 2);
  auto* here = LoadBehaviourRecord<CCASEVACHere>("[CCASEVACHereDescriptor]", "evac",
                                                 {"Faction = Allies", "Medic = doc"});
  ASSERT_NE(here, nullptr);
  EXPECT_FALSE(here->Active()) << "never activated, still listed";
  CCasevacManager& manager = CCasevacManager::Get();
  ASSERT_EQ(manager.MedicRequestPoints().size(), 1u);

  EXPECT_FALSE(manager.RequestMedicForCasualty(casualty)) << "not down";
  static_cast<CAISoldier*>(casualty->GetAISoldier())->SetHealthState(4, nullptr, false, 7);
  // Without this check the next refusal could still be the one for a soldier who is not down.
  ASSERT_TRUE(casualty->ai_actor->IsDownOrDead());
  EXPECT_FALSE(manager.RequestMedicForCasualty(casualty)) << "the medic is in the world already";
  // AddUnit leaves the medic present in the world; this state makes him available again, so that
  // the lack of a node is what remains.
  medic->spawn_state = kCoreIdle;
  EXPECT_FALSE(manager.RequestMedicForCasualty(casualty)) << "no node";
  casualty->SetFaction(CrcString(0, "Axis"));
  EXPECT_FALSE(here->RequestMedic(casualty)) << "another faction";
  casualty->SetFaction(CrcString(0, "Allies"));

  // A node without points is passed over; of two at the same distance the
  // first listed wins; a nearer one wins over both.
  AddPath("empty_node", {{1.0f, 0.0f, 0.0f}});
  // The second point of far_a lies at 31, farther than far_b's only point at 30, and the two still
  // tie, so the far end of a path does not count against its node.
  AddPath("far_a", {{30.0f, 0.0f, 0.0f}, {31.0f, 0.0f, 0.0f}});
  AddPath("far_b", {{-30.0f, 0.0f, 0.0f}});
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnNode* empty = spawns.AddNodeFromPath(CrcString(0, "empty_node"));
  ASSERT_NE(empty, nullptr);
  // The points are removed after the node is made. At distance 1 it would have been the nearest of
  // all, so the search returning far_a shows that it was skipped.
  empty->own_path.waypoints.clear();
  ASSERT_NE(spawns.AddNodeFromPath(CrcString(0, "far_a")), nullptr);
  ASSERT_NE(spawns.AddNodeFromPath(CrcString(0, "far_b")), nullptr);
  const CSpawnNode* nearest = CCASEVACHere::FindNearestFreeNode(casualty);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(nearest->name_hash, CrcString(0, "far_a")) << "the first of two at the same distance";
  AddPath("near", {{0.0f, 0.0f, 12.0f}});
  CSpawnNode* near = spawns.AddNodeFromPath(CrcString(0, "near"));
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(CCASEVACHere::FindNearestFreeNode(casualty), near);
  // Marking the nearest node as used makes the search fall back to the earlier winner at 30, not
  // fail.
  near->in_use = true;
  EXPECT_EQ(CCASEVACHere::FindNearestFreeNode(casualty)->name_hash, CrcString(0, "far_a")) << "a node in use is not free";

  struct Destination {
    int points;
    uint32_t draw;
    int index;
  };
  // The rows with three or more points fit 1 + draw % (points - 2), which picks neither the first
  // nor the last point: 6 points and draw 3 give 1 + 3 = 4, and draw 4 wraps to 1. With two points
  // the answer is the last one, and with one point it is 0.
  const Destination destinations[] = {{1, 5, 0}, {2, 5, 1}, {3, 5, 1}, {4, 0, 1}, {4, 7, 2}, {6, 3, 4}, {6, 4, 1}};
  for (const Destination& c : destinations)
    EXPECT_EQ(CCASEVACHere::DestinationIndex(c.points, c.draw), c.index) << c.points << " " << c.draw;
}

TEST_F(CasevacBehavioursTest, AnEvacuatedUnitsTriggersMirrorItsCarrying) {
  AddUnit("wounded", nullptr, 2);
  AddManualRecord(CrcString(0, "carried"));
  AddManualRecord(CrcString(0, "evacuated"));
  // The level's triggers are built as the level start builds them.
  const CTrigger carried = CScriptManager::Get().GetTrigger(CrcString(0, "carried"));
  const CTrigger evacuated = CScriptManager::Get().GetTrigger(CrcString(0, "evacuated"));
  ASSERT_FALSE(evacuated.IsEmpty());
  auto* none = LoadBehaviourRecord<CCASEVACed>("[CCASEVACedDescriptor]", "mirror0",
                                               {"Aided = wounded", "CarriedTrigger = none"});
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->CarriedTrigger(), 0u);
  auto* missing = LoadBehaviourRecord<CCASEVACed>("[CCASEVACedDescriptor]", "mirror1",
                                                  {"Aided = nobody", "CarriedTrigger = carried"});
  ASSERT_NE(missing, nullptr);
  missing->Activate(true);
  EXPECT_EQ(missing->Aided(), nullptr);
  // All three callbacks are looked for, since a unit that cannot be found must leave none of them
  // waiting on a null unit.
  size_t scheduled = 0;
  for (uint32_t callback : {CCASEVACed::kOnCASEVACedCallback, CCASEVACed::kOnCarriedCallback,
                            CCASEVACed::kOnNotCarriedCallback}) {
    const CScriptCallback* wanted = CScriptManager::FindCallback(callback);
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      scheduled += record->cancelled == 0 && record->bound.IsSame(missing, wanted) ? 1 : 0;
  }
  EXPECT_EQ(scheduled, 0u) << "nothing to watch";
  bool value = false;

  auto* mirror = LoadBehaviourRecord<CCASEVACed>(
      "[CCASEVACedDescriptor]", "mirror",
      {"Aided = wounded", "CarriedTrigger = carried", "SetTrigger = evacuated"});
  ASSERT_NE(mirror, nullptr);
  mirror->Activate(true);
  ASSERT_NE(mirror->Aided(), nullptr);
  EXPECT_FALSE(CCASEVACed::IsBeingCarried(mirror->Aided()));
  // The return value tells whether to go on: true keeps the carrying poll alive, while OnCASEVACed
  // returns false because the evacuation is reported once, by setting the trigger named in
  // SetTrigger.
  EXPECT_TRUE(mirror->OnNotCarried()) << "polls while not carried";
  EXPECT_FALSE(mirror->OnCASEVACed());
  ASSERT_TRUE(CManualTrigger::GetValueByName(CrcString(0, "evacuated"), value));
  EXPECT_TRUE(value);
}

}  // namespace
