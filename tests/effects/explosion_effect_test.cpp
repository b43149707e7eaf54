// Explosions: the kinds table, the spawn's refusals and records, the soldier
// blast's falloff, the object damage, the push and the effect's life.
#include "effects/world/explosion_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"
#include "render/level_render.h"
#include "script/recent_explosions.h"

namespace {

TEST(ExplosionKindsTest, TenAndEveryValueOutsideTheTableAreNoKind) {
  for (int32_t kind : {10, 13, -1, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(FindExplosionKind(kind), nullptr);
  }
  struct Row {
    int32_t kind;
    float radius;
    int32_t damage_class;
    float shake_range_scale;
    bool close_blast_skips_sight;
  };
  const Row rows[] = {{0, 9.0f, 2, 5.0f, false},  {4, 10.0f, 4, 10.0f, true}, {6, 10.0f, 7, 10.0f, true},
                      {7, 10.0f, 7, 10.0f, true}, {11, 10.0f, 7, 0.0f, true}, {12, 9.0f, 2, 5.0f, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const ExplosionKind* kind = FindExplosionKind(row.kind);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->radius, row.radius);
    EXPECT_EQ(kind->damage_class, row.damage_class);
    EXPECT_EQ(kind->shake_range_scale, row.shake_range_scale);
    EXPECT_EQ(kind->close_blast_skips_sight, row.close_blast_skips_sight);
  }
  EXPECT_EQ(FindExplosionKind(11)->effect_name, nullptr);
  EXPECT_EQ(FindExplosionKind(11)->sound_name, nullptr);
}

// The soldier blast measures in the ground plane: the inner quarter of the
// radius is a certain hit (flags 9), the rest a hit whose kind decides
// (flags 8); a kind that skips the sight test does so in the inner half.
TEST(ExplosionSoldierVerdictTest, TheFalloffDecidesTheFlagsAndTheSightTest) {
  struct Case {
    float distance;
    float radius;
    float falloff;
    bool close_skips;
    bool in_radius;
    bool needs_sight;
    uint32_t flags;
  };
  const Case cases[] = {
      {0.0f, 9.0f, 1.0f, false, true, true, 9},    // at the centre
      {2.0f, 9.0f, 1.0f, false, true, true, 9},    // kind 0 at 2 m: f = 0.22
      {4.0f, 9.0f, 1.0f, false, true, true, 8},    // kind 0 at 4 m: f = 0.44
      {9.0f, 9.0f, 1.0f, false, true, true, 8},    // on the rim
      {9.01f, 9.0f, 1.0f, false, false, true, 0},  // outside
      {4.0f, 10.0f, 1.0f, true, true, false, 8},   // kind 4 at 4 m: no sight test
      {6.0f, 10.0f, 1.0f, true, true, true, 8},    // kind 4 at 6 m: the wall protects
      {2.0f, 9.0f, 2.0f, false, true, true, 8},    // a falloff scale of 2 halves the inner ring
      {1.0f, 0.0f, 1.0f, false, false, true, 0},   // no radius, no blast
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " m of " << c.radius);
    const ExplosionSoldierHit verdict =
        ExplosionSoldierVerdict(c.distance * c.distance, c.radius, c.falloff, c.close_skips);
    EXPECT_EQ(verdict.in_radius, c.in_radius);
    if (!c.in_radius) continue;
    EXPECT_EQ(verdict.needs_sight, c.needs_sight);
    EXPECT_EQ(verdict.flags, c.flags);
  }
}

// Height plays no part in the soldier blast: a soldier far above or below
// the centre is hit as one standing level with it at the same ground
// distance (kind 0, radius 9).
TEST(ExplosionSoldierVerdictTest, TheRadiusIsMeasuredInTheGroundPlaneOnly) {
  const Vector3 centre{10.0f, 2.0f, -5.0f};
  struct Case {
    Vector3 soldier;
    bool in_radius;
    uint32_t flags;
  };
  const Case cases[] = {
      {{10.0f, 22.0f, -5.0f}, true, 9},   // 20 m straight above
      {{18.0f, 22.0f, -5.0f}, true, 8},   // 20 m above, 8 m across
      {{10.0f, -18.0f, 3.0f}, true, 8},   // 20 m below, 8 m across
      {{19.5f, 2.0f, -5.0f}, false, 0},   // level with it, 9.5 m across
      {{19.5f, 22.0f, -5.0f}, false, 0},  // 20 m above, 9.5 m across
      {{11.0f, 2.0f, -4.0f}, true, 9},    // beside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.soldier.x << ", " << c.soldier.y << ", " << c.soldier.z);
    const ExplosionSoldierHit verdict =
        ExplosionSoldierVerdict(ExplosionGroundDistanceSquared(c.soldier, centre), 9.0f, 1.0f, false);
    EXPECT_EQ(verdict.in_radius, c.in_radius);
    if (c.in_radius) {
      EXPECT_EQ(verdict.flags, c.flags);
    }
  }
}

// The camera shake falls from 1 at the centre to 0 at the range; a blast on
// the player's own vehicle shakes by 1 anywhere within the range.
TEST(ExplosionShakeTest, TheOwnVehicleShakesFullyAnywhereWithinTheRange) {
  struct Case {
    float distance;
    float range;
    bool own_vehicle;
    bool shakes;
    float strength;
  };
  const Case cases[] = {
      {0.0f, 45.0f, false, true, 1.0f},  {22.5f, 45.0f, false, true, 0.5f}, {45.0f, 45.0f, false, true, 0.0f},
      {46.0f, 45.0f, false, false, 0.0f}, {0.0f, 45.0f, true, true, 1.0f},  {22.5f, 45.0f, true, true, 1.0f},
      {45.0f, 45.0f, true, true, 1.0f},  {46.0f, 45.0f, true, false, 0.0f}, {0.0f, 0.0f, false, false, 0.0f},
      {0.0f, 0.0f, true, false, 0.0f},   // kind 11: no range, no shake, no 0/0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " of " << c.range << (c.own_vehicle ? ", own vehicle" : ""));
    float s = -1.0f;
    EXPECT_EQ(ExplosionShakeStrength(c.distance * c.distance, c.range, c.own_vehicle, &s), c.shakes);
    if (c.shakes) {
      EXPECT_FLOAT_EQ(s, c.strength);
    }
  }
}

TEST(ExplosionObjectDamageTest, FullAtTheCentreHalfwayAtHalfTheReachNeverBelowOne) {
  struct Case {
    float outside;
    float reach;
    float scale;
    int32_t amount;
  };
  // Kind 0: reach 9 x 0.5 = 4.5, scale 2.
  const Case cases[] = {{0.0f, 4.5f, 2.0f, 200}, {2.25f, 4.5f, 2.0f, 100},  {4.5f, 4.5f, 2.0f, 1},
                        {6.0f, 4.5f, 2.0f, 1},   {0.0f, 5.0f, 10.0f, 1000}, {2.5f, 5.0f, 3.0f, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outside << " of " << c.reach);
    EXPECT_EQ(ExplosionObjectDamage(c.outside, c.reach, c.scale), c.amount);
  }
}

TEST(ExplosionObjectDamageTest, TheOutsideDistanceIsTheLargestExcessOverTheHalfExtents) {
  const Vector3 half{1.0f, 2.0f, 3.0f};
  struct Case {
    Vector3 local;
    float outside;
  };
  const Case cases[] = {{{0.0f, 0.0f, 0.0f}, 0.0f},  {{0.5f, -1.5f, 2.9f}, 0.0f},
                        {{2.0f, 0.0f, 0.0f}, 1.0f},  {{-2.5f, 0.0f, 0.0f}, 1.5f},
                        {{1.5f, -4.0f, 0.0f}, 2.0f}, {{0.0f, 0.0f, -3.25f}, 0.25f}};
  for (const Case& c : cases) EXPECT_EQ(ExplosionOutsideDistance(c.local, half), c.outside);
}

TEST(ExplosionPushTest, TheForceFallsWithTheCubeOfTheRemainingTime) {
  // Mass 10, at the centre (e <= 0 counts as 0), reach 4.5, strength 4.
  EXPECT_FLOAT_EQ(ExplosionPushForce(10.0f, -1.0f, 4.5f, 4.0f, 1.0f), 50.0f + 600.0f);
  EXPECT_FLOAT_EQ(ExplosionPushForce(10.0f, 0.0f, 4.5f, 4.0f, 0.5f), 650.0f * 0.125f);
  // On the rim only the mass term is left.
  EXPECT_FLOAT_EQ(ExplosionPushForce(10.0f, 4.5f * 4.5f, 4.5f, 4.0f, 1.0f), 50.0f);
  EXPECT_EQ(ExplosionPushForce(10.0f, 1.0f, 4.5f, 4.0f, 0.0f), 0.0f);
}

class ExplosionSpawnTest : public ::testing::Test {
 protected:
  void SetUp() override { CLevelRender::Get().ClearLights(); }
  void TearDown() override {
    CLevelRender::Get().ClearLights();
    CImpactManager::Get().Teardown();
    ClearRecentExplosions();
  }
};

TEST_F(ExplosionSpawnTest, AKindOutsideTheTableLeavesNothingBehind) {
  CEffectsManager& effects = CEffectsManager::Get();
  CImpactManager& impacts = CImpactManager::Get();
  const uint32_t lights = CLevelRender::Get().dynamic_lights_added;
  const size_t records = RecentExplosionCount();
  for (int32_t kind : {10, 13, -5}) {
    EXPECT_FALSE(
        effects.SpawnExplosion(explosion_part::kAll, Vector3{1, 2, 3}, kind, nullptr, 0, 0, 0, 0, 0));
  }
  EXPECT_EQ(impacts.first_effects.Count(), 0);
  EXPECT_EQ(RecentExplosionCount(), records);
  EXPECT_EQ(CLevelRender::Get().dynamic_lights_added, lights);
}

TEST_F(ExplosionSpawnTest, AGrenadeIsRecordedLitAndListed) {
  CEffectsManager& effects = CEffectsManager::Get();
  const uint32_t lights = CLevelRender::Get().dynamic_lights_added;
  const size_t records = RecentExplosionCount();
  ASSERT_TRUE(effects.SpawnExplosion(explosion_part::kAll, Vector3{1, 2, 3}, 0, nullptr, 0, 0, 0, 0, 0));
  EXPECT_EQ(CImpactManager::Get().first_effects.Count(), 1);
  ASSERT_EQ(RecentExplosionCount(), records + 1);
  const CRecentExplosion* record = RecentExplosion(records);
  EXPECT_EQ(record->kind, 0);
  EXPECT_EQ(record->radius_squared, 81.0f);
  EXPECT_EQ(record->lifetime, 0.5f);
  EXPECT_EQ(record->position.z, 3.0f);
  EXPECT_EQ(CLevelRender::Get().dynamic_lights_added, lights + 1);
  const DynamicLight& light = *CLevelRender::Get().DynamicLights().back();
  EXPECT_EQ(light.Radius(), 5.0f);
  EXPECT_EQ(light.lifetime, 1.0f);
  EXPECT_EQ(light.flags & 0xC0000u, 0xC0000u);
  // Kind 11 pushes and hits but shows no light.
  ASSERT_TRUE(effects.SpawnExplosion(explosion_part::kAll, Vector3{0, 0, 0}, 11, nullptr, 1, 0, 0, 0, 0));
  EXPECT_EQ(CLevelRender::Get().dynamic_lights_added, lights + 1);
}

// What the spawn makes of each kind, from a caller that asks for every part
// with a direction along +x: the kind's own direction or the caller's, the
// parts the kind takes away (7: the soldiers; 11: particles and scorch), the
// 0.05 m back-off of kinds 2, 3 and 5 along the caller's unit vector, and
// the record's radius squared.
TEST_F(ExplosionSpawnTest, EachKindFillsItsEffectFromItsRow) {
  struct Case {
    int32_t kind;
    float direction_x;  // the stored direction's x (-1 ... y when the kind's own)
    uint32_t parts;
    float position_x;  // after the back-off, from 3
    float radius_squared;
    int32_t decal_kind;
    bool light;
  };
  const Case cases[] = {
      {0, 0.0f, 0x1FF, 3.0f, 81.0f, 1, true},    {1, 2.0f, 0x1FF, 3.0f, 81.0f, 1, true},
      {2, 0.0f, 0x1FF, 2.95f, 81.0f, 1, true},   {3, 2.0f, 0x1FF, 2.95f, 81.0f, 1, true},
      {4, 2.0f, 0x1FF, 3.0f, 100.0f, 1, true},   {5, 2.0f, 0x1FF, 2.95f, 81.0f, 1, true},
      {6, 2.0f, 0x1FF, 3.0f, 100.0f, 1, true},   {7, 2.0f, 0x1DF, 3.0f, 100.0f, 1, true},
      {8, 2.0f, 0x1FF, 3.0f, 100.0f, 1, true},   {9, 0.0f, 0x1FF, 3.0f, 100.0f, 1, true},
      {11, 2.0f, 0x1FA, 3.0f, 100.0f, -1, false}, {12, 0.0f, 0x1FF, 3.0f, 81.0f, 1, true},
  };
  CEffectsManager& effects = CEffectsManager::Get();
  CImpactManager& impacts = CImpactManager::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    impacts.Teardown();
    const uint32_t lights = CLevelRender::Get().dynamic_lights_added;
    const size_t records = RecentExplosionCount();
    ASSERT_TRUE(effects.SpawnExplosion(0x1FF, Vector3{3, 1, -4}, c.kind, nullptr, 2, 0, 0, 0, 0));
    ASSERT_EQ(impacts.first_effects.Count(), 1);
    const auto* e = dynamic_cast<const CExplosionEffect*>(impacts.first_effects.Effects().Head()->value);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parts, c.parts);
    EXPECT_EQ(e->direction.x, c.direction_x);
    EXPECT_EQ(e->direction.y, c.direction_x == 0.0f ? -1.0f : 0.0f);
    EXPECT_FLOAT_EQ(e->position.x, c.position_x);
    EXPECT_EQ(e->position.y, 1.0f);
    EXPECT_EQ(e->decal_kind, c.decal_kind);
    ASSERT_EQ(RecentExplosionCount(), records + 1);
    EXPECT_EQ(RecentExplosion(records)->radius_squared, c.radius_squared);
    EXPECT_EQ(RecentExplosion(records)->kind, c.kind);
    EXPECT_EQ(CLevelRender::Get().dynamic_lights_added, lights + (c.light ? 1u : 0u));
  }
}

