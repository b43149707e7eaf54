// The unit, down, combat, proximity, sight and gunfire triggers over small
// worlds of soldiers standing on their units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_vehicle.h"
#include "ai/actions/ai_action_manager.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle.h"
#include "rules/side_relations.h"
#include "script/casualties_trigger.h"
#include "script/combat_state_triggers.h"
#include "script/down_triggers.h"
#include "script/gunfire_triggers.h"
#include "script/npc/group_manager.h"
#include "script/proximity_triggers.h"
#include "script/script_test_support.h"
#include "script/sight_triggers.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// A soldier of a side standing on its unit, entered as a spawned core.
struct Unit {
  // Links the three parts both ways: the core is built on the soldier, and the soldier points to
  // its unit and its core. These are raw addresses inside this object, so a Unit must stay where
  // it was built. Registering the core comes last, once its state and side are set.
  Unit(const char* name, uint16_t side, Vector3 at) : core(CrcString(0, name), &soldier) {
    soldier.SetUnit(&unit);
    soldier.side = side;
    soldier.actor_flags |= kActorActive;
    soldier.core = &core;
    unit.SetPosition(at);
    core.spawn_state = CCore::kSpawned;
    core.side = side;
    CSpawnManager::Get().AddCore(&core);
  }
  // Takes the core out of the spawn manager before the members are destroyed, so a later lookup by
  // id finds nobody instead of a dead object.
  ~Unit() { CSpawnManager::Get().RemoveCore(&core); }
  uint32_t Id() const { return core.entity_id; }
  CGameObject unit;
  CAISoldier soldier;
  CCore core;
};

class UnitTriggersTest : public ScriptCoreTest {
 protected:
  // The AI managers are singletons shared by the tests in this process, so leftovers of an earlier
  // level are dropped before a test places its own units.
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
  }
  // The units go first and unregister their cores. The groups hold raw pointers to those cores, so
  // they are emptied too before another test can ask for a group of the same name.
  void TearDown() override {
    units_.clear();
    CGroupManager::Get().ClearLevel();
    CGroupManager::Get().groups.clear();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    ScriptCoreTest::TearDown();
  }
  // The fixture owns the unit until TearDown. The returned reference stays valid when more units
  // are placed, because the vector moves only the pointers.
  Unit& Place(const char* name, uint16_t side, Vector3 at) {
    units_.push_back(std::make_unique<Unit>(name, side, at));
    return *units_.back();
  }
  // Units of side 1 count those of side 0 as hostile and the other way round.
  static void MakeEnemies(Unit& a, Unit& b) {
    // The mask has one bit per side number. For a on side 0 and b on side 1, a gains bit 1 (value
    // 2) and b gains bit 0 (value 1).
    a.soldier.threat_list.hostile_mask |= 1u << b.soldier.side;
    b.soldier.threat_list.hostile_mask |= 1u << a.soldier.side;
  }
  // Works in one direction: only the owner's list gains an entry. Both parties are stored by id,
  // so the entry does not keep the target alive.
  static void AddThreat(Unit& owner, const Unit& target) {
    CAIThreatEntry entry;
    entry.owner_id = owner.Id();
    entry.target_id = target.Id();
    entry.value = 1.0f;
    owner.soldier.threat_list.Add(entry);
  }
  // Appends to a group that already exists and does not look for duplicates, so a second call with
  // the same name adds its members to the first call's. The returned hash is what the group forms
  // of the triggers take.
  static uint32_t MakeGroup(const char* name, std::initializer_list<Unit*> members) {
    CGroupManager::Group& group = CGroupManager::Get().GetOrCreateGroup(CrcString(0, name));
    for (Unit* member : members) group.units.push_back(&member->core);
    return group.name_hash;
  }
  // Writes the trigger through the reference and value passes and reads it
  // into a fresh object of its class.
  static CExpression* SaveAndLoad(CExpression* trigger, CExpression* (*factory)(CBitStream&)) {
    // Each writing pass has its reading pass one number higher: 2 is read by 3, and 4 by 5. Both
    // share one buffer, so they must be read in the order they were written. The callers wrap the
    // returned object in a CTrigger to hold it.
    CBitBuffer buffer(4096);
    trigger->Serialize(buffer, 2);
    trigger->Serialize(buffer, 4);
    buffer.SetPosition(0);
    CExpression* copy = factory(buffer);
    copy->Serialize(buffer, 3);
    copy->Serialize(buffer, 5);
    return copy;
  }
  // Held by pointer because the spawn manager, the groups and the soldiers keep addresses inside
  // each Unit, which must not change when the vector grows.
  std::vector<std::unique_ptr<Unit>> units_;
};

