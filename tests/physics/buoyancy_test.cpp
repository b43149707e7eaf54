// Floating in the level's water: the push on one sphere, a submerged box's
// eight spheres, which bodies float, and the water's volume and plane as the
// sky file's height makes and moves them.
#include "physics/buoyancy_listener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"

namespace {

constexpr float kPi = 3.14159265f;

// A box body of half side `half` and mass `mass` (0: fixed) at (x, y, 0).
kit::RigidBody* MakeBox(float half, float mass, float x, float y, uint32_t filter,
                        kit::MotionType motion = kit::MotionType::BoxInertia) {
  auto* shape = new kit::BoxShape(kit::Vec3{half, half, half}, 0.05f);
  kit::RigidBodyCinfo info;
  info.shape = shape;
  // A mass of 0 overrides the motion asked for and makes the body fixed; such a body also gets no
  // mass properties below.
  info.motionType = mass > 0.0f ? motion : kit::MotionType::Fixed;
  if (mass > 0.0f) kit::ComputeShapeMassProperties(shape, mass, info);
  info.position = kit::Vec3{x, y, 0.0f};
  info.collisionFilterInfo = filter;
  auto* body = new kit::RigidBody(info);
  // The body keeps its own reference to the shape, so the one from new is given up here. The
  // reference to the body itself passes to the caller.
  shape->RemoveReference();
  return body;
}

// A bare world without the physics manager, so the listener can be tested alone. Bodies given to
// Add belong to the fixture, which takes them out of the world and releases them in TearDown.
class BuoyancyWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { world_ = new kit::World(kit::WorldCinfo{}); }
  void TearDown() override {
    // The listener goes first: the world would still call it, and it works on the volume, whose
    // reference is dropped next. Both stay null in a test that never calls Flood.
    if (listener_ != nullptr) {
      world_->RemoveWorldStepListener(listener_);
      delete listener_;
    }
    if (volume_ != nullptr) volume_->RemoveReference();
    for (kit::RigidBody* body : bodies_) {
      world_->RemoveEntity(body);
      body->RemoveReference();
    }
    world_->RemoveReference();
  }
  kit::RigidBody* Add(kit::RigidBody* body) {
    world_->AddEntity(body);
    bodies_.push_back(body);
    return body;
  }
  // Water at height w over the whole world.
  void Flood(float w) {
    // The volume reaches 50 below the surface: Flood(0) covers y from -50 to 0, so a box at -5
    // lies wholly inside. It has to exist before the listener, which is built on it.
    volume_ = new kit::AabbPhantom(kit::Aabb{{-1000, w - 50, -1000}, {1000, w, 1000}}, 5);
    world_->AddPhantom(volume_);
    listener_ = new CBuoyancyListener(volume_);
    world_->AddWorldStepListener(listener_);
  }
  kit::World* world_ = nullptr;
  kit::AabbPhantom* volume_ = nullptr;
  CBuoyancyListener* listener_ = nullptr;
  std::vector<kit::RigidBody*> bodies_;
};

TEST_F(BuoyancyWorldTest, ASphereIsPushedByTheWaterItsSubmergedCapDisplaces) {
  // The body only receives the force; the sphere's place is passed in separately. The world is not
  // stepped, so the body's own position at y 20 does not matter.
  kit::RigidBody* body = Add(MakeBox(0.5f, 10.0f, 0, 20, 3));
  // The expected force is 9 x 1000 x the volume under water. A cap of depth h has the volume pi
  // h^2 (3r - h) / 3: with the centre at 0.5 and radius 1 the depth is 0.5, which gives 0.6545 and
  // a force of about 5890.
  struct Case {
    float centre_y, radius, water;
    float force;
  } cases[] = {
      {1.0f, 1.0f, 0.0f, 0.0f},                          // the bottom at the surface: nothing
      {3.0f, 1.0f, 0.0f, 0.0f},                          // above the water
      {0.0f, 1.0f, 0.0f, 9.0f * 1000.0f * 2.0f * kPi / 3.0f},  // half under: 18850
      {-5.0f, 1.0f, 0.0f, 9.0f * 1000.0f * 4.0f * kPi / 3.0f}, // fully under
      {0.5f, 1.0f, 0.0f, 9.0f * 1000.0f * kPi / 3.0f * 0.25f * 2.5f},  // a cap of depth 0.5
  };
  for (const Case& c : cases) {
    const float force = ApplySphereBuoyancy(body, kit::Vec3{0, c.centre_y, 0}, c.radius, c.water, 1.0f / 30, 1.0f);
    // The tolerance grows with the force, and the fixed part keeps it above zero for the rows that
    // expect none.
    EXPECT_NEAR(force, c.force, c.force * 1e-5f + 1e-3f) << c.centre_y;
  }
}

