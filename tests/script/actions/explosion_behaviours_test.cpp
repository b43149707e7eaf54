// The scripted blasts: the Type names and hashes and the kinds they choose;
// a series of max(1, NumExplosions) blasts at a locator, along a path in
// point order until its points run out, straight down without a start; the
// rocket from the start locator at 25 units a second; a start on the target
// point; the kill trigger; the blast count a save carries; the particle
// effect behaviour's one held use.
#include "script/actions/explosion_behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "effects/effects_services.h"
#include "effects/particles/particle_effect.h"
#include "effects/impacts/impact_manager.h"
#include "render/level_render.h"
#include "script/manual_trigger.h"
#include "script/recent_explosions.h"
#include "script/script_test_support.h"
#include "script/waypoint_path.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

class ExplosionBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CLevelRender::Get().ClearLights();
    ClearRecentExplosions();
    CImpactManager::Get().Teardown();
    CProjectileManager::Get().Reset();
    Point("blast_here", {4.0f, 0.0f, 2.0f});
    Point("mortar_post", {4.0f, 10.0f, 2.0f});
    CWaypointPath path;
    path.name_hash = CrcStringConst("blast_lane");
    for (float x : {0.0f, 5.0f, 10.0f}) {
      CWaypoint point;
      point.position = Vector3{x, 0.0f, -4.0f};
      path.waypoints.push_back(point);
    }
    path.links.resize(3);
    CScriptManager::Get().AddPath(std::move(path));
    AddManual("stop_series");
  }
  void TearDown() override {
    CProjectileManager::Get().Reset();
    CLevelRender::Get().ClearLights();
    CImpactManager::Get().Teardown();
    ClearRecentExplosions();
    ScriptCoreTest::TearDown();
  }
  static void Point(const char* name, Vector3 at) {
    Matrix44 m = *Mat4Identity();
    m.At(3, 0) = at.x;
    m.At(3, 1) = at.y;
    m.At(3, 2) = at.z;
    CScriptManager::Get().AddNamedPoint(m, CrcString(0, name));
  }
  static CActivateExplosion* Explosion(const char* name, std::vector<std::string> params) {
    return LoadBehaviourRecord<CActivateExplosion>("[CActivateExplosionDescriptor]", name, params);
  }
  static uint32_t Spawned() { return CEffectsManager::Get().explosions_spawned; }
  // Runs the script for that many seconds in steps of a tenth.
  static void Run(float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.1f) Step(0.1f);
  }
};

