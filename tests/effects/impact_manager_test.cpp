#include "effects/impacts/impact_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/impacts/bullet_tracer.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

class ImpactManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { impacts.BuildImpactTable(); }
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
    CRandom copy = effects;
    ASSERT_TRUE(impacts.SpawnImpact(c.far, c.at, false, 0, false));
    if (c.draws) copy.NextU32();
    EXPECT_EQ(effects.NextU32(), copy.NextU32());
    // The logic generators never move.
    EXPECT_EQ(CGameRandom::Get().GetSnapshotWords(), logic);
  }
}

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
  for (int i = 0; i < 80; ++i) impacts.AddShellCase(new CShellCasing(Vector3{0, 0, 0}, m, m, 1.0f));
  impacts.UpdateEnvironment(0.033f);
  int flagged = 0, index = 0;
  for (CShellCasing* shell : impacts.shell_cases) {
    if (shell->BudgetFlags() > 0) {
      ++flagged;
      EXPECT_LT(index, 5);
    }
    ++index;
  }
  EXPECT_EQ(flagged, 5);
  // Their countdown goes on; within two seconds the surplus is gone.
  for (int i = 0; i < 70; ++i) impacts.UpdateEnvironment(0.033f);
  EXPECT_EQ(impacts.shell_cases.Count(), 75);
}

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
  clock.StartLevel();
  EXPECT_EQ(clock.focus_unit, 0u);
}

}  // namespace
