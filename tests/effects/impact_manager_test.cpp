/*
 * Checks bullet impacts, collision dust, tracers, ejected shell cases, body-part records and the
 * effects clock with no level package loaded. The impact tests share the CImpactManager singleton:
 * the fixture builds its surface table before each test and tears the manager down afterwards,
 * while tests that read its running counters compare differences. Shell cases are driven in two
 * ways, alone through Update with the budget verdict passed in, and through the manager's
 * UpdateEnvironment, which picks the surplus itself. Landing and resting need ground, so those
 * tests start a physics level and add a fixed slab to it. Tests that read a random generator or a
 * static counter take a copy or a starting value first, because that state outlives a single test.
 */
#include "effects/impacts/impact_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/impacts/bullet_tracer.h"
#include "effects/impacts/shell_casing.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"

namespace {

class ImpactManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { impacts.BuildImpactTable(); }
  // The manager outlives the test, so its lists must be emptied here: later tests expect
  // first_effects, shell_cases and body_parts to start empty. The particle effects that impacts
  // spawned belong to another manager and are released separately.
  void TearDown() override {
    impacts.Teardown();
    CParticleEffectManager::Get().ReleaseLevelEffects();
  }
  CImpactManager& impacts = CImpactManager::Get();
};

TEST_F(ImpactManagerTest, SurfacesGiveTheirEffectAndCueByImpactSize) {
  struct Case {
    int32_t surface;
    float size;
    const char* effect;  // null: none
    const char* cue;
  } cases[] = {
      {1, 0.1f, "bullet_hit_metal", "weapons::wpn_bullet_hits_metal"},
      {1, 0.1001f, "bullet_hit_metal_hv", "weapons::wpn_bullet_hits_metal"},
      {3, 0.1f, nullptr, "weapons::wpn_bullet_hits_glass"},
      {3, 0.5f, "bullet_hit_glass_hv", "weapons::wpn_bullet_hits_glass"},
      {4, 0.05f, "bullet_hit_cement", "weapons::wpn_bullet_hits_gravel"},
      {10, 0.1f, "bullet_hit_stone", "weapons::wpn_bullet_hits_tile"},
      {12, 0.2f, "bullet_hit_dirt_hv", "weapons::wpn_bullet_hits_dirt"},
      {13, 0.1f, "bullet_hit_cement_dark", "weapons::wpn_bullet_hits_dirt"},
      {16, 0.2f, "bullet_hit_water_biggun", "weapons::bullet_hits_water"},
      {0, 0.1f, nullptr, nullptr},
      {11, 0.5f, nullptr, nullptr},
      {14, 0.1f, nullptr, nullptr},
      {15, 0.1f, nullptr, nullptr},
      {17, 0.5f, nullptr, nullptr},
      {-3, 0.5f, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    const SurfaceImpact s = impacts.LookUpSurface(c.surface, c.size);
    EXPECT_EQ(s.effect, c.effect != nullptr ? CrcString(0, c.effect) : 0u);
    EXPECT_EQ(s.cue, c.cue != nullptr ? CrcString(0, c.cue) : 0u);
  }
  EXPECT_EQ(impacts.ImpactEffect(2), 0u);
  EXPECT_EQ(impacts.ImpactEffect(25), CrcString(0, "dust_hit_xl"));
}

// SpawnImpact takes the far end first and the start second. Ends 0.005 apart give no usable
// direction, so the call returns false before it counts a shot or adds to first_effects.
TEST_F(ImpactManagerTest, PointsTooCloseMakeNoShot) {
  const uint32_t shots = impacts.shots;
  EXPECT_FALSE(impacts.SpawnImpact(Vector3{0, 0, 0.005f}, Vector3{0, 0, 0}, true, 1, true));
  EXPECT_EQ(impacts.first_effects.Count(), 0);
  EXPECT_EQ(impacts.shots, shots);
  EXPECT_TRUE(impacts.SpawnImpact(Vector3{0, 0, 5}, Vector3{0, 0, 0}, true, 0, false));
  EXPECT_EQ(impacts.first_effects.Count(), 1);
  // A vertical shot still gets a frame (the world's X in place of the null
  // horizontal).
  EXPECT_TRUE(impacts.SpawnImpact(Vector3{0, 5, 0}, Vector3{0, 0, 0}, false, 0, true));
}

// A launcher's launch effect is the shot's effect at the muzzle without a
// tracer; only flag 1 spawns it, and points too close spawn nothing.
TEST_F(ImpactManagerTest, ALaunchEffectIsTheShotsEffectWithoutATracer) {
  struct Case {
    const char* what;
    Vector3 target;
    int32_t flag;
    uint32_t shots, spawned;
  } cases[] = {
      {"flag 1", {0, 1, 8}, 1, 1, 1},
      {"flag 0", {0, 1, 8}, 0, 1, 0},
      {"target on the muzzle", {0, 1, 0.005f}, 1, 0, 0},
  };
  const uint32_t effect = CrcString(0, "smoke_launch");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters run on from earlier cases and tests, so each case measures only its own
    // increase. With flag 0 the shot is still counted but no effect is spawned; with the target on
    // the muzzle neither happens.
    const uint32_t shots = impacts.shots, spawned = impacts.effects_spawned;
    const size_t live = CParticleEffectManager::Get().Spawned().size();
    impacts.SpawnEffectToward(effect, Vector3{0, 1, 0}, c.target, c.flag);
    EXPECT_EQ(impacts.shots - shots, c.shots);
    EXPECT_EQ(impacts.effects_spawned - spawned, c.spawned);
    EXPECT_EQ(CParticleEffectManager::Get().Spawned().size() - live, c.spawned);
    EXPECT_EQ(impacts.first_effects.Count(), 0) << "no tracer";
  }
}

