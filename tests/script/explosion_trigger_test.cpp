// The explosion trigger over the list of recent explosions: the range rule,
// the kind filters, the line from the blast to a watched soldier, the
// records' half-second life and the saved form.
#include "script/explosion_trigger.h"

#include <gtest/gtest.h>

#include "script/level_triggers.h"
#include "script/spawning_done_trigger.h"

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "physics/physics_manager.h"
#include "script/npc/group_manager.h"
#include "script/recent_explosions.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/fixed_box_body.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// A soldier standing as his own character, entered as a spawned core.
struct BlastSoldier {
  // Links the three parts both ways: the core points to the actor, and the actor to its core and
  // character. The spawn manager then holds the core's address, so an instance must stay where it
  // was built.
  BlastSoldier(const char* name, Vector3 at) : core(CrcString(0, name), &soldier) {
    soldier.SetUnit(&character);
    soldier.actor_flags |= kActorActive;
    soldier.core = &core;
    character.SetPosition(at);
    // The character's own position (its weapon's when it holds none).
    character.SetPositionAndHeading(at);
    core.spawn_state = CCore::kSpawned;
    CSpawnManager::Get().AddCore(&core);
  }
  // Runs before the members are destroyed, so the spawn manager lets go of the core while it still
  // exists. Tests destroy a BlastSoldier to make a unit vanish from the level.
  ~BlastSoldier() { CSpawnManager::Get().RemoveCore(&core); }
  // Declared in this order so that the character and the actor exist before the core, which takes
  // the actor's address, and outlive it on destruction.
  CSoldier character;
  CAISoldier soldier;
  CCore core;
};

// Gives each test an empty explosion list and a fresh physics level. Both are shared by the whole
// process, as are the groups, so whatever a test leaves there would reach the next one.
class ExplosionTriggerTest : public ScriptCoreTest {
 protected:
  // Physics is shut down first so that InitLevel does not start on top of a level left open. If
  // InitLevel fails, the ASSERT keeps the test body from running.
  void SetUp() override {
    ScriptCoreTest::SetUp();
    ClearRecentExplosions();
    CPhysicsManager::Get().ShutdownLevel();
    ASSERT_TRUE(CPhysicsManager::Get().InitLevel());
  }
  // The walls go while the physics level that holds their bodies is still up. The groups keep
  // plain pointers to the soldiers' cores, so they are emptied together with the soldiers.
  void TearDown() override {
    RemoveFixedBoxes(walls_);
    CPhysicsManager::Get().ShutdownLevel();
    soldiers_.clear();
    CGroupManager::Get().groups.clear();
    ClearRecentExplosions();
    ScriptCoreTest::TearDown();
  }
  // The returned reference stays good when later soldiers are added, because the vector moves only
  // the unique_ptrs. It ends with soldiers_.clear().
  BlastSoldier& Place(const char* name, Vector3 at) {
    soldiers_.push_back(std::make_unique<BlastSoldier>(name, at));
    return *soldiers_.back();
  }
  // The record carries the squared radius, so a radius of 3 is stored as 9. A source id of 0
  // stands for a blast without a known source.
  static void Explode(Vector3 at, float radius, int32_t kind, const CCore* source = nullptr) {
    CRecentExplosion record;
    record.position = at;
    record.radius_squared = radius * radius;
    record.kind = kind;
    record.source_id = source != nullptr ? source->entity_id : 0u;
    AddRecentExplosion(record);
  }
  // Evaluating does not age the records; tests that need time to pass call AgeRecentExplosions
  // themselves.
  static bool Evaluate(const CTrigger& trigger) { return trigger.Get()->Evaluate(0.033f); }
  std::vector<std::unique_ptr<BlastSoldier>> soldiers_;
  std::vector<CPhysicsBody*> walls_;
};