// --- unit state -----------------------------------------------------------------------

TEST_F(UnitTriggersTest, BusyFollowsTheTeamOnlyWithIncludeTeam) {
  Unit& rifleman = Place("rifleman", 0, Vector3{0, 0, 0});
  const uint32_t alpha = CrcStringConst("Alpha");
  CAITeam& team = *CAIManager::Get().CreateTeam(0, alpha, CrcString(alpha, "_BT0"), CrcString(alpha, "_BT1"), nullptr);
  team.AddMember(&rifleman.soldier, false);
  ASSERT_EQ(rifleman.soldier.GetTeam(), &team);
  CAIActionRequest request(&team);
  // The action goes on the team's own list and the soldier gets none, so only the trigger that
  // includes the team can find something to be busy with.
  const CAIActionHandle handle = ProbeAction::Queue(request);
  ASSERT_NE(team.AddAction(handle, kChannelTeam, nullptr, false), kNoActionList);
  CTrigger with_team = CBusyTrigger::Create(&rifleman.core, true);
  CTrigger alone = CBusyTrigger::Create(&rifleman.core, false);
  EXPECT_TRUE(with_team.Get()->Evaluate(0.1f));
  EXPECT_FALSE(alone.Get()->Evaluate(0.1f));
  // Each keeps its flag through a save and load.
  const CTrigger with_team_loaded(SaveAndLoad(with_team.Get(), CBusyTrigger::CreateForLoad));
  const CTrigger alone_loaded(SaveAndLoad(alone.Get(), CBusyTrigger::CreateForLoad));
  EXPECT_TRUE(static_cast<const CBusyTrigger*>(with_team_loaded.Get())->IncludesTeam());
  EXPECT_FALSE(static_cast<const CBusyTrigger*>(alone_loaded.Get())->IncludesTeam());
  EXPECT_FALSE(alone_loaded.Get()->Evaluate(0.1f));
  // The soldier's own action makes both busy.
  CAIActionRequest own(&rifleman.soldier);
  // With an action on the soldier's own list the team no longer matters, and the trigger without
  // the flag turns true as well.
  ASSERT_NE(rifleman.soldier.AddAction(ProbeAction::Queue(own), kChannelTeam, nullptr, false), kNoActionList);
  EXPECT_TRUE(alone.Get()->Evaluate(0.1f));
}

TEST_F(UnitTriggersTest, DetectedIsTrueOnceThenTakesTheFlag) {
  Unit& scout = Place("scout", 0, Vector3{0, 0, 0});
  CSoldier character;
  // The detected flag belongs to the character class, so a CSoldier takes the place of the plain
  // game object for this test.
  scout.soldier.SetUnit(&character);
  CTrigger detected = CDetectedTrigger::Create(&scout.core);
  // Step evaluates the expressions that are watched, and IsTrue reads the answer it left; without
  // a watcher the steps below would not bring the trigger up to date.
  detected.Get()->AddWatcher();
  Step(0.1f);
  EXPECT_FALSE(detected.IsTrue());
  character.SetDetected(true);
  Step(0.1f);
  EXPECT_TRUE(detected.IsTrue());
  // One step later the answer is false again and the character's flag has been cleared, so one
  // detection is reported for one step and not repeated.
  Step(0.1f);
  EXPECT_FALSE(detected.IsTrue());
  EXPECT_FALSE(character.IsDetected());
  detected.Get()->RemoveWatcher();
  // The character is a local and dies before the fixture's unit does, so the soldier gets his old
  // unit back first.
  scout.soldier.SetUnit(&scout.unit);
}