// The whizz depends on the shot's closest approach to the viewer, which must be under 6, and on
// its start, which must be more than 2 away. The shot from z = 7 to z = 20 is never nearer than
// its start, so it draws nothing.
TEST_F(ImpactManagerTest, TheWhizzDrawsOnlyForShotsPassingCloseByTheViewer) {
  // Without a renderer the viewer stands at the origin.
  struct Case {
    const char* what;
    Vector3 at, far;
    bool draws;
  } cases[] = {
      {"passing at 3", {3, 0, -10}, {3, 0, 10}, true},
      {"starting 2.0 from the viewer", {2, 0, 0}, {2, 0, 10}, false},
      {"starting just beyond 2.0", {2.01f, 0, 0}, {2.01f, 0, 10}, true},
      {"passing at 6.0", {6, 0, -10}, {6, 0, 10}, false},
      {"passing at 5.9", {5.9f, 0, -10}, {5.9f, 0, 10}, true},
      {"moving away", {0, 0, 7}, {0, 0, 20}, false},
  };
  CRandom& effects = CGameRandom::Get().Generator(CGameRandom::kParticles);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CGameRandom::SnapshotWords logic = CGameRandom::Get().GetSnapshotWords();
    // The copy predicts the generator's state: it is stepped once when a whizz should draw, so the
    // next numbers match only if SpawnImpact drew exactly that many.
    CRandom copy = effects;
    ASSERT_TRUE(impacts.SpawnImpact(c.far, c.at, false, 0, false));
    if (c.draws) copy.NextU32();
    // This check itself advances the particle generator, yet the snapshot words below must still
    // be equal, so they cannot include that generator's state.
    EXPECT_EQ(effects.NextU32(), copy.NextU32());
    // The logic generators never move.
    EXPECT_EQ(CGameRandom::Get().GetSnapshotWords(), logic);
  }
}