// The rule adds the squares of the radii, not the radii. Two radii of 2 would touch at up to 4
// units if added plainly, yet here 3 units is already out of range.
TEST_F(ExplosionTriggerTest, InRangeWhenTheTwoSquaredRadiiExceedTheSquaredDistance) {
  struct Case {
    float distance;
    bool in_range;
  };
  // r² 4 + 4 = 8: 3 units (9) is out, 2.5 (6.25) in; exactly at the sum is out.
  const Case cases[] = {{3.0f, false}, {2.5f, true}, {0.0f, true}, {std::sqrt(8.0f) + 0.001f, false}};
  for (const Case& c : cases) {
    // Without this the record from 2.5 units would stay in the list and turn the last case true.
    // That case lies just past the square root of 8, at about 2.829, whose square is about 8.006.
    ClearRecentExplosions();
    CTrigger trigger = CExplosionTrigger::CreateAtPoint(Vector3{0, 0, 0}, 2.0f, CExplosionTrigger::kAnyKind);
    // The distance is measured over all three axes.
    Explode(Vector3{0, c.distance, 0}, 2.0f, 4);
    EXPECT_EQ(Evaluate(trigger), c.in_range) << c.distance;
  }
}

// Every blast here is one unit from the triggers' centre, with 25 + 1 = 26 against a squared
// distance of 1, so range never decides and only the kind does.
TEST_F(ExplosionTriggerTest, KindsFilterAndANineTriggerTakesEightRecordsForGood) {
  CTrigger any = CExplosionTrigger::CreateAtPoint(Vector3{0, 0, 0}, 5.0f, CExplosionTrigger::kAnyKind);
  CTrigger eight = CExplosionTrigger::CreateAtPoint(Vector3{0, 0, 0}, 5.0f, 8);
  CTrigger nine = CExplosionTrigger::CreateAtPoint(Vector3{0, 0, 0}, 5.0f, 9);
  CTrigger two_only = CExplosionTrigger::CreateAtPoint(Vector3{0, 0, 0}, 5.0f, 2);
  // The triggers for 8 and 9 stay out of this loop, since evaluating the one for 9 can change a
  // record. The codes 0 to 12 all pass the any-kind filter, whose own code is 13.
  for (int32_t kind = 0; kind <= 12; ++kind) {
    ClearRecentExplosions();
    Explode(Vector3{1, 0, 0}, 1.0f, kind);
    EXPECT_TRUE(Evaluate(any)) << kind;
    EXPECT_EQ(Evaluate(two_only), kind == 2) << kind;
  }
  ClearRecentExplosions();
  Explode(Vector3{1, 0, 0}, 1.0f, 8);
  // The order of these checks matters. The trigger for 8 sees the record first; the one for 9 then
  // accepts it and rewrites its kind to 9, after which the trigger for 8 no longer matches.
  EXPECT_TRUE(Evaluate(eight));
  EXPECT_TRUE(Evaluate(nine));
  EXPECT_EQ(RecentExplosion(0)->kind, 9);
  EXPECT_FALSE(Evaluate(eight));
}

// The triggers get no target unit and the soldiers stand far from the blasts, so the source alone
// decides the outcome.
TEST_F(ExplosionTriggerTest, SourcesFilterByUnitAndByGroupMember) {
  BlastSoldier& thrower = Place("thrower", Vector3{20, 0, 0});
  BlastSoldier& other = Place("other", Vector3{30, 0, 0});
  CGroupManager::Group& group = CGroupManager::Get().GetOrCreateGroup(CrcString(0, "throwers"));
  group.units.push_back(&thrower.core);
  CTrigger from_unit = CExplosionTrigger::CreateForUnitFrom(nullptr, 5.0f, CExplosionTrigger::kAnyKind, &thrower.core);
  CTrigger from_group = CExplosionTrigger::CreateForUnitFromGroup(nullptr, 5.0f, CExplosionTrigger::kAnyKind,
                                                                  group.name_hash);
  Explode(Vector3{1, 0, 0}, 1.0f, 0, &other.core);
  EXPECT_FALSE(Evaluate(from_unit));
  EXPECT_FALSE(Evaluate(from_group));
  // The first record is still in the list, so the triggers must look past a blast from the wrong
  // source to find this one.
  Explode(Vector3{1, 0, 0}, 1.0f, 0, &thrower.core);
  EXPECT_TRUE(Evaluate(from_unit));
  EXPECT_TRUE(Evaluate(from_group));
}