// The overrides replace the kind's particle effect and sound; a null vector
// moves a kind-5 blast nowhere; a direction that is not finite counts as
// none; a centre that is not finite is refused with nothing made.
TEST_F(ExplosionSpawnTest, OverridesNullAndNonFiniteArguments) {
  CEffectsManager& effects = CEffectsManager::Get();
  CImpactManager& impacts = CImpactManager::Get();
  const auto only = [&impacts]() {
    return dynamic_cast<const CExplosionEffect*>(impacts.first_effects.Effects().Head()->value);
  };
  ASSERT_TRUE(effects.SpawnExplosion(explosion_part::kAll, Vector3{0, 0, 0}, 11, nullptr, 0, 0, 1, 1234, 5678));
  EXPECT_EQ(only()->effect_name, 1234u);
  EXPECT_EQ(only()->sound_cue, 5678u);
  // With an effect name kind 11 plays particles after all; still no scorch.
  EXPECT_EQ(only()->parts & 0x005u, 0x001u);
  impacts.Teardown();
  ASSERT_TRUE(effects.SpawnExplosion(explosion_part::kAll, Vector3{1, 2, 3}, 5, nullptr, 0, 0, 0, 0, 0));
  EXPECT_EQ(only()->position.x, 1.0f);
  EXPECT_EQ(only()->position.z, 3.0f);
  impacts.Teardown();
  const float nan = std::nanf("");
  const float inf = INFINITY;
  ASSERT_TRUE(effects.SpawnExplosion(explosion_part::kAll, Vector3{1, 2, 3}, 3, nullptr, nan, 1, inf, 0, 0));
  EXPECT_EQ(only()->position.x, 1.0f);
  EXPECT_EQ(only()->direction.x, 0.0f);
  EXPECT_EQ(only()->direction.z, 0.0f);
  impacts.Teardown();
  const size_t records = RecentExplosionCount();
  const uint32_t lights = CLevelRender::Get().dynamic_lights_added;
  const LogLevel level = GetLogLevel();
  SetLogLevel(LogLevel::Off);
  for (const Vector3& at : {Vector3{nan, 0, 0}, Vector3{0, inf, 0}, Vector3{0, 0, -inf}}) {
    EXPECT_FALSE(effects.SpawnExplosion(explosion_part::kAll, at, 0, nullptr, 0, -1, 0, 0, 0));
  }
  SetLogLevel(level);
  EXPECT_EQ(impacts.first_effects.Count(), 0);
  EXPECT_EQ(RecentExplosionCount(), records);
  EXPECT_EQ(CLevelRender::Get().dynamic_lights_added, lights);
}