TEST_F(UnitTriggersTest, InRoleCodesComeFromTheFourRoleHashes) {
  struct Case {
    uint32_t hash;
    int8_t code;
  };
  const Case cases[] = {{CrcStringConst("rifleman"), 1}, {CrcStringConst("grenadier"), 2},
                        {0x52F3E3ECu, 3},                {0x69E3BC5Au, 4},
                        {CrcStringConst("medic"), 0},    {0u, 0}};
  // The four known hashes give codes 1 to 4. Another name, or the hash 0, gives code 0.
  for (const Case& c : cases) EXPECT_EQ(CInRoleTrigger::RoleCodeOf(c.hash), c.code) << std::hex << c.hash;
  Unit& a = Place("a1", 0, Vector3{0, 0, 0});
  a.soldier.fire_team_slot = 0;
  // Code 0 against slot 0 would match: an unknown role holds only through
  // the special units, and slot 0 is no role.
  a.soldier.fire_team_slot = 2;
  CTrigger unknown = CInRoleTrigger::Create(a.Id(), CrcStringConst("medic"));
  // The grenadier's code is 2 and so is the soldier's slot, hence true. Once he is down he no
  // longer fills the role, although the slot is unchanged.
  CTrigger grenadier = CInRoleTrigger::Create(a.Id(), CrcStringConst("grenadier"));
  EXPECT_FALSE(unknown.Get()->Evaluate(0.1f));
  EXPECT_TRUE(grenadier.Get()->Evaluate(0.1f));
  a.soldier.down = true;
  EXPECT_FALSE(grenadier.Get()->Evaluate(0.1f));
}

TEST_F(UnitTriggersTest, CoreActiveWithoutReadinessTakesAnySpawnedCore) {
  Unit& a = Place("a1", 0, Vector3{0, 0, 0});
  // Even a dead soldier counts for the plain form, since that form goes by the core's spawn state;
  // changing the state below is what turns it false.
  a.soldier.dead = true;
  CTrigger plain = CCoreActiveTrigger::Create(&a.core, false);
  CTrigger ready = CCoreActiveTrigger::Create(&a.core, true);
  EXPECT_TRUE(plain.Get()->Evaluate(0.1f));
  // No member script: not ready.
  EXPECT_FALSE(ready.Get()->Evaluate(0.1f));
  a.core.spawn_state = kCoreIdle;
  EXPECT_FALSE(plain.Get()->Evaluate(0.1f));
}

// --- down, damage, flanked --------------------------------------------------------------

TEST_F(UnitTriggersTest, GroupDownCountsMembersWithoutActorsByTheirSpawnRecord) {
  // A core without an actor has no soldier to ask about his health, so the spawn count decides. At
  // 0 he has yet to come in and is not down; at 1 he came in and is gone, which counts as down. A
  // group without members has nobody standing and is down at once.
  CCore never_spawned(CrcStringConst("ghost"), nullptr);
  CSpawnManager::Get().AddCore(&never_spawned);
  CGroupManager::Group& ghosts = CGroupManager::Get().GetOrCreateGroup(CrcStringConst("Ghosts"));
  ghosts.units.push_back(&never_spawned);
  CGroupManager::Get().GetOrCreateGroup(CrcStringConst("Empty"));
  CTrigger ghost_down = CDownTrigger::CreateForGroup(CrcStringConst("Ghosts"));
  CTrigger empty_down = CDownTrigger::CreateForGroup(CrcStringConst("Empty"));
  EXPECT_FALSE(ghost_down.Get()->Evaluate(0.1f));
  EXPECT_TRUE(empty_down.Get()->Evaluate(0.1f));
  never_spawned.spawn_count = 1;
  EXPECT_TRUE(ghost_down.Get()->Evaluate(0.1f));
  // The core is a local, so it must leave the spawn manager before the test returns.
  CSpawnManager::Get().RemoveCore(&never_spawned);
}

TEST_F(UnitTriggersTest, VehicleDamageSumsOnlyTheEnabledTalliesAlsoAfterALoad) {
  CVehicle vehicle;
  CAIVehicle driver;
  driver.SetUnit(&vehicle);
  CCore core(CrcStringConst("truck"), &driver);
  driver.core = &core;
  CSpawnManager::Get().AddCore(&core);
  vehicle.damage_tallies[0] = 50;
  vehicle.damage_tallies[1] = 6;
  vehicle.damage_tallies[2] = 50;
  // A threshold of -1 switches its tally off. Only the middle one counts here, so the damage is 6
  // against 10 and the two tallies of 50 are ignored. Exactly 10 is enough.
  CTrigger damage = CVehicleDamageTrigger::Create(&core, -1, 10, -1);
  EXPECT_FALSE(damage.Get()->Evaluate(0.1f));
  vehicle.damage_tallies[1] = 10;
  EXPECT_TRUE(damage.Get()->Evaluate(0.1f));
  const CTrigger copy(SaveAndLoad(damage.Get(), CVehicleDamageTrigger::CreateForLoad));
  auto* loaded = static_cast<CVehicleDamageTrigger*>(copy.Get());
  EXPECT_EQ(loaded->Threshold(0), -1);
  EXPECT_EQ(loaded->Threshold(1), 10);
  EXPECT_EQ(loaded->Threshold(2), -1);
  // The loaded copy finds the same vehicle again and still applies the limit of 10, so 9 falls
  // short.
  vehicle.damage_tallies[1] = 9;
  EXPECT_FALSE(loaded->Evaluate(0.1f));
  // Reset: three thresholds of 0, true for any vehicle.
  loaded->Reset();
  vehicle.damage_tallies[1] = 0;
  EXPECT_TRUE(loaded->Evaluate(0.1f));
  // Both the core and its driver are locals, so the registration ends here.
  CSpawnManager::Get().RemoveCore(&core);
}