// A push of 9273 carries 9273 / 9 = 1030 of mass, so 500 rises and 2000 sinks. The fixed and the
// keyframed box must not react to the water or to gravity.
TEST_F(BuoyancyWorldTest, ASubmergedUnitBoxGets9273UpSoFiveHundredRisesAndTwoThousandSinks) {
  kit::RigidBody* light = Add(MakeBox(0.5f, 500.0f, 0, -5, 3));
  kit::RigidBody* heavy = Add(MakeBox(0.5f, 2000.0f, 5, -5, 3));
  kit::RigidBody* still = Add(MakeBox(0.5f, 0.0f, 10, -5, 3));
  kit::RigidBody* keyframed = Add(MakeBox(0.5f, 50.0f, 15, -5, 3, kit::MotionType::Keyframed));
  Flood(0.0f);
  // The box of the unit cube's inertia, grown by the margin.
  kit::Vec3 h;
  // The size is worked out from the body's inertia, not read from its shape, so a body whose
  // inertia does not match its shape would float as a different box.
  ASSERT_TRUE(BuoyancyHalfExtents(*light, &h));
  EXPECT_NEAR(h.x, 0.505f, 1e-5f);
  EXPECT_NEAR(h.y, 0.505f, 1e-5f);
  EXPECT_NEAR(h.z, 0.505f, 1e-5f);
  const float dt = 1.0f / 30;
  // A single step, so the speed is still acceleration times dt: (18.55 - 9) / 30 = 0.318 for the
  // light box and (4.64 - 9) / 30 = -0.145 for the heavy one.
  world_->StepFixed(dt);
  // Eight spheres of an eighth each: 8 x 0.505^3 = 1.0303 of water.
  const float up = 9.0f * 1000.0f * 1.030301f;
  EXPECT_NEAR(up, 9272.7f, 0.1f);
  EXPECT_NEAR(light->GetLinearVelocity().y, (up / 500.0f - 9.0f) * dt, 1e-3f);
  EXPECT_GT(light->GetLinearVelocity().y, 0.0f);
  EXPECT_NEAR(heavy->GetLinearVelocity().y, (up / 2000.0f - 9.0f) * dt, 1e-3f);
  EXPECT_LT(heavy->GetLinearVelocity().y, 0.0f);
  EXPECT_EQ(still->GetLinearVelocity().y, 0.0f);
  EXPECT_EQ(keyframed->GetLinearVelocity().y, 0.0f);
}

TEST_F(BuoyancyWorldTest, AFloatingBoxRisesToTheSurfaceAndSettlesThere) {
  kit::RigidBody* box = Add(MakeBox(0.5f, 600.0f, 0, -2, 3));
  // Without damping the box would go on bobbing about its resting height, and the checks on final
  // place and speed would depend on when the loop stops.
  box->SetDamping(0.5f, 0.5f);
  Flood(0.0f);
  float highest = -2.0f;
  // 1200 steps of 1/30 are 40 seconds, time enough to rise from -2 and come to rest.
  for (int i = 0; i < 30 * 40; ++i) {
    world_->StepSubsteps(1.0f / 30, 4);
    highest = std::max(highest, box->GetPosition().y);
  }
  EXPECT_GT(highest, -0.3f);
  // 600 of box on 1.03 of water: the lower spheres are under, the upper
  // ones dip in a little; the centre stays near the surface.
  EXPECT_NEAR(box->GetPosition().y, 0.0f, 0.15f);
  EXPECT_LT(std::fabs(box->GetLinearVelocity().y), 0.05f);
}

// The water the physics manager keeps for the level.
class LevelWaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is shared by the whole program, so a level left from elsewhere is closed before
    // a new one is made.
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
  }
  void TearDown() override {
    // The bodies are taken out and released while the level's world still exists; ShutdownLevel
    // comes after. A body that is already out of a world is only released.
    for (kit::RigidBody* body : bodies_) {
      if (body->GetWorld() != nullptr) body->GetWorld()->RemoveEntity(body);
      body->RemoveReference();
    }
    physics_.ShutdownLevel();
  }
  kit::RigidBody* Add(kit::RigidBody* body) {
    physics_.GetWorld()->AddEntity(body);
    bodies_.push_back(body);
    return body;
  }
  CPhysicsManager& physics_ = CPhysicsManager::Get();
  std::vector<kit::RigidBody*> bodies_;
};