// Speed and mass together choose the dust. A mass of 300 gives "dust_hit_m" at speed 1 but
// "dust_hit_l" at -4, so a negative speed is not taken as a slower one. Speed 6 lifts even a mass
// of 10 to "dust_hit_m".
TEST_F(ImpactManagerTest, CollisionDustBySpeedAndMass) {
  struct Case {
    float speed, mass;
    const char* dust;
  } cases[] = {{1.0f, 10.0f, "dust_hit_s"},  {1.0f, 300.0f, "dust_hit_m"},   {-4.0f, 300.0f, "dust_hit_l"},
               {-4.0f, 50.0f, "dust_hit_s"}, {10.0f, 600.0f, "dust_hit_xl"}, {6.0f, 10.0f, "dust_hit_m"}};
  for (const Case& c : cases) {
    impacts.SpawnCollisionImpact(CrcString(0, "thump"), Vector3{0, 0, 0}, c.speed, c.mass);
    EXPECT_EQ(impacts.last_collision_dust, CrcString(0, c.dust)) << c.speed << " " << c.mass;
  }
}

// The 10-unit flight takes 0.14 s: 0.07 s brings the head to 5, and 0.056 s more brings it to 9.
// The last 0.02 s would overshoot, so the head is clamped to 10 and Update returns false. The tail
// stays at 0.6 of the head's distance, as in 5.4 for 9.
TEST(BulletTracerTest, TheHeadRunsToTheEndAndTheStreakFadesThere) {
  CBulletTracer tracer(Vector3{0, 0, 0}, Vector3{10, 0, 0});
  struct Step {
    float seconds;
    bool alive;
    float head, tail;
  } steps[] = {{0.07f, true, 5.0f, 3.0f}, {0.056f, true, 9.0f, 5.4f}, {0.02f, false, 10.0f, 6.0f}};
  for (const Step& s : steps) {
    EXPECT_EQ(tracer.Update(s.seconds), s.alive);
    tracer.Advance();
    EXPECT_NEAR(tracer.Head().x, s.head, 1e-4f);
    EXPECT_NEAR(tracer.Tail().x, s.tail, 1e-4f);
    EXPECT_LE(tracer.Head().x, 10.0f);
  }
  EXPECT_EQ(tracer.HeadAlpha(), 0);
}

TEST_F(ImpactManagerTest, ShellCasesOverTheBudgetAreFlaggedOldestFirst) {
  Matrix44 m{};
  // AddShellCase is called directly because EjectShellCase makes nothing without a model. The
  // manager takes over the pointers, so the test releases none of them.
  for (int i = 0; i < 80; ++i) impacts.AddShellCase(new CShellCasing(Vector3{0, 0, 0}, m, m, 1.0f));
  impacts.UpdateEnvironment(0.033f);
  int flagged = 0, index = 0;
  for (CShellCasing* shell : impacts.shell_cases) {
    if (shell->BudgetFlags() > 0) {
      ++flagged;
      // The list runs from oldest to newest, so 80 cases against a budget of 75 must flag indices
      // 0 to 4.
      EXPECT_LT(index, 5);
    }
    ++index;
  }
  EXPECT_EQ(flagged, 5);
  // Their countdown goes on; within two seconds the surplus is gone.
  for (int i = 0; i < 70; ++i) impacts.UpdateEnvironment(0.033f);
  EXPECT_EQ(impacts.shell_cases.Count(), 75);
}

// An identity matrix: the first axis, along which a case is thrown, is the world's X.
Matrix44 AlongX() {
  Matrix44 m{};
  m.m[0] = 1.0f;
  m.m[5] = 1.0f;
  m.m[10] = 1.0f;
  m.m[15] = 1.0f;
  return m;
}

TEST(ShellCasingTest, ACaseLeavesThePortAlongItsAxisAtAboutTheGivenSpeed) {
  const Matrix44 m = AlongX();
  const int32_t live = CShellCasing::live;
  // The launch speed varies around the given 1.0 by up to a quarter either way, so several cases
  // are tried against the range from 0.75 to 1.25.
  for (int i = 0; i < 20; ++i) {
    auto* shell = new CShellCasing(Vector3{1, 2, 3}, m, m, 1.0f);
    EXPECT_EQ(CShellCasing::live, live + 1);
    EXPECT_EQ(shell->Position().x, 1.0f);
    EXPECT_EQ(shell->World().m[12], 1.0f);
    EXPECT_EQ(shell->World().m[13], 2.0f);
    const Vector3 v = shell->Velocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    EXPECT_GE(speed, 0.75f - 1e-5f);
    EXPECT_LE(speed, 1.25f + 1e-5f);
    EXPECT_GT(v.x, 0.0f) << "thrown out along the port's first axis";
    EXPECT_TRUE(shell->InFirstFlight());
    EXPECT_FALSE(shell->Resting());
    EXPECT_FALSE(shell->CountingDown());
    EXPECT_EQ(shell->Opacity(), 2.0f);
    shell->Release();
  }
  // Each Release above must have destroyed its case, or the live count would end above where it
  // began.
  EXPECT_EQ(CShellCasing::live, live);
}