// The effect plays its parts on the first update, gibs on the second, then
// ages: half a second at 33 ms steps ends on the 19th update.
TEST(ExplosionEffectTest, ItEndsOnTheUpdateThatSeesItsAgeReachHalfASecond) {
  CExplosionEffect effect(Vector3{0, 0, 0});
  effect.parts = 0;
  int updates = 0;
  while (effect.Update(0.033f) && updates < 100) ++updates;
  EXPECT_EQ(updates + 1, 19);
  EXPECT_EQ(effect.update_count, 19);
}

}  // namespace

namespace {

// A live grenade two updates on goes into the snapshot's share and comes
// back with every field; a share with a kind outside the table, a value that
// is not finite or cut short is refused.
TEST_F(ExplosionSpawnTest, LiveExplosionsGoThroughTheSnapshotAndBadSharesAreRefused) {
  CImpactManager& impacts = CImpactManager::Get();
  auto* live = new CExplosionEffect(Vector3{4, 0.5f, -2});
  live->kind = 1;
  live->age = 0.066f;
  live->update_count = 2;
  live->direction = Vector3{0, 0, 1};
  live->radius = 9.0f;
  live->parts = 0x1FF;
  live->decal_kind = -1;
  live->push_strength = 4.0f;
  live->raised_sight_start = false;
  impacts.first_effects.PushBack(live);
  CBitBuffer stream(4096);
  CExplosionEffect::WriteLive(stream);
  const uint32_t written = stream.GetPosition();
  EXPECT_EQ(written, 8u + 32u * 23u + 2u + 1u);
  std::vector<uint8_t> bytes(stream.Data(), stream.Data() + (written + 7) / 8);
  const auto read = [&](std::vector<uint8_t> data) {
    CBitBuffer in(data.data(), data.size(), false);
    const LogLevel level = GetLogLevel();
    SetLogLevel(LogLevel::Off);
    const bool ok = CExplosionEffect::ReadLive(in);
    SetLogLevel(level);
    return ok;
  };
  ASSERT_TRUE(read(bytes));
  ASSERT_EQ(impacts.first_effects.Count(), 1);
  const auto* back = dynamic_cast<const CExplosionEffect*>(impacts.first_effects.Effects().Head()->value);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, live);
  EXPECT_EQ(back->kind, 1);
  EXPECT_EQ(back->age, 0.066f);
  EXPECT_EQ(back->update_count, 2);
  EXPECT_EQ(back->position.x, 4.0f);
  EXPECT_EQ(back->direction.z, 1.0f);
  EXPECT_EQ(back->decal_kind, -1);
  EXPECT_EQ(back->push_strength, 4.0f);
  EXPECT_FALSE(back->raised_sight_start);
  EXPECT_EQ(back->instigator_id, 0u);
  // Bits: the count (8), then age, duration, position ... (15 floats), then
  // the update count and the kind.
  const auto patched = [&](uint32_t bit, uint32_t value) {
    std::vector<uint8_t> copy = bytes;
    CBitBuffer out(copy.data(), copy.size(), false);
    out.SetPosition(bit);
    out.WriteBits(value, 32);
    return copy;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  const Case refused[] = {
      {"kind 10", patched(8 + 15 * 32 + 32, 10u)},
      {"kind 13", patched(8 + 15 * 32 + 32, 13u)},
      {"a position that is not a number", patched(8 + 2 * 32, 0x7FC00000u)},
      {"an infinite radius", patched(8 + 8 * 32, 0x7F800000u)},
      {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read(c.data));
    EXPECT_EQ(impacts.first_effects.Count(), 0);
  }
}

}  // namespace