TEST_F(ExplosionTriggerTest, AWallKeepsTheSoldierSafeWhileThePointTriggerFires) {
  BlastSoldier& behind = Place("behind", Vector3{6, 0, 0});
  BlastSoldier& open = Place("open", Vector3{0, 0, 6});
  // The box stands at x = 3, across the line from the blast at the origin to the soldier at x = 6.
  // The line to the other soldier runs along z and misses it.
  walls_.push_back(AddFixedBox(Vector3{3, 1, 0}, Vector3{0.2f, 3, 3}, 0));
  CTrigger behind_wall = CExplosionTrigger::CreateForUnitFrom(&behind.core, 6.0f, 0, nullptr);
  CTrigger in_open = CExplosionTrigger::CreateForUnitFrom(&open.core, 6.0f, 0, nullptr);
  // Same place, radius and kind as the trigger on the soldier behind the wall, so a different
  // answer can only come from the line check.
  CTrigger at_point = CExplosionTrigger::CreateAtPoint(Vector3{6, 0, 0}, 6.0f, 0);
  CGroupManager::Group& group = CGroupManager::Get().GetOrCreateGroup(CrcString(0, "pair"));
  group.units.push_back(&behind.core);
  CTrigger group_trigger = CExplosionTrigger::CreateForGroup(group.name_hash, 6.0f, 0);
  // Both soldiers 6 m off: 3² + 6² = 45 is more than 36, in reach.
  Explode(Vector3{0, 0, 0}, 3.0f, 0);
  EXPECT_FALSE(Evaluate(behind_wall));
  EXPECT_TRUE(Evaluate(in_open));
  EXPECT_TRUE(Evaluate(at_point));
  EXPECT_FALSE(Evaluate(group_trigger));
  // The trigger was made before this soldier joined. It finds the group's members when evaluated,
  // and one member reached by the blast is enough.
  group.units.push_back(&open.core);
  EXPECT_TRUE(Evaluate(group_trigger));
  // The unit trigger's centre follows the soldier.
  EXPECT_FLOAT_EQ(static_cast<CExplosionTrigger*>(in_open.Get())->Centre().z, 6.0f);
}

// Covers two separate losses: first the core stays but has no actor, then the core itself leaves
// the spawn manager.
TEST_F(ExplosionTriggerTest, AUnitWithoutItsActorOrGoneIsFalse) {
  BlastSoldier& soldier = Place("soldier", Vector3{1, 0, 0});
  CTrigger trigger = CExplosionTrigger::CreateForUnitFrom(&soldier.core, 4.0f, CExplosionTrigger::kAnyKind, nullptr);
  Explode(Vector3{0, 0, 0}, 3.0f, 4);
  EXPECT_TRUE(Evaluate(trigger));
  soldier.core.ai_actor = nullptr;
  EXPECT_FALSE(Evaluate(trigger));
  // The actor is put back so that the next false result comes from the missing core and not from
  // the missing actor.
  soldier.core.ai_actor = &soldier.soldier;
  // From here the soldier reference is dead and must not be used. The trigger has to notice that
  // its unit is gone without touching the freed core.
  soldiers_.clear();
  EXPECT_FALSE(Evaluate(trigger));
}

// Fifteen steps use 0.495 of the 0.5 seconds and the sixteenth brings the total to 0.528, yet the
// record survives that step and goes on the seventeenth. This fits an expiry check made before the
// step's time is taken off.
TEST_F(ExplosionTriggerTest, RecordsLastSixteenStepsOfPointZeroThreeThree) {
  CTrigger trigger = CExplosionTrigger::CreateAtPoint(Vector3{0, 0, 0}, 1.0f, CExplosionTrigger::kAnyKind);
  Explode(Vector3{0, 0, 0}, 1.0f, 0);
  EXPECT_FLOAT_EQ(RecentExplosion(0)->lifetime, 0.5f);
  for (int step = 1; step <= 16; ++step) {
    AgeRecentExplosions(0.033f);
    ASSERT_EQ(RecentExplosionCount(), 1u) << step;
    EXPECT_TRUE(Evaluate(trigger)) << step;
  }
  AgeRecentExplosions(0.033f);
  EXPECT_EQ(RecentExplosionCount(), 0u);
  EXPECT_FALSE(Evaluate(trigger));
}