TEST(ShellCasingTest, TheCountdownOnceStartedRunsOutWhateverTheBudgetSays) {
  const Matrix44 m = AlongX();
  struct Step {
    float seconds;
    bool overBudget;
    bool alive;
    float life;
  } steps[] = {
      {0.5f, false, true, 2.0f},  // within the budget it stays, flying or not
      {0.5f, true, true, 1.5f},   // over it: two seconds from now
      {1.0f, false, true, 0.5f},  // back within: the countdown goes on
      {0.6f, false, false, -0.1f},
  };
  auto* shell = new CShellCasing(Vector3{0, 2, 0}, m, m, 1.0f);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.seconds);
    EXPECT_EQ(shell->Update(s.seconds, s.overBudget), s.alive);
    // Opacity returns the seconds left without clamping, which is why it reads 2.0 before a
    // countdown starts. The last step takes 0.5 down to -0.1, and Update then returns false.
    EXPECT_NEAR(shell->Opacity(), s.life, 1e-5f);
  }
  // A false result from Update does not free the case; the holder still has to release it.
  shell->Release();
}

TEST(ShellCasingTest, ACaseLostBelowTheWorldRestsThere) {
  const Matrix44 m = AlongX();
  auto* shell = new CShellCasing(Vector3{0, -60, 0}, m, m, 1.0f);
  // Coming to rest does not end a case: within the budget it stays alive, even down here.
  EXPECT_TRUE(shell->Update(0.033f, false));
  EXPECT_TRUE(shell->Resting());
  const Vector3 p = shell->Position();
  for (int i = 0; i < 40; ++i) shell->Update(0.033f, false);
  EXPECT_EQ(shell->Position().y, p.y) << "a case lost below the world stays put";
  shell->Release();
}

// Cases over fixed boxes in a physics world of their own.
class ShellCasingWorldTest : public ::testing::Test {
 protected:
  // Shutting down first lets SetUp run again while a level is already up, as the slope test does
  // for each of its cases.
  void SetUp() override {
    CPhysicsManager::Get().ShutdownLevel();
    ASSERT_TRUE(CPhysicsManager::Get().InitLevel());
    // As at a level start: the level's first landing is heard.
    CShellCasing::bounceCounter = CShellCasing::kBounceGap;
  }
  void TearDown() override {
    // Each body leaves the world and gives up the fixture's reference while the world still
    // exists; ShutdownLevel comes after. The vector keeps its old pointers.
    for (CPhysicsBody* body : bodies_) {
      CPhysicsManager::Get().GetWorld()->RemoveEntity(body);
      body->RemoveReference();
    }
    CPhysicsManager::Get().ShutdownLevel();
    CShellCasing::bounceCounter = CShellCasing::kBounceGap;
  }
  // A slab 2 m thick whose top face passes through the origin, tilted
  // `degrees` about the z axis.
  void AddGround(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    Matrix44 m{};
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    // The centre lies one half-thickness below the origin along the slab's own up axis (-s, c). At
    // 45 degrees that puts it at (0.707, -0.707), and adding the up axis brings the top face back
    // to the origin.
    m.m[12] = s;
    m.m[13] = -c;
    CPhysicsBody* body = MakeFixedBoxBody({60.0f, 1.0f, 60.0f}, m, 5);
    body->SetCollisionFilter(collision_layer::kLevelMesh, 0);
    CPhysicsManager::Get().GetWorld()->AddEntity(body, true);
    bodies_.push_back(body);
  }
  // Frames of 1/30 s until the case's first landing; false when it has not
  // landed within ten seconds.
  static bool FirstLanding(CShellCasing* shell) {
    // The budget verdict is false throughout, so no countdown can end the case before it lands.
    for (int i = 0; i < 300; ++i) {
      shell->Update(1.0f / 30.0f, false);
      if (!shell->InFirstFlight()) return true;
    }
    return false;
  }
  std::vector<CPhysicsBody*> bodies_;
};

