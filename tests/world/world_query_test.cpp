// The world's ray queries against a real physics world: a wall of the
// level mesh's layer across the x axis and, where a case asks, a replicated
// smoke puff before or beyond it. A general ray with no outputs still
// answers; a sight line through smoke is blocked by the smoke only up to
// the solid hit, and the smoke beyond the wall is never asked about.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text/crc_string.h"
#include "effects/particle_test_support.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_pool.h"
#include "physics/physics_manager.h"
#include "world/fixed_box_body.h"
#include "world/render_services.h"

namespace {

// The wall's near face lies at x = 5.
constexpr float kWallFace = 5.0f;

class WorldQueryTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    CPhysicsManager::Get().ShutdownLevel();
    ASSERT_TRUE(CPhysicsManager::Get().InitLevel());
    bodies_.push_back(AddFixedBox(Vector3{kWallFace + 0.5f, 0.0f, 0.0f}, Vector3{0.5f, 5.0f, 5.0f}, 0));
    ClearSmoke();
  }
  void TearDown() override {
    ClearSmoke();
    RemoveFixedBoxes(bodies_);
    CPhysicsManager::Get().ShutdownLevel();
    ParticleTest::TearDown();
  }
  // Every effect gone, the puffs held here let go.
  void ClearSmoke() {
    CParticleEffectManager::Get().Reset();
    for (CParticleEffect* cloud : clouds_) cloud->Release();
    clouds_.clear();
    Register("template puff\n count 1 0\n period 0.01\n size 2 0\n texture default\n stage\n  duration 30 0\n"
             "  size 2 0\n");
  }
  // A replicated puff of radius 1 at `at`, held here; its particle's centre.
  Vector3 Smoke(const Vector3& at) {
    CParticleEffectManager& manager = CParticleEffectManager::Get();
    CParticleEffect* cloud = manager.SpawnReplicatedEffect(CrcString(0, "puff"), at);
    cloud->AddRef();
    clouds_.push_back(cloud);
    for (int i = 0; i < 3; ++i) manager.Update(0.02f);
    Vector3 centre = at;
    EXPECT_EQ(cloud->CountParticles(), 1);
    if (cloud->Emitters().empty()) return centre;
    cloud->Emitters()[0]->ForEachParticle([&](const CParticle& p) { centre = p.position; });
    return centre;
  }
  CWorldQuery& query_ = CWorldQuery::Get();
  std::vector<CPhysicsBody*> bodies_;
  std::vector<CParticleEffect*> clouds_;
};

TEST_F(WorldQueryTest, ARayCastAnswersWithOrWithoutOutputsAndWritesNothingOnAMiss) {
  const Vector3 from{0, 0, 0};
  EXPECT_TRUE(query_.RayCast(from, Vector3{10, 0, 0}, nullptr, nullptr, nullptr)) << "all outputs null";
  Vector3 point{9, 9, 9}, normal{9, 9, 9};
  float fraction = 9.0f;
  ASSERT_TRUE(query_.RayCast(from, Vector3{10, 0, 0}, &point, &normal, &fraction));
  EXPECT_NEAR(point.x, kWallFace, 1e-3f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-3f);
  EXPECT_NEAR(fraction, 0.5f, 1e-3f);
  // Past the wall's side: no hit, and the outputs keep what they held.
  point = normal = Vector3{7, 7, 7};
  fraction = 7.0f;
  EXPECT_FALSE(query_.RayCast(Vector3{0, 0, 8}, Vector3{10, 0, 8}, &point, &normal, &fraction));
  EXPECT_EQ(point.x, 7.0f);
  EXPECT_EQ(normal.y, 7.0f);
  EXPECT_EQ(fraction, 7.0f);
  // A segment of no length answers no hit.
  EXPECT_FALSE(query_.RayCast(from, from, nullptr, nullptr, nullptr));
}

TEST_F(WorldQueryTest, SmokeBlocksOnlyUpToTheSolidHit) {
  struct Case {
    const char* what;
    float smoke_x;  // 0: no smoke
    float to_x;
    bool check_smoke;
    bool blocked;
    bool point_is_wall;  // else the smoke's centre, or untouched
  };
  const Case cases[] = {
      {"wall, no smoke", 0.0f, 10.0f, true, true, true},
      {"smoke before the wall", 2.5f, 10.0f, true, true, false},
      {"smoke before the wall, not checked", 2.5f, 10.0f, false, true, true},
      {"smoke beyond the wall is never asked", 8.0f, 10.0f, true, true, true},
      {"smoke alone, segment short of the wall", 2.5f, 4.0f, true, true, false},
      {"smoke alone, not checked", 2.5f, 4.0f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSmoke();
    Vector3 centre{0, 0, 0};
    if (c.smoke_x != 0.0f) centre = Smoke(Vector3{c.smoke_x, 0.0f, 0.0f});
    Vector3 point{-1, -1, -1}, normal{-1, -1, -1};
    const Vector3 from{0, centre.y, 0};
    const Vector3 to{c.to_x, centre.y, 0};
    EXPECT_EQ(query_.LineOfSight(from, to, c.check_smoke, false, &point, &normal), c.blocked);
    EXPECT_EQ(query_.LineOfSightMask12(from, to, c.check_smoke, &point, &normal), c.blocked) << "filter 12";
    if (c.point_is_wall) {
      EXPECT_NEAR(point.x, kWallFace, 1e-3f);
      EXPECT_NEAR(normal.x, -1.0f, 1e-3f);
    } else if (c.blocked) {
      EXPECT_EQ(point.x, centre.x) << "the point where the smoke stops the line";
      EXPECT_EQ(normal.x, -1.0f) << "smoke writes no normal";
    } else {
      EXPECT_EQ(point.x, -1.0f);
    }
  }
  // The short form the fire orders use reads the line free without smoke.
  ClearSmoke();
  EXPECT_TRUE(query_.LineOfSight(Vector3{0, 0, 0}, Vector3{4, 0, 0}));
  EXPECT_FALSE(query_.LineOfSight(Vector3{0, 0, 0}, Vector3{10, 0, 0}));
}

TEST_F(WorldQueryTest, SegmentsThatAreNoNumbersAnswerWithoutAHit) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const Vector3 bad[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
  for (const Vector3& p : bad) {
    Vector3 point{3, 3, 3};
    float fraction = 3.0f;
    EXPECT_FALSE(query_.RayCast(p, Vector3{10, 0, 0}, &point, nullptr, &fraction));
    EXPECT_FALSE(query_.RayCast(Vector3{0, 0, 0}, p, &point, nullptr, &fraction));
    EXPECT_FALSE(query_.LineOfSight(p, Vector3{10, 0, 0}, true, true, &point, nullptr));
    EXPECT_FALSE(query_.LineOfSightMask12(Vector3{0, 0, 0}, p, true, &point, nullptr));
    EXPECT_EQ(point.x, 3.0f);
    EXPECT_EQ(fraction, 3.0f);
  }
}

}  // namespace