TEST_F(UnitTriggersTest, FlankedTestsOnEverySecondStepOfPointTwoSeconds) {
  Unit& me = Place("me", 0, Vector3{0, 0, 0});
  Unit& enemy = Place("enemy", 1, Vector3{5, 0, 0});
  MakeEnemies(me, enemy);
  AddThreat(me, enemy);
  AddThreat(enemy, me);
  CTrigger flanked = CFlankedTrigger::Create(&me.core);
  // A step between two tests answers false instead of repeating the last result, which gives the
  // alternating row. The line-of-sight trigger differs here, as it holds its answer between tests.
  const bool expected[] = {false, true, false, true, false, true};
  for (bool answer : expected) EXPECT_EQ(flanked.Get()->Evaluate(0.2f), answer);
  EXPECT_EQ(flanked.Get()->GetUnit(), &enemy.core);
  // The countdown travels with the save: the loaded copy tests on the same
  // step as the original.
  flanked.Get()->Evaluate(0.2f);
  const CTrigger copy(SaveAndLoad(flanked.Get(), CFlankedTrigger::CreateForLoad));
  EXPECT_EQ(copy.Get()->Evaluate(0.2f), flanked.Get()->Evaluate(0.2f));
  EXPECT_EQ(copy.Get()->Evaluate(0.2f), flanked.Get()->Evaluate(0.2f));
}

// --- combat state -------------------------------------------------------------------------

TEST_F(UnitTriggersTest, ThreatWithOnlyDownTargetsIsFalseButListsThem) {
  Unit& me = Place("me", 0, Vector3{0, 0, 0});
  Unit& e1 = Place("e1", 1, Vector3{5, 0, 0});
  Unit& e2 = Place("e2", 1, Vector3{6, 0, 0});
  AddThreat(me, e1);
  AddThreat(me, e2);
  e1.soldier.down = true;
  e2.soldier.down = true;
  // The answer and the list are separate results: targets that are down stay listed, but it takes
  // one still standing to make the trigger true, and that one is then the unit reported.
  CTrigger threat = CThreatTrigger::Create(&me.core);
  EXPECT_FALSE(threat.Get()->Evaluate(0.1f));
  EXPECT_EQ(threat.Get()->GetUnitList()->Count(), 2);
  e2.soldier.down = false;
  AddThreat(me, e2);
  EXPECT_TRUE(threat.Get()->Evaluate(0.1f));
  EXPECT_EQ(threat.Get()->GetUnit(), &e2.core);
}

TEST_F(UnitTriggersTest, PinnedAndEngagedReadTheCommandRecord) {
  Unit& me = Place("me", 0, Vector3{0, 0, 0});
  CTrigger pinned = CPinnedTrigger::Create(&me.core);
  CTrigger engaged = CEngagedTrigger::Create(&me.core);
  struct Case {
    int32_t state;
    int32_t level;
    uint32_t flags;
    bool pinned;
    bool engaged;
  };
  // The engaged state alone is not enough: with level 0 it answers false, with level 2 true, and
  // it does not pin. The suppressed state sets both triggers, and so does flag 0x80 in the normal
  // state.
  const Case cases[] = {{kCommandNormal, 0, 0, false, false},   {kCommandEngaged, 0, 0, false, false},
                        {kCommandEngaged, 2, 0, false, true},    {kCommandSuppressed, 0, 0, true, true},
                        {kCommandNormal, 0, 0x80u, true, true}};
  for (const Case& c : cases) {
    me.soldier.record.state = c.state;
    me.soldier.record.engaged_level = c.level;
    me.soldier.record.flags = c.flags;
    EXPECT_EQ(pinned.Get()->Evaluate(0.1f), c.pinned) << c.state << " " << c.level << " " << c.flags;
    EXPECT_EQ(engaged.Get()->Evaluate(0.1f), c.engaged) << c.state << " " << c.level << " " << c.flags;
  }
  // Both triggers are about their own subject, so the unit found is the soldier himself and not an
  // enemy who pins him.
  EXPECT_EQ(pinned.Get()->GetUnit(), &me.core);
  EXPECT_EQ(pinned.Get()->GetUnitList()->Count(), 1);
}