TEST_F(ExplosionTriggerTest, APointKeepsItsCentreAndAUnitTakesItsOwnAfterALoad) {
  CTrigger point = CExplosionTrigger::CreateAtPoint(Vector3{1.5f, 2, -3}, 2.0f, 9);
  // The helper returns a plain pointer with a reference that the test must give back, hence the
  // Release at the end of each half.
  auto* point_copy = SaveAndLoadTrigger<CExplosionTrigger>(point.Get());
  EXPECT_EQ(point_copy->Centre().x, 1.5f);
  EXPECT_EQ(point_copy->Centre().z, -3.0f);
  EXPECT_EQ(point_copy->RadiusSquared(), 4.0f);
  EXPECT_EQ(point_copy->Kind(), 9);
  EXPECT_EQ(point_copy->GetType(), CrcString(0, "CExplosionTrigger"));
  point_copy->Release();

  BlastSoldier& soldier = Place("saved", Vector3{4, 0, 4});
  CTrigger unit = CExplosionTrigger::CreateForUnitFrom(&soldier.core, 3.0f, 0, nullptr);
  auto* unit_copy = SaveAndLoadTrigger<CExplosionTrigger>(unit.Get());
  Explode(Vector3{4, 0, 5}, 1.0f, 0);
  // Evaluated before the centre is read, because a unit trigger's centre is not in the save and
  // comes from the soldier's position.
  EXPECT_TRUE(unit_copy->Evaluate(0.033f));
  EXPECT_EQ(unit_copy->Centre().x, 4.0f);
  unit_copy->Release();
}

// A unit trigger saves 40 bits in pass 4: state, squared radius and kind. A point trigger saves
// 136, the extra 96 being its centre. The reader must choose by the saved form, not by whether the
// unit was found, or it would read 96 bits too many.
TEST_F(ExplosionTriggerTest, ATargetThatNoLongerResolvesReadsNoCentreItWasNotSaved) {
  BlastSoldier& soldier = Place("vanishing", Vector3{4, 0, 4});
  CTrigger unit = CExplosionTrigger::CreateForUnitFrom(&soldier.core, 3.0f, 5, nullptr);
  CBitBuffer buffer(4096);
  unit.Get()->Serialize(buffer, 2);
  unit.Get()->Serialize(buffer, 4);
  // A marker right after the trigger's data. Reading it back intact shows that the load took
  // exactly the bits that were written.
  buffer.WriteBits(0x5A5, 12);
  // The unit is gone before the load resolves his reference.
  soldiers_.clear();
  buffer.SetPosition(0);
  CExpression* copy = CExplosionTrigger::CreateForLoad(buffer);
  // Passes 3 and 5 read what passes 2 and 4 wrote, in the same order. Pass 0 is left out because
  // this class writes nothing in it.
  copy->Serialize(buffer, 3);
  copy->Serialize(buffer, 5);
  EXPECT_EQ(buffer.ReadBits(12), 0x5A5u);
  EXPECT_EQ(static_cast<CExplosionTrigger*>(copy)->Kind(), 5);
  EXPECT_EQ(static_cast<CExplosionTrigger*>(copy)->RadiusSquared(), 9.0f);
  EXPECT_FALSE(copy->Evaluate(0.033f));
  copy->Release();
}

TEST_F(ExplosionTriggerTest, ResetAndTheFactoryLeaveAnAnyKindTriggerAtTheOrigin) {
  ASSERT_NE(FindExpressionFactory(CrcString(0, "CExplosionTrigger")), nullptr);
  CTrigger trigger = CExplosionTrigger::CreateAtPoint(Vector3{1, 1, 1}, 2.0f, 4);
  auto* explosion = static_cast<CExplosionTrigger*>(trigger.Get());
  // The trigger starts with kind 4, a squared radius of 4 and a centre of 1 on each axis, so a
  // field that Reset left alone would fail its check below.
  explosion->Reset();
  EXPECT_EQ(explosion->Kind(), CExplosionTrigger::kAnyKind);
  EXPECT_EQ(explosion->RadiusSquared(), 0.0f);
  EXPECT_EQ(explosion->Centre().y, 0.0f);
}

