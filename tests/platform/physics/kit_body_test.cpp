/*
 * Drives the physics kit's rigid bodies through whole frames and checks where they end up, when
 * they sleep and who is told. The fixture builds a world with a fixed ground whose top is at y =
 * 0; a test makes boxes, adds them to the world itself and then steps frames. Where the motion is
 * free of contact the results are compared exactly with the same arithmetic done in the test, and
 * after contact only within a tolerance. The fixture keeps one reference to everything it creates
 * and gives them all back in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/kit.h"

namespace {

using kit::MotionType;
using kit::Vec3;

constexpr float kFrame = 0.033f;

// A world with a fixed plane at y = 0 (the top of its box).
class KitBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = new kit::World(kit::WorldCinfo{});
    plane_ =
        new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-1000.0f, -50.0f, -1000.0f}, {1000.0f, 0.0f, 1000.0f}});
    kit::RigidBodyCinfo info;
    info.shape = plane_;
    info.motionType = MotionType::Fixed;
    ground_ = new kit::RigidBody(info);
    world_->AddEntity(ground_);
    box_ = new kit::BoxShape({0.5f, 0.5f, 0.5f}, 0.05f);
  }
  // Each call gives back the reference held since `new`. The world holds references of its own to
  // the bodies added to it, so a body still in the world outlives its release here until the world
  // lets go.
  void TearDown() override {
    for (kit::RigidBody* body : bodies_) body->RemoveReference();
    ground_->RemoveReference();
    world_->RemoveReference();
    box_->RemoveReference();
    plane_->RemoveReference();
  }
  // Makes a unit cube centred on `position`; it rests on the ground at y = 0.5. The body is not in
  // the world yet: the caller adds it, so that listeners can be attached first. TearDown releases
  // it through bodies_, so a test must not drop this reference itself.
  kit::RigidBody* Box(Vec3 position, float mass = 1.0f, MotionType motion = MotionType::Dynamic) {
    kit::RigidBodyCinfo info;
    info.shape = box_;
    kit::ComputeShapeMassProperties(box_, mass, info);
    info.position = position;
    info.motionType = motion;
    kit::RigidBody* body = new kit::RigidBody(info);
    bodies_.push_back(body);
    return body;
  }
  // Steps n * substeps sub-steps, each of kFrame / substeps seconds; 300 frames are 9.9 s of
  // simulated time.
  void Frames(int n, int substeps = 4) {
    for (int i = 0; i < n; ++i) world_->StepSubsteps(kFrame, substeps);
  }

  kit::World* world_ = nullptr;
  kit::PlaneShape* plane_ = nullptr;
  kit::BoxShape* box_ = nullptr;
  kit::RigidBody* ground_ = nullptr;
  std::vector<kit::RigidBody*> bodies_;
};

class ActivationLog : public kit::EntityActivationListener {
 public:
  void EntityActivated(kit::RigidBody*) override { ++activated; }
  void EntityDeactivated(kit::RigidBody*) override { ++deactivated; }
  int activated = 0;
  int deactivated = 0;
};

TEST_F(KitBodyTest, DroppedBoxFollowsTheSubstepsUntilContactThenRestsAndSleeps) {
  kit::RigidBody* body = Box({0.0f, 10.0f, 0.0f});
  world_->AddEntity(body);
  // Semi-implicit Euler of each 8.25 ms sub-step, in float32, while the box
  // is well clear of the plane.
  const float h = kFrame / 4.0f;
  float y = 10.0f, v = 0.0f;
  int frames = 0;
  while (y > 1.0f) {
    world_->StepSubsteps(kFrame, 4);
    ++frames;
    for (int i = 0; i < 4; ++i) {
      // The velocity moves first and the position uses the new value. After the first sub-step v
      // is -0.07425 and y is about 9.99939. Swapping these two lines, or computing in double,
      // would break the exact comparison below.
      v = v + -9.0f * h;
      y = y + v * h;
    }
    // y - 0.5 is the underside of the box. Once it is within half a metre of the plane the contact
    // may start to act, so the exact comparison ends here, after about 43 frames.
    if (y - 0.5f < 0.5f) break;
    ASSERT_EQ(body->GetPosition().y, y) << "frame " << frames;
    ASSERT_EQ(body->GetLinearVelocity().y, v) << "frame " << frames;
  }
  // The frame that ended the loop was stepped and counted too, so the two totals agree.
  EXPECT_EQ(world_->GetSubstepsTaken(), static_cast<uint64_t>(4 * frames));
  Frames(300);
  EXPECT_NEAR(body->GetPosition().y, 0.5f, 0.03f);
  EXPECT_FALSE(body->IsActive());
}

TEST_F(KitBodyTest, ImpulseWakesASleepingBoxWithOneActivationEvent) {
  kit::RigidBody* body = Box({0.0f, 0.5f, 0.0f});
  ActivationLog log;
  body->AddActivationListener(&log);
  world_->AddEntity(body);
  Frames(200);
  ASSERT_FALSE(body->IsActive());
  EXPECT_EQ(log.deactivated, 1);
  // The box began awake, so falling asleep is its first event; adding it to the world sent no
  // activation.
  EXPECT_EQ(log.activated, 0);
  body->ApplyLinearImpulse({0.0f, 4.0f, 0.0f});
  Frames(5);
  EXPECT_EQ(log.activated, 1);
  // With a mass of 1 the impulse gives 4 m/s upwards. After 5 frames (0.165 s) the box is near y =
  // 1.03, well above this bound.
  EXPECT_GT(body->GetPosition().y, 0.6f);
  Frames(300);
  EXPECT_EQ(log.activated, 1);
  // It landed and fell asleep again, and the landing sent no second activation.
  EXPECT_EQ(log.deactivated, 2);
}

TEST_F(KitBodyTest, FixedAndBackRestoresTheDynamicMass) {
  kit::RigidBody* body = Box({0.0f, 5.0f, 0.0f}, 3.0f);
  world_->AddEntity(body);
  Frames(3);
  body->SetMotionType(MotionType::Fixed);
  EXPECT_TRUE(body->IsFixedOrKeyframed());
  EXPECT_EQ(body->GetMass(), 0.0f);
  EXPECT_EQ(body->GetMassInv(), 0.0f);
  // While fixed, the body reports a mass and inverse mass of 0; the real mass waits in the stored
  // motion for the way back.
  EXPECT_EQ(body->GetStoredDynamicMotion().mass, 3.0f);
  EXPECT_FALSE(body->IsActive());
  const float held = body->GetPosition().y;
  Frames(10);
  EXPECT_EQ(body->GetPosition().y, held);
  // The three frames of falling had given it speed; becoming fixed cleared that.
  EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);

  body->SetMotionType(MotionType::Dynamic);
  EXPECT_EQ(body->GetMass(), 3.0f);
  EXPECT_FLOAT_EQ(body->GetMassInv(), 1.0f / 3.0f);
  // The switch back wakes the body by itself. Otherwise it would hang at `held` and the last check
  // would fail.
  EXPECT_TRUE(body->IsActive());
  Frames(10);
  EXPECT_LT(body->GetPosition().y, held);
}

TEST_F(KitBodyTest, AFrameStepsExactlyItsSubstepsAndAZeroFrameNone) {
  kit::RigidBody* body = Box({0.0f, 50.0f, 0.0f});
  world_->AddEntity(body);
  world_->StepSubsteps(0.0f, 4);
  // A frame of no length takes no sub-steps, even though four were asked for.
  EXPECT_EQ(world_->GetSubstepsTaken(), 0u);
  EXPECT_EQ(body->GetPosition().y, 50.0f);
  // Slow motion: the whole frame in one sub-step.
  world_->StepSubsteps(kFrame, 1);
  EXPECT_EQ(world_->GetSubstepsTaken(), 1u);
  const float v = -9.0f * kFrame;
  EXPECT_EQ(body->GetLinearVelocity().y, v);
  // One step of 0.033 s gives v = -0.297 and a fall of 0.297 * 0.033, about 0.0098.
  EXPECT_EQ(body->GetPosition().y, 50.0f + v * kFrame);
  world_->StepSubsteps(kFrame, 4);
  EXPECT_EQ(world_->GetSubstepsTaken(), 5u);
}

TEST_F(KitBodyTest, KeyframedBodyReachesItsKeyframeAndPushesDynamicBodies) {
  kit::RigidBody* pusher = Box({-3.0f, 0.5f, 0.0f}, 10.0f, MotionType::Keyframed);
  kit::RigidBody* pushed = Box({0.0f, 0.5f, 0.0f});
  world_->AddEntity(pusher);
  world_->AddEntity(pushed);
  // Sets the velocity that covers the distance in one frame: 1 m in 0.033 s, about 30.3 m/s. The
  // body moves only when the next frame is stepped, so the call comes before Frames, and again for
  // each new target.
  kit::ApplyHardKeyFrame({-2.0f, 0.5f, 0.0f}, {}, 1.0f / kFrame, pusher);
  Frames(1);
  EXPECT_NEAR(pusher->GetPosition().x, -2.0f, 1e-4f);
  EXPECT_NEAR(pusher->GetLinearVelocity().x, 1.0f / kFrame, 1e-3f);
  for (int i = 0; i < 60; ++i) {
    kit::ApplyHardKeyFrame({-2.0f + 0.05f * static_cast<float>(i + 1), 0.5f, 0.0f}, {}, 1.0f / kFrame,
                           pusher);
    Frames(1);
  }
  EXPECT_NEAR(pusher->GetPosition().x, 1.0f, 1e-3f);
  // The pusher ends at x = 1 with its face at 1.5, so a box touching it is centred at 2.0; 0.1 is
  // left for overlap.
  EXPECT_GT(pushed->GetPosition().x, 1.9f);  // pushed ahead of the pusher's face
  // The largest float sets the transform outright.
  kit::ApplyHardKeyFrame({5.0f, 2.0f, 1.0f}, {}, 3.4028235e38f, pusher);
  // No frame is stepped in between, so the position must already be the target.
  EXPECT_EQ(pusher->GetPosition().x, 5.0f);
}

TEST_F(KitBodyTest, OriginStaysTheBodysFrameWithACentreOfMassOffset) {
  kit::RigidBodyCinfo info;
  info.shape = box_;
  info.mass = 2.0f;
  info.centerOfMass = {0.25f, 0.0f, 0.0f};
  info.position = {1.0f, 5.0f, 2.0f};
  info.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};  // a quarter turn about y
  kit::RigidBody* body = new kit::RigidBody(info);
  bodies_.push_back(body);
  EXPECT_NEAR(body->GetPosition().x, 1.0f, 1e-6f);
  EXPECT_NEAR(body->GetPosition().z, 2.0f, 1e-6f);
  // The local x axis turned a quarter about y points along -z.
  const Vec3 centre = body->GetCenterOfMassInWorld();
  EXPECT_NEAR(centre.x, 1.0f, 1e-6f);
  // The offset of 0.25 along local x becomes -0.25 in z: 2 - 0.25 = 1.75. GetPosition above still
  // gives 2, the origin.
  EXPECT_NEAR(centre.z, 1.75f, 1e-6f);
  body->SetCenterOfMassLocal({0.0f, 0.0f, 0.0f});
  // Moving the centre of mass back to the origin must not move the body; only the world-space
  // centre changes, from 1.75 to 2.
  EXPECT_NEAR(body->GetPosition().z, 2.0f, 1e-6f);
  EXPECT_NEAR(body->GetCenterOfMassInWorld().z, 2.0f, 1e-6f);
}

TEST_F(KitBodyTest, PropertiesKeepTheirOrderAndListenersHearAddAndRemove) {
  kit::RigidBody* body = Box({0.0f, 1.0f, 0.0f});
  body->SetProperty(0x2002, 7);
  body->SetProperty(0x2000, 0xFFFFFFFF80000000ull);
  body->SetProperty(0x2002, 9);
  ASSERT_EQ(body->Properties().size(), 2u);
  // Setting 0x2002 a second time replaced its value in place: still two entries, and still the
  // first one.
  EXPECT_EQ(body->Properties()[0].key, 0x2002u);
  EXPECT_EQ(body->GetProperty(0x2002), 9u);
  // Values keep all 64 bits; one cut to 32 would lose the upper half.
  EXPECT_EQ(body->GetProperty(0x2000), 0xFFFFFFFF80000000ull);
  // A missing key reads as 0, just like a stored 0; HasProperty tells them apart.
  EXPECT_EQ(body->GetProperty(0x2003), 0u);
  body->RemoveProperty(0x2002);
  EXPECT_FALSE(body->HasProperty(0x2002));

  struct Listener : kit::EntityListener {
    void EntityAdded(kit::RigidBody*) override { ++added; }
    void EntityRemoved(kit::RigidBody*) override { ++removed; }
    int added = 0, removed = 0;
  } listener;
  body->AddEntityListener(&listener);
  EXPECT_TRUE(world_->AddEntity(body));
  EXPECT_FALSE(world_->AddEntity(body));  // already in a world
  EXPECT_EQ(body->GetWorld(), world_);
  EXPECT_TRUE(world_->RemoveEntity(body));
  EXPECT_EQ(body->GetWorld(), nullptr);
  // The refused second add was not announced.
  EXPECT_EQ(listener.added, 1);
  EXPECT_EQ(listener.removed, 1);
  EXPECT_EQ(body->GetReferenceCount(), 1u);  // the world gave its reference back
}

TEST(KitMotionKinds, EachCallersKindTakesTheTypeOfTheEffectItDescribes) {
  using kit::MotionKindCaller;
  // A prop's state word: 3 is fixed; the 2 written for a moving prop is dynamic.
  EXPECT_EQ(kit::MotionTypeOfCallerKind(MotionKindCaller::PropStateWord, 3), MotionType::Fixed);
  EXPECT_EQ(kit::MotionTypeOfCallerKind(MotionKindCaller::PropStateWord, 2), MotionType::Dynamic);
  // The supply crate falls from the sky.
  EXPECT_EQ(kit::MotionTypeOfCallerKind(MotionKindCaller::SupplyCrateBox, 2), MotionType::Dynamic);
  // The prop camera falls when it is knocked off.
  EXPECT_EQ(kit::MotionTypeOfCallerKind(MotionKindCaller::PropCamera, 19), MotionType::Dynamic);
  EXPECT_EQ(kit::MotionTypeOfCallerKind(MotionKindCaller::PropCamera, 5), MotionType::Dynamic);
  // Each row must give Fixed or a type that IsDynamicMotion accepts, so a new row with any other
  // type fails here.
  for (const kit::MotionKindTranslation& t : kit::kMotionKindTranslations)
    EXPECT_TRUE(t.type == MotionType::Fixed || kit::IsDynamicMotion(t.type));
}

}  // namespace
