// Debris bodies: the delay, flight, coming to rest, the random spin of an
// impulse; the simulation's ownership; the world pass stepping each
// simulation once a frame, and the level start emptying the world query's
// container.
#include "world/debris.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/time/game_random.h"
#include "world/render_services.h"
#include "world/world_services.h"

namespace {

class CountingShard : public CRigidShard {
 public:
  void Place(const Matrix44* frame) override {
    ++places;
    CRigidShard::Place(frame);
  }
  int places = 0;
};

CountingShard MakeShard() {
  CountingShard shard;
  shard.kind = CDebrisBody::kMovesNode;
  shard.SetMass(1.0f);
  shard.spin_damping = 1.0f;
  shard.rest_speed = 0.5f;
  shard.spin_factor = 0.01f;
  return shard;
}

TEST(DebrisTest, ABodyWaitsOutItsDelayAndAnImpulseMeanwhileOnlySpinsIt) {
  CountingShard shard = MakeShard();
  shard.delay = 0.1f;
  shard.AddImpulse(0.0f, 10.0f, 0.0f);
  EXPECT_EQ(shard.momentum.y, 0.0f);
  const Vector3 spin = shard.spin;
  EXPECT_GT(spin.x + spin.y + spin.z, 0.0f);
  shard.Integrate(0.05f);
  EXPECT_EQ(shard.position.y, 0.0f);
  EXPECT_EQ(shard.angles.x, 0.0f);
  shard.Integrate(0.06f);
  EXPECT_EQ(shard.delay, 0.0f);
  EXPECT_EQ(shard.position.y, 0.0f);
  // Then it falls under gravity of 5 and spins.
  shard.Integrate(0.1f);  // the force is set
  shard.Integrate(0.1f);  // the momentum takes it
  shard.Integrate(0.1f);  // the position follows
  EXPECT_LT(shard.position.y, 0.0f);
  EXPECT_NE(shard.angles.x + shard.angles.y + shard.angles.z, 0.0f);
}

TEST(DebrisTest, DragSlowsOnlyTheHorizontalMomentum) {
  CountingShard shard = MakeShard();
  shard.AddImpulse(2.0f, 2.0f, 2.0f);
  shard.Integrate(0.5f);
  EXPECT_FLOAT_EQ(shard.momentum.x, 2.0f * (1.0f - 0.3f * 0.5f));
  EXPECT_FLOAT_EQ(shard.momentum.z, 2.0f * (1.0f - 0.3f * 0.5f));
  EXPECT_FLOAT_EQ(shard.momentum.y, 2.0f);
  EXPECT_FLOAT_EQ(shard.force.y, -5.0f);
}

TEST(DebrisTest, ALandedSlowBodyIsPlacedOnceMoreThenRests) {
  CountingShard shard = MakeShard();
  shard.landed = 1;
  shard.velocity = Vector3{0.1f, 0.0f, 0.0f};
  shard.spin = Vector3{3, 3, 3};
  shard.Integrate(0.1f);
  EXPECT_EQ(shard.places, 1);
  EXPECT_EQ(shard.resting, 1);
  EXPECT_EQ(shard.spin.x, 0.0f);
  shard.Integrate(0.1f);
  EXPECT_EQ(shard.places, 1);
}

TEST(DebrisTest, ImpulseSpinBoundsAndDraws) {
  const struct {
    float y;
    uint32_t n;
  } cases[] = {{3.0f, 1}, {10.0f, 20}, {0.0f, 1}, {1e20f, 2147483520u}};
  for (const auto& c : cases) EXPECT_EQ(ShardSpinBound(0.0f, c.y, 0.0f, 1.0f, 0.01f), c.n) << c.y;
  EXPECT_EQ(ShardSpinBound(0.0f, NAN, 0.0f, 1.0f, 0.01f), 1u);

  // The impulse of 10 adds r3 mod 20, r2 mod 20, r1 mod 20 from the particle
  // generator, and takes exactly three draws; that of 3 adds nothing.
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kParticles);
  CRandom copy = random;
  const uint32_t r1 = copy.NextU32(), r2 = copy.NextU32(), r3 = copy.NextU32();
  CountingShard shard = MakeShard();
  shard.AddImpulse(0.0f, 10.0f, 0.0f);
  EXPECT_EQ(random.GetState(), copy.GetState());
  EXPECT_EQ(shard.spin.x, static_cast<float>(r3 % 20));
  EXPECT_EQ(shard.spin.y, static_cast<float>(r2 % 20));
  EXPECT_EQ(shard.spin.z, static_cast<float>(r1 % 20));
  EXPECT_EQ(shard.velocity.y, 10.0f);
  CountingShard quiet = MakeShard();
  quiet.AddImpulse(0.0f, 3.0f, 0.0f);
  EXPECT_EQ(quiet.spin.x + quiet.spin.y + quiet.spin.z, 0.0f);
}