// The first landing of the level is heard (the counter goes back to 0); the
// next ten are silent, counting up to the gap; the one after them is heard.
TEST_F(ShellCasingWorldTest, OneFirstLandingInElevenIsHeard) {
  AddGround(0.0f);
  const Matrix44 m = AlongX();
  // Counter values after each landing: the first takes it from the gap to 0, landings 2 to 11
  // count 1 to 10, and the twelfth is heard and starts again at 0.
  const int32_t after[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1};
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(testing::Message() << "landing " << i + 1);
    // Each case drops at its own z, from -6 to 6, and the low speed of 0.1 keeps it well within
    // the slab.
    auto* shell = new CShellCasing(Vector3{0.0f, 2.0f, static_cast<float>(i) - 6.0f}, m, m, 0.1f);
    const bool landed = FirstLanding(shell);
    EXPECT_TRUE(landed) << shell->Position().x << ", " << shell->Position().y << ", " << shell->Velocity().y;
    EXPECT_EQ(CShellCasing::bounceCounter, after[i]);
    // Its later bounces are no first landings: the counter stays.
    for (int f = 0; f < 60; ++f) shell->Update(1.0f / 30.0f, false);
    EXPECT_EQ(CShellCasing::bounceCounter, after[i]);
    shell->Release();
  }
}

// A case rests only on ground flatter than N.y = 0.8, and only once a
// bounce leaves it slow: on level ground and on a gentle 3 degree slope it
// comes to rest on the surface, on a 45 degree slope (N.y = 0.707) it
// bounces and slides but never rests.
TEST_F(ShellCasingWorldTest, ACaseRestsOnLevelGroundButNeverOnAFortyFiveDegreeSlope) {
  struct Case {
    float degrees;
    bool rests;
  };
  const Case cases[] = {{0.0f, true}, {3.0f, true}, {45.0f, false}};
  const Matrix44 m = AlongX();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // Run by hand so that each slope gets a fresh world with only its own slab; otherwise the
    // level slab would still lie under the tilted ones.
    SetUp();
    AddGround(c.degrees);
    auto* shell = new CShellCasing(Vector3{0.0f, 2.0f, 0.0f}, m, m, 0.1f);
    EXPECT_TRUE(FirstLanding(shell));
    bool rested = false;
    for (int f = 0; f < 150; ++f) {
      shell->Update(1.0f / 30.0f, false);
      // Leave before reading Resting: a case far below the world also counts as resting, which
      // would pass for a rest on the slope.
      if (shell->Position().y < -40.0f) break;  // slid off the slab
      rested = rested || shell->Resting();
    }
    EXPECT_EQ(rested, c.rests);
    EXPECT_TRUE(std::isfinite(shell->Position().x) && std::isfinite(shell->Position().y));
    shell->Release();
    TearDown();
    // TearDown has already released these bodies but left their pointers in the vector. Without
    // the clear, the next TearDown, including the framework's own at the end, would release them a
    // second time.
    bodies_.clear();
  }
}

// EjectShellCase reports false and adds nothing when there is no model, so the draw that follows
// has nothing to count.
TEST_F(ImpactManagerTest, WithoutAShellCaseModelNoCaseIsMadeOrDrawn) {
  ASSERT_EQ(impacts.shell_model, nullptr) << "no level package is loaded";
  const Matrix44 m = AlongX();
  EXPECT_FALSE(impacts.EjectShellCase(Vector3{0, 1, 0}, m, m, 1.0f));
  EXPECT_EQ(impacts.shell_cases.Count(), 0);
  EXPECT_EQ(impacts.DrawShellCases(), 0);
}