TEST_F(UnitTriggersTest, DeathImminentComparesTheTimeLeft) {
  Unit& me = Place("me", 0, Vector3{0, 0, 0});
  CTrigger imminent = CDeathImminentTrigger::Create(&me.core, 5.0f);
  struct Case {
    float strength;
    float rate;
    bool answer;
  };
  // The time left is the strength divided by the rate of loss. 0.5 at 0.1 per second leaves 5
  // seconds, which still counts against the limit of 5; 0.6 leaves 6 and does not. A rate of zero
  // or above means he is not losing strength, so the answer is false however weak he is.
  const Case cases[] = {{0.5f, -0.1f, true}, {0.6f, -0.1f, false}, {0.1f, 0.0f, false}, {0.1f, 0.2f, false}};
  for (const Case& c : cases) {
    me.soldier.record.strength = c.strength;
    me.soldier.record.change_rate = c.rate;
    EXPECT_EQ(imminent.Get()->Evaluate(0.1f), c.answer) << c.strength << " " << c.rate;
  }
}

TEST_F(UnitTriggersTest, CasualtiesOverThresholdZeroWithTheFirstMemberDown) {
  Unit& a = Place("a1", 0, Vector3{0, 0, 0});
  Unit& b = Place("a2", 0, Vector3{1, 0, 0});
  const uint32_t squad = MakeGroup("Squad1", {&a, &b});
  // The count must exceed the threshold. One member down gives 1, which is over the group
  // trigger's 0 but not over the side trigger's 1. With the second soldier dead the side counts 2
  // and turns true, so down and dead both count as casualties.
  CTrigger casualties = CCasualitiesTrigger::Create(0, CCasualitiesTrigger::kModeGroup, squad, true);
  CTrigger by_side = CCasualitiesTrigger::CreateForSide(1, CCasualitiesTrigger::kModeSide, 0, true);
  CTrigger unknown_faction =
      CCasualitiesTrigger::Create(-2, CCasualitiesTrigger::kModeStatistics, CrcStringConst("Nobody"), true);
  EXPECT_FALSE(casualties.Get()->Evaluate(0.1f));
  a.soldier.down = true;
  EXPECT_TRUE(casualties.Get()->Evaluate(0.1f));
  EXPECT_FALSE(by_side.Get()->Evaluate(0.1f));
  b.soldier.dead = true;
  EXPECT_TRUE(by_side.Get()->Evaluate(0.1f));
  // A faction without statistics counts -1.
  EXPECT_EQ(static_cast<CCasualitiesTrigger*>(unknown_faction.Get())->Count(), -1);
  // -1 is over the threshold of -2. With a threshold of 0 a faction without statistics would stay
  // false.
  EXPECT_TRUE(unknown_faction.Get()->Evaluate(0.1f));
}

// --- proximity and locator -----------------------------------------------------------------

TEST_F(UnitTriggersTest, ProximityFilterSkipsByHostility) {
  Unit& me = Place("me", 0, Vector3{0, 0, 0});
  Unit& friendly = Place("friend", 0, Vector3{2, 0, 0});
  Unit& enemy = Place("enemy", 1, Vector3{0, 0, 2});
  // Hostility is read from the threat list's mask and not from the differing sides alone, so the
  // filter cases need this.
  MakeEnemies(me, enemy);
  struct Case {
    uint32_t filter;
    std::vector<const Unit*> found;
  };
  // The filter is a pair of bits: 1 leaves out those who are not hostile, 2 leaves out the
  // hostile, and 3 leaves nobody. The subject himself is not among the results.
  const Case cases[] = {{0, {&friendly, &enemy}}, {1, {&enemy}}, {2, {&friendly}}, {3, {}}};
  for (const Case& c : cases) {
    CTrigger near = CProximityTrigger::CreateForCore(&me.core, 5.0f, c.filter);
    EXPECT_EQ(near.Get()->Evaluate(0.1f), !c.found.empty()) << c.filter;
    const auto& ids = static_cast<CProximityTrigger*>(near.Get())->Results().Ids();
    std::vector<uint32_t> expected;
    for (const Unit* unit : c.found) expected.push_back(unit->Id());
    // The order is compared too, so the units in a case must stand in the order they were placed.
    EXPECT_EQ(ids, expected) << c.filter;
  }
  // A subject that is down sees nobody.
  me.soldier.down = true;
  EXPECT_FALSE(CProximityTrigger::CreateForCore(&me.core, 5.0f, 0).Get()->Evaluate(0.1f));
}