TEST(DebrisTest, AGlassShardTurnsItsTriangleAboutItsCentre) {
  Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  CRigidShard* shard = CRigidShard::MakeGlassShard(&corners[0], &corners[1], &corners[2]);
  EXPECT_EQ(shard->kind, CDebrisBody::kMovesTriangle);
  EXPECT_EQ(shard->bounce, 0.4f);
  shard->position = Vector3{5, 5, 5};
  shard->spin = Vector3{0, 0, 1};
  shard->Integrate(0.1f);
  const Matrix44 frame{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  shard->Place(&frame);
  // The centroid is at the body's position and the edge lengths are kept.
  const float cx = (corners[0].x + corners[1].x + corners[2].x) / 3.0f;
  EXPECT_NEAR(cx, 5.0f, 1e-5f);
  const float edge = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  EXPECT_NEAR(edge, 1.0f, 1e-5f);
  shard->~CRigidShard();
  MemFree(shard);
}

// A simulation that steps its bodies and counts its steps.
class CountingSimulation : public CDebrisSimulation {
 public:
  void Step(float dt) override {
    ++steps;
    for (CDebrisBody* body = bodies; body != nullptr; body = body->next) body->Integrate(dt);
  }
  int steps = 0;
};

TEST(DebrisTest, TheWorldPassStepsEachListedSimulationOnceAndTheListOwnsNothing) {
  CWorldLists lists;
  CountingSimulation a, b;
  Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  a.AddBody(CRigidShard::MakeGlassShard(&corners[0], &corners[1], &corners[2]));
  a.AddBody(CRigidShard::MakeGlassShard(&corners[0], &corners[1], &corners[2]));
  EXPECT_EQ(a.BodyCount(), 2);
  a.AddBlock(64);
  lists.Add(&a);
  lists.Add(&b);
  UpdateWorldPass(lists, 0.033f);
  EXPECT_EQ(a.steps, 1);
  EXPECT_EQ(b.steps, 1);
  lists.Remove(&b);
  UpdateWorldPass(lists, 0.033f);
  EXPECT_EQ(a.steps, 2);
  EXPECT_EQ(b.steps, 1);
  FreeDeferredList(lists);
  EXPECT_TRUE(lists.simulations.empty());
  // `a` frees its two shards and its block as it goes (AddressSanitizer
  // reports a leak or a double free otherwise).
}

// A simulation an earlier level left listed is not stepped by the next
// level: its start empties the world query's container, which the next
// simulation joins as it starts.
TEST(DebrisTest, ALevelStartEmptiesTheWorldQuerysContainer) {
  CWorldQuery& query = CWorldQuery::Get();
  CountingSimulation left, next;
  query.deferred.Add(&left);
  query.BuildTables();
  EXPECT_TRUE(query.deferred.simulations.empty());
  EXPECT_EQ(query.tables_built, 1);
  query.deferred.Add(&next);
  UpdateWorldPass(query.deferred, 0.033f);
  EXPECT_EQ(left.steps, 0);
  EXPECT_EQ(next.steps, 1);
  FreeDeferredList(query.deferred);
}

}  // namespace