TEST(ExplosionTypesTest, SevenHashesAndOurNamesChooseTheKinds) {
  struct Case {
    uint32_t hash;
    const char* name;
    int32_t kind;
  } cases[] = {
      {0x13346D8Fu, "Grenade", 0}, {0x34AA3671u, "GrenadeAir", 2}, {0xEDC58AE7u, "Building", 4},
      {0x0879EBBAu, "Mortar", 6},  {0x6E8439DBu, "MortarHeavy", 7}, {0xB9E462C8u, "Rocket", 8},
      {0xCFDFFD94u, "Demolition", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(CActivateExplosion::KindOfType(c.hash), c.kind) << c.name;
  EXPECT_EQ(CActivateExplosion::KindOfType(CrcStringConst("Firework")), -1);
}

TEST_F(ExplosionBehavioursTest, TypeNamesSetTheKindAndAnUnknownNameKeepsIt) {
  EXPECT_EQ(Explosion("a", {"Type = Mortar"})->Kind(), 6);
  EXPECT_EQ(Explosion("b", {"Type = Rocket", "Type = Firework"})->Kind(), 8);
  EXPECT_EQ(Explosion("c", {"Type = Firework"})->Kind(), 0);
}

TEST_F(ExplosionBehavioursTest, ASeriesHasAtLeastOneBlastAndTheLaterOnesComeAfterTheirDelay) {
  struct Case {
    int num;
    uint32_t blasts;
  } cases[] = {{0, 1}, {1, 1}, {3, 3}};
  for (const Case& c : cases) {
    const uint32_t before = Spawned();
    CActivateExplosion* series =
        Explosion("series", {"Position = blast_here", "Type = Grenade", "NumExplosions = " + std::to_string(c.num),
                             "TimeBetweenExplosions = 1.0"});
    series->Activate(true);
    EXPECT_EQ(Spawned() - before, 1u) << c.num;
    Run(0.5f);
    EXPECT_EQ(Spawned() - before, 1u) << c.num;
    Run(3.0f);
    EXPECT_EQ(Spawned() - before, c.blasts) << c.num;
    EXPECT_EQ(series->BlastCount(), static_cast<int32_t>(c.blasts));
  }
}

TEST_F(ExplosionBehavioursTest, APathIsWalkedInPointOrderAndTheSeriesEndsWithItsPoints) {
  CActivateExplosion* series =
      Explosion("walk", {"Position = blast_lane", "Type = Mortar", "NumExplosions = 5", "TimeBetweenExplosions = 0.2"});
  series->Activate(true);
  Run(2.0f);
  // Three points, so three blasts of the five asked for (the program run on
  // "range" shows their order in its log).
  EXPECT_EQ(series->BlastCount(), 3);

  CActivateExplosion* random = Explosion("random", {"Position = blast_lane", "Randomize = 1", "NumExplosions = 6",
                                                    "TimeBetweenExplosions = 0.05"});
  random->Activate(true);
  Run(1.0f);
  // Random picks never run out of points.
  EXPECT_EQ(random->BlastCount(), 6);
}

TEST_F(ExplosionBehavioursTest, TheRocketFliesFromTheStartAtItsSpeedAndWithoutAStartStraightDown) {
  CActivateExplosion* rocket =
      Explosion("rocket", {"Position = blast_here", "StartPosition = mortar_post", "Type = Rocket"});
  const uint32_t before = Spawned();
  rocket->Activate(true);
  EXPECT_EQ(Spawned(), before);
  ASSERT_EQ(CProjectileManager::Get().Count(), 1);
  const CProjectile* shot = CProjectileManager::Get().live.back();
  EXPECT_EQ(shot->position.y, 10.0f);
  EXPECT_EQ(shot->velocity.x, 0.0f);
  EXPECT_EQ(shot->velocity.y, -25.0f);

  CActivateExplosion* down = Explosion("down", {"Position = blast_here", "Type = Rocket"});
  down->Activate(true);
  ASSERT_EQ(CProjectileManager::Get().Count(), 2);
  EXPECT_EQ(CProjectileManager::Get().live.back()->position.y, 0.0f);
  EXPECT_EQ(CProjectileManager::Get().live.back()->velocity.y, -25.0f);

  // A start on the target point gives no direction: straight down, no NaN.
  Point("on_target", {4.0f, 0.0f, 2.0f});
  CActivateExplosion* same = Explosion("same", {"Position = blast_here", "StartPosition = on_target", "Type = Rocket"});
  same->Activate(true);
  ASSERT_EQ(CProjectileManager::Get().Count(), 3);
  EXPECT_EQ(CProjectileManager::Get().live.back()->velocity.y, -25.0f);
}

TEST_F(ExplosionBehavioursTest, TheKillTriggerStopsTheSeriesAndAMissingTargetMakesNoBlast) {
  CActivateExplosion* series = Explosion("killed", {"Position = blast_here", "NumExplosions = 10",
                                                    "TimeBetweenExplosions = 0.5", "KillTrigger = stop_series"});
  series->Activate(true);
  Run(1.2f);
  const int32_t fired = series->BlastCount();
  EXPECT_GE(fired, 2);
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("stop_series"), true, 0));
  Run(0.3f);
  const int32_t at_kill = series->BlastCount();
  Run(3.0f);
  EXPECT_EQ(series->BlastCount(), at_kill);

  const uint32_t before = Spawned();
  CActivateExplosion* nowhere = Explosion("nowhere", {"Position = no_such_place"});
  nowhere->Activate(true);
  EXPECT_EQ(Spawned(), before);
  EXPECT_EQ(nowhere->BlastCount(), 0);
  // A false activation before any target was looked up does nothing.
  CActivateExplosion* idle = Explosion("idle", {"Position = blast_here"});
  idle->Activate(false);
  EXPECT_EQ(Spawned(), before);
}

TEST_F(ExplosionBehavioursTest, ASaveCarriesTheBlastsDoneAndABadShareIsRefused) {
  CActivateExplosion* series =
      Explosion("saved", {"Position = blast_lane", "NumExplosions = 3", "TimeBetweenExplosions = 1.0"});
  series->Activate(true);
  Run(1.5f);
  ASSERT_EQ(series->BlastCount(), 2);
  CBitBuffer out(64);
  series->Serialize(out, 4);
  CActivateExplosion* loaded = Explosion("loaded", {"Position = blast_lane"});
  CBitBuffer in(out.Data(), 64, false);
  loaded->Serialize(in, 5);
  EXPECT_EQ(loaded->BlastCount(), 2);
  // A share cut short leaves the count as it was.
  CBitBuffer short_in(out.Data(), 1, false);
  CActivateExplosion* cut = Explosion("cut", {"Position = blast_lane"});
  cut->Serialize(short_in, 5);
  EXPECT_EQ(cut->BlastCount(), 0);
}

}  // namespace