TEST_F(UnitTriggersTest, ExactlyAtTheRadiusCountsForTheLocatorNotForProximity) {
  Unit& me = Place("me", 0, Vector3{0, 0, 0});
  // On the ground this is a 3-4-5 triangle, so the distance is exactly 5. The height of 40 does
  // not enter into it, or neither trigger could be true.
  Unit& other = Place("other", 0, Vector3{3, 40, 4});
  CTrigger locator = CLocatorTrigger::CreateForCore(Vector3{0, 0, 0}, &other.core, 5.0f);
  CTrigger proximity = CProximityTrigger::Create(me.Id(), 5.0f, other.Id());
  EXPECT_TRUE(locator.Get()->Evaluate(0.1f));
  EXPECT_FALSE(proximity.Get()->Evaluate(0.1f));
  // The ground distance is now about 4.92, just inside the radius, while the height is as far off
  // as before.
  other.unit.SetPosition(Vector3{3, -40, 3.9f});
  EXPECT_TRUE(proximity.Get()->Evaluate(0.1f));
  // The any-unit locator counts both.
  CTrigger anyone = CLocatorTrigger::Create(Vector3{0, 0, 0}, 0, 5.0f);
  EXPECT_TRUE(anyone.Get()->Evaluate(0.1f));
  EXPECT_EQ(anyone.Get()->GetUnitList()->Count(), 2);
}

// --- sight ------------------------------------------------------------------------------------

TEST_F(UnitTriggersTest, SeeTrustsTheThreatListAndLimitsTheRange) {
  Unit& seer = Place("seer", 0, Vector3{0, 0, 0});
  // The distance is measured on the ground: 30 is just within the limit of 30, whereas with the
  // height of 20 it would be about 36. A range of -1 sets no limit.
  Unit& target = Place("target", 1, Vector3{30, 20, 0});
  AddThreat(seer, target);
  CTrigger any_range = CSeeTrigger::Create(&seer.core, &target.core, -1.0f, true);
  CTrigger thirty = CSeeTrigger::Create(&seer.core, &target.core, 30.0f, true);
  EXPECT_TRUE(any_range.Get()->Evaluate(0.1f));
  EXPECT_TRUE(thirty.Get()->Evaluate(0.1f));
  target.unit.SetPosition(Vector3{31, 0, 0});
  EXPECT_TRUE(any_range.Get()->Evaluate(0.1f));
  EXPECT_FALSE(thirty.Get()->Evaluate(0.1f));
  // A removed entry is not seen.
  seer.soldier.threat_list.Entries().Head()->value.flags |= 0x2u;
  EXPECT_FALSE(any_range.Get()->Evaluate(0.1f));
  // The kind forms name nobody: never true.
  EXPECT_FALSE(CSeeTrigger::CreateCoreToKind(&seer.core, 1, -1.0f).Get()->Evaluate(0.1f));
  EXPECT_FALSE(CSeeTrigger::CreateKindToCore(1, &target.core, -1.0f).Get()->Evaluate(0.1f));
}

TEST_F(UnitTriggersTest, LineOfSightTestsAtTheFourthStepOfPointOneSeconds) {
  Unit& a = Place("a", 0, Vector3{0, 0, 0});
  Unit& b = Place("b", 0, Vector3{5, 0, 0});
  // The side rules are shared by the whole process, so the reach is kept here and put back at the
  // end of the test.
  const float reach = CSideRelations::Get().rules.range_ldr;
  CSideRelations::Get().rules.range_ldr = 50.0f;
  CTrigger ldr = CLDRTrigger::Create(&a.core, &b.core);
  auto* trigger = static_cast<CLDRTrigger*>(ldr.Get());
  // The trigger has to be watched for Step to evaluate it and run its countdown.
  trigger->AddWatcher();
  for (int step = 1; step <= 3; ++step) {
    Step(0.1f);
    EXPECT_FALSE(ldr.IsTrue()) << step;
  }
  Step(0.1f);
  EXPECT_TRUE(ldr.IsTrue());
  EXPECT_EQ(trigger->GetUnit(), &a.core);
  // A test starts the countdown over at the full period, so the next one is again four steps away.
  EXPECT_FLOAT_EQ(trigger->Countdown(), CLDRTrigger::kPeriod);
  // The last answer stands until the next test, even once they part.
  b.unit.SetPosition(Vector3{80, 0, 0});
  for (int step = 1; step <= 3; ++step) {
    Step(0.1f);
    EXPECT_TRUE(ldr.IsTrue()) << step;
  }
  Step(0.1f);
  EXPECT_FALSE(ldr.IsTrue());
  trigger->RemoveWatcher();
  CSideRelations::Get().rules.range_ldr = reach;
}

