// The ray probe against fixed boxes of the physics world: the open way, a low
// wall it goes over, a wall close by at both heights, a far wall it stands
// off (lifted above the ground), the kept vertical, the second layer, and a
// probe of no length.
#include "ai/actions/ray_probe.h"

#include <gtest/gtest.h>

#include <vector>

#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"

namespace {

struct Box {
  Vector3 centre;
  Vector3 half;
  int layer;
};

class RayProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
  }
  void TearDown() override {
    for (kit::RigidBody* body : bodies_) {
      physics_.GetWorld()->RemoveEntity(body);
      body->RemoveReference();
    }
    for (kit::BoxShape* shape : shapes_) shape->RemoveReference();
    physics_.ShutdownLevel();
  }
  void Add(const Box& box) {
    auto* shape = new kit::BoxShape({box.half.x, box.half.y, box.half.z}, 0.0f);
    kit::RigidBodyCinfo info;
    info.shape = shape;
    info.motionType = kit::MotionType::Fixed;
    info.position = {box.centre.x, box.centre.y, box.centre.z};
    info.collisionFilterInfo = static_cast<uint32_t>(box.layer);
    auto* body = new kit::RigidBody(info);
    physics_.GetWorld()->AddEntity(body);
    shapes_.push_back(shape);
    bodies_.push_back(body);
  }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  std::vector<kit::BoxShape*> shapes_;
  std::vector<kit::RigidBody*> bodies_;
};

constexpr int kMoving = collision_layer::kMovingBody;
constexpr int kFloating = collision_layer::kFloatingBody;  // met by layer 14, not by 11
// The ground, its top at height 0.
const Box kGround{{0, -1, 0}, {50, 1, 50}, kMoving};

struct ProbeCase {
  const char* name;
  std::vector<Box> boxes;
  Vector3 start;
  Vector3 direction;
  bool keep_vertical;
  bool layer14;
  Vector3 expected;
  bool clear;
};

class RayProbeCases : public RayProbeTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(RayProbeCases, GiveThePointAndTheClearFlag) {
  const ProbeCase& c = GetParam();
  for (const Box& box : c.boxes) Add(box);
  Vector3 out{-1, -1, -1};
  bool clear = false;
  const Vector3& answer = CastRayAlongDirection(c.start, c.direction, 10.0f, out, &clear, c.keep_vertical, c.layer14);
  EXPECT_EQ(&answer, &out);
  EXPECT_NEAR(out.x, c.expected.x, 1e-3f);
  EXPECT_NEAR(out.y, c.expected.y, 1e-3f);
  EXPECT_NEAR(out.z, c.expected.z, 1e-3f);
  EXPECT_EQ(clear, c.clear);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, RayProbeCases,
    ::testing::Values(
        // Nothing in the way: the end of the ray exactly.
        ProbeCase{"Open", {}, {0, 1.5f, 0}, {1, 0, 0}, false, false, {10, 1.5f, 0}, true},
        // Pointing down is probed level, the direction not made unit again.
        ProbeCase{"DownwardIsLevel", {}, {0, 1.5f, 0}, {0.6f, -0.8f, 0}, false, false, {6, 1.5f, 0}, true},
        // A low wall 3 away: over it, the end raised by 2.
        ProbeCase{"OverALowWall", {kGround, {{3.5f, 0.5f, 0}, {0.5f, 1.5f, 5}, kMoving}}, {0, 1, 0}, {1, 0, 0},
                  false, false, {10, 3, 0}, true},
        // A wall 1 away at both heights: blocked close by, 0.2 off it at the
        // start's height, not lifted.
        ProbeCase{"BlockedCloseBy", {kGround, {{1.5f, 2, 0}, {0.5f, 4, 5}, kMoving}}, {0, 0.5f, 0}, {1, 0, 0},
                  false, false, {0.8f, 0.5f, 0}, false},
        // A wall 5 away: 0.1 off it, lifted to 1.0 above the ground.
        ProbeCase{"FarWallLifted", {kGround, {{5.5f, 2, 0}, {0.5f, 4, 5}, kMoving}}, {0, 0.5f, 0}, {1, 0, 0},
                  false, false, {4.9f, 1, 0}, true},
        // Kept vertical: the same wall, not lifted.
        ProbeCase{"FarWallKeptVertical", {kGround, {{5.5f, 2, 0}, {0.5f, 4, 5}, kMoving}}, {0, 0.5f, 0},
                  {1, 0, 0}, true, false, {4.9f, 0.5f, 0}, true},
        // Kept vertical, straight down onto the ground: blocked close by at
        // both heights.
        ProbeCase{"KeptVerticalDown", {kGround}, {0, 5, 0}, {0, -1, 0}, true, false, {0, 5.2f, 0}, false},
        // A wall on a layer only the second layer meets: passed on layer 11,
        // met on layer 14.
        ProbeCase{"OtherLayerPassed", {{{5.5f, 2, 0}, {0.5f, 4, 5}, kFloating}}, {0, 1.5f, 0}, {1, 0, 0}, false,
                  false, {10, 1.5f, 0}, true},
        ProbeCase{"OtherLayerMet", {{{5.5f, 2, 0}, {0.5f, 4, 5}, kFloating}}, {0, 1.5f, 0}, {1, 0, 0}, false,
                  true, {4.9f, 1.5f, 0}, true}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(RayProbeTest, AProbeOfNoLengthAnswersTheStartWithoutARay) {
  Add(kGround);
  const Vector3 start{1, 0.5f, 2};
  Vector3 out;
  bool clear = false;
  // Straight down, levelled: nothing is left of the direction.
  CastRayAlongDirection(start, Vector3{0, -1, 0}, 100.0f, out, &clear, false, false);
  EXPECT_EQ(out.x, start.x);
  EXPECT_EQ(out.y, start.y);
  EXPECT_EQ(out.z, start.z);
  EXPECT_TRUE(clear);
  CastRayAlongDirection(start, Vector3{1, 0, 0}, 0.0f, out, nullptr, true, false);
  EXPECT_EQ(out.x, start.x);
}

}  // namespace