TEST_F(LevelWaterTest, ASecondHeightMovesTheVolumeAndThePlaneInsteadOfAddingNew) {
  kit::World* world = physics_.GetWorld();
  // The level may hold phantoms and entities of its own, so the test compares against these counts
  // and not against fixed numbers.
  const int phantoms = world->GetNumPhantoms();
  const int entities = world->GetNumEntities();
  physics_.SetWaterLevel(-0.2f);
  const kit::AabbPhantom* volume = physics_.WaterVolume();
  const CPhysicsBody* plane = physics_.WaterPlane();
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(physics_.BuoyancyListener(), nullptr);
  EXPECT_EQ(volume->GetCollisionFilterInfo(), uint32_t{collision_layer::kWaterVolume});
  EXPECT_FLOAT_EQ(volume->GetAabb().max.y, -0.2f);
  // The bottom follows the surface 50 lower: -0.2 - 50 = -50.2.
  EXPECT_FLOAT_EQ(volume->GetAabb().min.y, -50.2f);
  EXPECT_FLOAT_EQ(volume->GetAabb().min.x, -1000.0f);
  EXPECT_EQ(world->GetNumPhantoms(), phantoms + 1);
  EXPECT_EQ(world->GetNumEntities(), entities + 1);
  const float plane_y = plane->GetPosition().y;

  physics_.SetWaterLevel(1.8f);
  // The same pointers show that both objects were moved. The counts below would also match if the
  // old ones had been replaced by new.
  EXPECT_EQ(physics_.WaterVolume(), volume);
  ASSERT_EQ(physics_.WaterPlane(), plane);
  EXPECT_FLOAT_EQ(volume->GetAabb().max.y, 1.8f);
  // The plane's own position need not equal the water height, so only the shift is compared: 1.8 -
  // (-0.2) = 2.
  EXPECT_NEAR(plane->GetPosition().y, plane_y + 2.0f, 1e-4f);
  EXPECT_EQ(world->GetNumPhantoms(), phantoms + 1);
  EXPECT_EQ(world->GetNumEntities(), entities + 1);

  physics_.RemoveWater();
  EXPECT_EQ(physics_.WaterVolume(), nullptr);
  EXPECT_EQ(physics_.WaterPlane(), nullptr);
  EXPECT_EQ(physics_.BuoyancyListener(), nullptr);
  // Equal counts show that both objects left the world. volume and plane may dangle from here on
  // and are not read again.
  EXPECT_EQ(world->GetNumPhantoms(), phantoms);
  EXPECT_EQ(world->GetNumEntities(), entities);
}

TEST_F(LevelWaterTest, OnlyTheFloatingLayerAndDebrisEnterTheWater) {
  physics_.SetWaterLevel(0.0f);
  // The three boxes have the same mass and depth and differ only in layer. At 500 they are lighter
  // than the 1030 the water carries, so whichever enters it rises and the others fall.
  kit::RigidBody* floating = Add(MakeBox(0.5f, 500.0f, 0, -5, collision_layer::kFloatingBody));
  kit::RigidBody* debris = Add(MakeBox(0.5f, 500.0f, 5, -5, collision_layer::kDebris));
  kit::RigidBody* moving = Add(MakeBox(0.5f, 500.0f, 10, -5, collision_layer::kMovingBody));
  physics_.Update(1.0f / 30);
  physics_.Update(1.0f / 30);
  EXPECT_GT(floating->GetLinearVelocity().y, 0.0f);
  EXPECT_GT(debris->GetLinearVelocity().y, 0.0f);
  EXPECT_LT(moving->GetLinearVelocity().y, 0.0f) << "layer 2 never meets the water volume";
  const kit::AabbPhantom* volume = physics_.WaterVolume();
  ASSERT_NE(volume, nullptr);
  // The overlap list is checked too, so the box has to be kept out by the layer filter and not
  // merely skipped when the push is applied.
  for (int i = 0; i < volume->GetOverlapCount(); ++i) EXPECT_NE(volume->GetOverlap(i), moving);
}

}  // namespace