// Points alternate between bottom (even) and top (odd), one pair every 18 degrees starting at +X,
// and pair 20 repeats pair 0 to close the strip. With centre x 5, bottom radius 2 and top radius
// 0.5, points 40 and 41 lie at x = 7 and 5.5. A zero radius gives a cone.
TEST_F(ImpactManagerTest, TheMarkerCylinderHasTwentyStepsAndAClosingPair) {
  ASSERT_TRUE(impacts.MarkerBuilt());
  struct Case {
    float bottom, top, height;
  } cases[] = {{1.0f, 1.0f, 2.0f}, {2.0f, 0.5f, 1.0f}, {0.0f, 3.0f, 0.5f}};
  for (const Case& c : cases) {
    Vector3 points[CImpactManager::kMarkerPoints];
    const Vector3 centre{5, 1, -2};
    impacts.MarkerPoints(centre, c.bottom, c.top, c.height, points);
    for (int i = 0; i < CImpactManager::kMarkerPoints; ++i) {
      SCOPED_TRACE(i);
      const bool top = (i & 1) != 0;
      const float radius = top ? c.top : c.bottom;
      EXPECT_FLOAT_EQ(points[i].y, centre.y + (top ? c.height : 0.0f));
      const float dx = points[i].x - centre.x, dz = points[i].z - centre.z;
      EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), radius, 1e-5f);
    }
    // The strip closes where it began.
    EXPECT_FLOAT_EQ(points[40].x, centre.x + c.bottom);
    EXPECT_FLOAT_EQ(points[41].x, centre.x + c.top);
    EXPECT_FLOAT_EQ(points[0].x, points[40].x);
  }
}

// With no level loaded there is no chunk prop to create, yet the record is still added with its
// full 120 s. The next update drops it for the missing prop, long before its time is up.
TEST_F(ImpactManagerTest, ABodyPartBurstWithoutAPropIsDroppedAtTheNextFrame) {
  impacts.SpawnBodyParts(Vector3{1, 0, 1});
  ASSERT_EQ(impacts.body_parts.Count(), 1);
  EXPECT_FLOAT_EQ(impacts.body_parts.Head()->value->seconds, 120.0f);
  impacts.UpdateEnvironment(0.033f);
  EXPECT_EQ(impacts.body_parts.Count(), 0);
}

TEST(EffectsClockTest, TheClockAddsGameStepsAndResets) {
  CEffectsManager& clock = CEffectsManager::Get();
  clock.ResetClock();
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(clock.Update(0.033f));
  EXPECT_NEAR(clock.elapsed, 0.99f, 1e-4f);
  EXPECT_FLOAT_EQ(clock.last_step, 0.033f);
  clock.ResetClock();
  EXPECT_EQ(clock.elapsed, 0.0f);
  clock.SetFocusUnit(42);
  // Starting a level forgets the focus unit of the one before; zero means none is set.
  clock.StartLevel();
  EXPECT_EQ(clock.focus_unit, 0u);
}

// The subsystems' teardown frees what the manager keeps: its emitter
// records, with their memory.
TEST(EffectsClockTest, FreeAllEmptiesTheManagersList) {
  CEffectsManager& manager = CEffectsManager::Get();
  // A whole record of a type that creates nothing.
  uint8_t record[EnvironmentEmitterRecord::kBytes] = {1, 2, 3, 4, 5, 6, 7, 8};
  manager.CreateEnvironmentEmitter(record, sizeof record);
  ASSERT_FALSE(manager.emitters.empty());
  manager.FreeAll();
  EXPECT_EQ(manager.entries, 0u);
  EXPECT_TRUE(manager.emitters.empty());
  // Emptying the list alone could leave its storage allocated, so the capacity is checked as well
  // as the contents.
  EXPECT_EQ(manager.emitters.capacity(), 0u);
}

}  // namespace