// Writes the word lowest byte first and grows the buffer with zeros when needed, so fields can be
// put in any order and gaps read as 0. For example, 0x59D598FC at offset 4 becomes FC 98 D5 59 in
// bytes 4 to 7.
void PutRecordWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(value >> (8 * b));
}

// A typed record of the kind with its name, subject, second party and radius.
void AddExplosionRecord(const char* kind, const char* name, uint32_t subject, uint32_t second, float radius) {
  std::vector<uint8_t> bytes;
  PutRecordWord(bytes, 0, CrcString(0, kind));
  PutRecordWord(bytes, 4, CrcString(0, name));
  PutRecordWord(bytes, level_trigger_field::kSubject, subject);
  PutRecordWord(bytes, level_trigger_field::kSecondParty, second);
  // Stores the float's bit pattern, not its rounded value: 2.0f goes in as 0x40000000.
  PutRecordWord(bytes, level_trigger_field::kRadius, std::bit_cast<uint32_t>(radius));
  auto record = CreateLevelTrigger(CrcString(0, kind));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The script manager owns the record from here on, and the test gets its trigger back by the
  // hash of the record's name.
  CScriptManager::Get().AddTrigger(std::move(record));
}

TEST_F(ExplosionTriggerTest, TheRecordsBuildTheirFormsByWhatTheSubjectAndSourceName) {
  BlastSoldier& target = Place("target", Vector3{0, 0, 0});
  BlastSoldier& thrower = Place("thrower", Vector3{5, 0, 0});
  CGroupManager::Group& team = CGroupManager::Get().GetOrCreateGroup(CrcString(0, "team"));
  team.units.push_back(&target.core);
  struct Case {
    const char* kind;
    const char* name;
    uint32_t subject;
    uint32_t second;
    bool built;
    int32_t code;
  };
  // A subject may name a unit or a group, and so may the source. With a source of 0 the group row
  // still builds a trigger while the unit row builds none. The code column is not checked for rows
  // that build nothing.
  const Case cases[] = {
      // The kind word's codes: 0x73ED3E51 is 0, 0x92734D56 is 9, others any.
      {"Explosion", "on_unit", target.core.entity_id, 0x73ED3E51u, true, 0},
      {"Explosion", "nine", target.core.entity_id, 0x92734D56u, true, 9},
      {"Explosion", "any", target.core.entity_id, 0x3945E0FDu, true, 13},
      {"Explosion", "on_nothing", CrcString(0, "nobody"), 0, false, 0},
      {"ExplosionFrom", "unit_from_unit", target.core.entity_id, thrower.core.entity_id, true, 13},
      {"ExplosionFrom", "unit_from_group", target.core.entity_id, team.name_hash, true, 13},
      {"ExplosionFrom", "group_from_unit", team.name_hash, thrower.core.entity_id, true, 13},
      {"ExplosionFrom", "group", team.name_hash, 0, true, 13},
      {"ExplosionFrom", "unit_from_nobody", target.core.entity_id, 0, false, 13},
  };
  for (const Case& c : cases) {
    AddExplosionRecord(c.kind, c.name, c.subject, c.second, 2.0f);
    // Records pile up in the manager over the loop, so each row needs its own name for this lookup
    // to find the right one.
    CTrigger built = CScriptManager::Get().GetTrigger(CrcString(0, c.name));
    ASSERT_EQ(!built.IsEmpty(), c.built) << c.name;
    if (!c.built) continue;
    auto* explosion = dynamic_cast<CExplosionTrigger*>(built.Get());
    ASSERT_NE(explosion, nullptr) << c.name;
    EXPECT_EQ(explosion->Kind(), c.code) << c.name;
    EXPECT_EQ(explosion->RadiusSquared(), 4.0f) << c.name;
  }
  // This kind needs only a subject; the trigger must refer to the very core that the id names.
  AddExplosionRecord("SpawningDone", "target_spawned", target.core.entity_id, 0, 0.0f);
  CTrigger spawned = CScriptManager::Get().GetTrigger(CrcString(0, "target_spawned"));
  ASSERT_NE(dynamic_cast<CSpawningDoneTrigger*>(spawned.Get()), nullptr);
  EXPECT_EQ(spawned.Get()->GetUnit(), &target.core);
}

}  // namespace