namespace {

// The push on real bodies in a physics world: a box a metre east of a
// grenade goes east; a box whose centre of mass lies at the explosion has no
// direction to go and is left alone instead of taking a force of 0/0.
TEST(ExplosionPushWorldTest, ABodyAtTheCentreIsSkippedAndOneBesideItIsPushedAway) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.ShutdownLevel();
  ASSERT_TRUE(physics.InitLevel());
  const auto box_at = [&physics](float x) {
    Matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[12] = x;
    m.m[13] = 20.0f;
    CPhysicsBody* body = MakeBoxBody({0.2f, 0.2f, 0.2f}, m, 5);
    physics.GetWorld()->AddEntity(body, true);
    return body;
  };
  CPhysicsBody* centre = box_at(0.0f);
  CPhysicsBody* beside = box_at(1.0f);
  const kit::Vec3 c = centre->GetCenterOfMassInWorld();
  CExplosionEffect effect(Vector3{c.x, c.y, c.z});
  effect.radius = 9.0f;
  effect.push_strength = 4.0f;
  effect.parts = explosion_part::kPush;
  effect.update_count = 2;  // past the first two updates: the push runs
  EXPECT_TRUE(effect.Update(1.0f / 30.0f));
  EXPECT_EQ(effect.Result().bodies_pushed, 1);
  physics.GetWorld()->StepSubsteps(1.0f / 30.0f, 1);
  const kit::Vec3 still = centre->GetLinearVelocity();
  const kit::Vec3 moved = beside->GetLinearVelocity();
  EXPECT_TRUE(std::isfinite(still.x) && std::isfinite(still.y) && std::isfinite(still.z));
  EXPECT_EQ(still.x, 0.0f);
  EXPECT_EQ(still.z, 0.0f);
  EXPECT_GT(moved.x, 0.0f);
  for (CPhysicsBody* body : {centre, beside}) {
    physics.GetWorld()->RemoveEntity(body);
    body->RemoveReference();
  }
  physics.ShutdownLevel();
}

}  // namespace