// --- gunfire and grenades ---------------------------------------------------------------------

TEST_F(UnitTriggersTest, BulletSoundListensToGroupsOnceAndOnlyWhileTheWeaponFires) {
  Unit& l1 = Place("l1", 0, Vector3{0, 0, 0});
  Unit& l2 = Place("l2", 0, Vector3{1, 0, 0});
  Unit& shooter = Place("shooter", 1, Vector3{3, 0, 0});
  const uint32_t listeners = MakeGroup("Listeners", {&l1, &l2});
  CTrigger heard = CBulletSoundTrigger::CreateGroupToCore(listeners, &shooter.core, 10.0f);
  // No weapon: nothing fires.
  EXPECT_FALSE(heard.Get()->Evaluate(0.1f));
  CWeapon weapon(1);
  shooter.unit.weapon = &weapon;
  // A shot is heard while the burst timer is above the pause: 0.5 against 0.1 is heard, and 0.1
  // against 0.1 below is not.
  weapon.burstPause = 0.1f;
  weapon.burstTimer = 0.5f;
  EXPECT_TRUE(heard.Get()->Evaluate(0.1f));
  // Both listeners hear it; the shooter is listed once.
  EXPECT_EQ(static_cast<CBulletSoundTrigger*>(heard.Get())->Results().Count(), 1u);
  // The fire timer has run out: an earlier shot is not heard.
  weapon.burstTimer = 0.1f;
  EXPECT_FALSE(heard.Get()->Evaluate(0.1f));
  // Beyond the radius.
  weapon.burstTimer = 0.5f;
  // The listeners stand at 0 and 1, so the shooter is now 12 and 11 away, and both are outside the
  // radius of 10.
  shooter.unit.SetPosition(Vector3{12, 0, 0});
  EXPECT_FALSE(heard.Get()->Evaluate(0.1f));
  // The weapon is a local, and the unit that points to it lives on until TearDown.
  shooter.unit.weapon = nullptr;
}

TEST_F(UnitTriggersTest, IdleTakesIdleCommandsOnlyWhenItAcceptsThem) {
  Unit& a = Place("a1", 0, Vector3{0, 0, 0});
  a.core.control_kind = kCoreControlSoldier;
  // The trigger reads the character's animation queue, which the plain game object cannot stand in
  // for. The test owns this object and releases it at the end.
  auto* character = new CSoldier;
  a.soldier.SetUnit(character);
  TrackRt clip;
  clip.id = 1;
  clip.length = 1.0f;
  CTrigger accepting = CIdleTrigger::Create(&a.core, true);
  CTrigger strict = CIdleTrigger::Create(&a.core, false);
  // With nothing queued the soldier is idle for both forms; the flag matters only once there is a
  // command.
  EXPECT_TRUE(accepting.Get()->Evaluate(0.1f));
  EXPECT_TRUE(strict.Get()->Evaluate(0.1f));
  for (int32_t kind : {anim_kind::kHold, anim_kind::kSceneLoop}) {
    character->QueueAnimation(kind, 0, 0.0f, 0.0f, ClipHandle(&clip), 0.0f, 1.0f, 1.0f, {});
    EXPECT_TRUE(accepting.Get()->Evaluate(0.1f)) << kind;
    EXPECT_FALSE(strict.Get()->Evaluate(0.1f)) << kind;
    // Each kind is tried alone. The queued command also refers to the local clip, so the queue
    // must be empty before the clip goes out of scope.
    character->ClearAnimationQueue();
  }
  // Coming to a stop is not an idle command, so even the accepting form answers false.
  character->QueueAnimation(anim_kind::kMoveStop, 0, 0.0f, 0.0f, ClipHandle(&clip), 0.0f, 1.0f, 1.0f, {});
  EXPECT_FALSE(accepting.Get()->Evaluate(0.1f));
  character->ClearAnimationQueue();
  // The soldier lets go of the character before it is released, so he is not left pointing at it
  // when the fixture clears up.
  a.soldier.SetUnit(&a.unit);
  character->Release();
}

TEST_F(UnitTriggersTest, TriggersOfAUnitThatWentAnswerFalse) {
  // Owned here and not through Place, so that the unit can be destroyed in the middle of the test
  // while the enemy stays.
  auto gone = std::make_unique<Unit>("gone", 0, Vector3{0, 0, 0});
  Unit& enemy = Place("enemy", 1, Vector3{1, 0, 0});
  AddThreat(*gone, enemy);
  gone->soldier.record.state = kCommandSuppressed;
  CTrigger triggers[] = {
      CThreatTrigger::Create(&gone->core),         CPinnedTrigger::Create(&gone->core),
      CSeeTrigger::Create(&gone->core, &enemy.core, -1.0f, true),
      CProximityTrigger::CreateForCore(&gone->core, 5.0f, 0),
      CCoreActiveTrigger::Create(&gone->core, false), CLocatorTrigger::CreateForCore(Vector3{0, 0, 0}, &gone->core, 5.0f),
  };
  // Each must be true first, or the false answers after the unit has gone would prove nothing.
  for (CTrigger& trigger : triggers) EXPECT_TRUE(trigger.Get()->Evaluate(0.1f)) << trigger.Get()->GetClassName();
  gone.reset();
  for (CTrigger& trigger : triggers) {
    EXPECT_FALSE(trigger.Get()->Evaluate(0.1f)) << trigger.Get()->GetClassName();
    // What they found is found again by id: the gone unit is nobody (the
    // threat keeps the enemy it found last).
    const CCore* unit = trigger.Get()->GetUnit();
    EXPECT_TRUE(unit == nullptr || unit == &enemy.core) << trigger.Get()->GetClassName();
  }
}

TEST_F(UnitTriggersTest, GrenadesCountOnlyWhileFallingAndAverageTheirFlights) {
  Unit& observer = Place("observer", 0, Vector3{0, 0, 0});
  Unit& thrower = Place("thrower", 1, Vector3{20, 0, 0});
  MakeEnemies(observer, thrower);
  auto* first_grenade = new CProjectile;
  auto* second_grenade = new CProjectile;
  CProjectile& first = *first_grenade;
  CProjectile& second = *second_grenade;
  for (CProjectile* grenade : {first_grenade, second_grenade}) {
    grenade->holder = &thrower.unit;
    grenade->flags = 0;
  }
  first.kind = 1;
  second.kind = 2;
  first.position = Vector3{2, 1, 0};
  second.position = Vector3{4, 3, 0};
  // The first grenade is still rising and the second is falling, so the first evaluation counts
  // one. Turning the first one's vertical speed to -2 brings it in.
  first.velocity = Vector3{1, 2, 0};
  second.velocity = Vector3{3, -2, 0};
  CProjectileManager::Get().live = {first_grenade, second_grenade};
  CTrigger grenade = CGrenadeDetectTrigger::Create(Vector3{0, 0, 0}, 10.0f);
  auto* trigger = static_cast<CGrenadeDetectTrigger*>(grenade.Get());
  EXPECT_TRUE(trigger->Evaluate(0.1f));
  EXPECT_EQ(trigger->Throwers().size(), 1u);
  first.velocity.y = -2.0f;
  EXPECT_TRUE(trigger->Evaluate(0.1f));
  // The throwers are listed once per grenade, so the same soldier appears twice.
  EXPECT_EQ(trigger->Throwers().size(), 2u);
  // Vector B is the mean position: (2+4)/2 = 3 and (1+3)/2 = 2. Vector A is the mean velocity:
  // (1+3)/2 = 2 and (-2-2)/2 = -2.
  EXPECT_EQ(trigger->GetVectorB().x, 3.0f);
  EXPECT_EQ(trigger->GetVectorB().y, 2.0f);
  EXPECT_EQ(trigger->GetVectorA().x, 2.0f);
  EXPECT_EQ(trigger->GetVectorA().y, -2.0f);
  // A detonated grenade and one beyond the radius do not count.
  second.flags = CProjectile::kFlagDetonated;
  first.position = Vector3{20, 0, 0};
  EXPECT_FALSE(trigger->Evaluate(0.1f));
  // The manager's list holds plain pointers set by this test, so it is emptied before the grenades
  // are released.
  CProjectileManager::Get().live.clear();
  first_grenade->Release();
  second_grenade->Release();
}

}  // namespace
