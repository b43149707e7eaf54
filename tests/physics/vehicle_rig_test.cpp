/*
 * Checks the vehicle rig from its single formulas up to whole drives. The first tests feed the
 * steering, suspension and drive command code fixed numbers without a world; the next ones write,
 * read and validate the description a rig is built from. The rest step a world with flat ground: a
 * chassis is added, the rig is built over it, drive commands may follow, and the outcome is read
 * from the chassis and the rig's instance. Build has to come before the stepping, since it puts
 * the rig's phantom into the world, and the rig has to be destroyed before that world is released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "content/sample_vehicles.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle_description.h"
#include "physics/vehicle_wheel_collide.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_vehicle.h"

namespace {

using kit::Vec3;

// Seconds per frame. Stepped in 4 substeps this is 8.25 ms each, and 30 frames make 0.99 s.
constexpr float kFrame = 0.033f;

// Returned by value, so a test can spoil or extend its own copy.
VehiclePhysicsDescription JeepDescription() { return SampleJeepPhysics(); }

// --- Values the rig's settings must give --------------------------------------

TEST(VehicleRigValues, SteeringSpeedsRatiosAndShares) {
  // Both results rest on the same top speed: 6000 rpm is 628.3 rad/s, and 628.3 x 0.5 m / 14.093
  // gives 22.29 m/s, about 50 mph; 13.375 is six tenths of that.
  EXPECT_NEAR(FullSteerSpeed(50.0f), 13.375f, 1e-4f);
  EXPECT_NEAR(PrimaryTransmissionRatio(6000.0f, 50.0f, 0.5f), 14.093f, 1e-3f);
  // The front pair takes 0.2 per wheel and the rear pair 0.25, 0.9 in total.
  const float shares[] = {0.2f, 0.2f, 0.25f, 0.25f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(WheelTorqueShare(i), shares[i]) << "wheel " << i;
  kit::VehicleAnalogInputSettings analog;
  struct Case {
    float input, filtered;
  } cases[] = {{0.1f, 0.05f}, {0.5f, 0.25f}, {0.8f, 0.5667f}, {-0.8f, -0.5667f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  // The filter is not linear: an input of 0.5 comes out halved, 0.8 as 0.5667 and 1.0 unchanged,
  // with the sign kept. Small inputs steer gently while the full lock stays within reach.
  for (const Case& c : cases) EXPECT_NEAR(kit::FilterVehicleSteering(analog, c.input), c.filtered, 1e-4f) << c.input;
}

TEST(VehicleRigValues, MainSteeringAngle) {
  CPhysicalVehicleSteering steering;
  steering.max_angle = 30.0f * 0.0174533f;
  steering.full_steer_speed = FullSteerSpeed(50.0f);
  // Full input steers the whole angle up to the full-steer speed.
  EXPECT_NEAR(steering.CalcMainSteeringAngle(1.0f, 0.0f), 0.5236f, 1e-4f);
  EXPECT_NEAR(steering.CalcMainSteeringAngle(1.0f, 13.3f), 0.5236f, 1e-4f);
  // At twice the full-steer speed a quarter of the angle.
  steering.full_steer_speed = 10.0f;
  // The angle falls with the square of the speed ratio: (10 / 20)² = 0.25, so half input gives 0.5
  // x 0.5236 x 0.25 = 0.0654 rad.
  EXPECT_NEAR(steering.CalcMainSteeringAngle(0.5f, 20.0f), 0.5f * 0.5236f * 0.25f, 1e-5f);
  // Backing up steers fully.
  EXPECT_NEAR(steering.CalcMainSteeringAngle(0.5f, -20.0f), 0.5f * 0.5236f, 1e-5f);
}

TEST(VehicleRigValues, FourWheelSteeringTurnsInPlace) {
  CPhysicalVehicleSteering steering;
  steering.max_angle = 30.0f * 0.0174533f;
  steering.full_steer_speed = 13.375f;
  steering.turn_in_place = true;
  for (int i = 0; i < 4; ++i) {
    steering.wheel_steers[i] = true;
    // Wheels 2 and 3 are the rear pair; inverted, they take the front angle with its sign turned.
    steering.wheel_inverted[i] = i >= 2;
  }
  kit::VehicleAnalogInputSettings analog;
  struct Case {
    float input;
    float front, rear;
  } cases[] = {{0.1f, 0.0f, 0.0f}, {0.5f, 1.5707964f, -1.5707964f}, {-0.5f, -1.5707964f, 1.5707964f}};
  // At zero speed the filtered input picks a direction rather than an angle. 0.1 filters to 0.05
  // and leaves the wheels straight, while 0.5 filters to 0.25 and already turns the front wheels a
  // full 90° (1.5708 rad), far past the 30° of max_angle.
  for (const Case& c : cases) {
    float wheels[4];
    steering.WheelAngles(steering.CalcMainSteeringAngle(kit::FilterVehicleSteering(analog, c.input), 0.0f), wheels);
    EXPECT_FLOAT_EQ(wheels[0], c.front) << c.input;
    EXPECT_FLOAT_EQ(wheels[1], c.front) << c.input;
    EXPECT_FLOAT_EQ(wheels[2], c.rear) << c.input;
    EXPECT_FLOAT_EQ(wheels[3], c.rear) << c.input;
  }
}

TEST(VehicleRigValues, SuspensionForce) {
  CPhysicalVehicleSuspension suspension;
  const float k = 40.0f, m = 1500.0f;
  suspension.wheels[0].restLength = 0.6f;
  suspension.springs[0] = {k, 3.0f, 5.0f};
  suspension.radii[0] = 0.4f;
  auto* shape = new kit::BoxShape({1.0f, 1.0f, 1.0f}, 0.0f);
  kit::RigidBodyCinfo info;
  info.shape = shape;
  info.motionType = kit::MotionType::Fixed;
  auto* ground = new kit::RigidBody(info);
  // The contact is filled in by hand, so no world is needed. The body only has to be non-null for
  // the wheel to count as touching something.
  kit::VehicleWheelContact c;
  c.body = ground;
  c.currentLength = 0.1f;
  c.clippingScale = 1.0f;
  // The spring is pressed by 0.6 - 0.1 = 0.5 m, and its strength is per unit of chassis mass: 0.5
  // x 40 x 1500 = 30000 N.
  EXPECT_NEAR(suspension.WheelForce(0, c, 0.01f, m), 0.5f * k * m, 1e-1f);
  // Opening (v < 0) damps with the first damping, closing with the second.
  c.closingSpeed = -1.0f;
  // A closingSpeed of -1 adds 3 x 1500 = 4500 N to the spring's 30000 N; +1 below takes 5 x 1500 =
  // 7500 N off it.
  EXPECT_NEAR(suspension.WheelForce(0, c, 0.01f, m), (0.5f * k + 3.0f) * m, 1e-1f);
  c.closingSpeed = 1.0f;
  EXPECT_NEAR(suspension.WheelForce(0, c, 0.01f, m), (0.5f * k - 5.0f) * m, 1e-1f);
  // Pressed past the hardpoint: the stiff stop within a fifth of the radius.
  c.closingSpeed = 0.0f;
  c.currentLength = -0.05f;
  // A fifth of the 0.4 m radius is 0.08 m, and 0.05 m lies within it. The spring gives 0.65 x 40 =
  // 26 and the stop 40 x 0.05 x 5 = 10, so 36 x 1500 = 54000 N.
  EXPECT_NEAR(suspension.WheelForce(0, c, 0.01f, m), (0.65f * k + k * 0.05f * 5.0f) * m, 1.0f);
  // Beyond it, the rest of the overlap goes within the step.
  c.currentLength = -0.1f;
  // Here 0.02 m lies beyond the 0.08 m. Divided by the 0.01 s step it adds 2 to the spring's 0.7 x
  // 40 = 28, so 30 x 1500 = 45000 N; this term depends on the step length.
  EXPECT_NEAR(suspension.WheelForce(0, c, 0.01f, m), (0.7f * k + (0.1f - 0.08f) / 0.01f) * m, 1.0f);
  // No contact, no force.
  c.body = nullptr;
  EXPECT_EQ(suspension.WheelForce(0, c, 0.01f, m), 0.0f);
  ground->RemoveReference();
  shape->RemoveReference();
}

TEST(VehicleRigValues, DriveCommandBits) {
  EXPECT_EQ(DriveCommand::Stop().Raw(), 0x8000u);
  struct Case {
    int steering, throttle;
    bool full, handbrake;
    int steering_out, throttle_out;
    float throttle_input;
  } cases[] = {{0, 0, false, true, 0, 0, 0.0f},
               {-64, -32, true, false, -64, -32, -32.0f / 30.0f},
               {63, 31, true, false, 63, 31, 31.0f / 30.0f},
               {60, 30, false, false, 60, 30, 0.4f},
               {60, 30, true, false, 60, 30, 1.0f},
               {100, 40, true, false, 63, 31, 31.0f / 30.0f},
               {-30, -10, false, true, -30, -10, -10.0f / 30.0f * 0.4f}};
  for (const Case& c : cases) {
    // Make clamps to what the command can hold, -64..63 for steering and -32..31 for throttle, so
    // (100, 40) reads back as (63, 31).
    const DriveCommand d = DriveCommand::Make(c.steering, c.throttle, c.full, c.handbrake);
    EXPECT_EQ(d.Steering(), c.steering_out);
    EXPECT_EQ(d.Throttle(), c.throttle_out);
    EXPECT_EQ(d.FullPower(), c.full);
    EXPECT_EQ(d.Handbrake(), c.handbrake);
    // Throttle is scaled by 30 and steering by 60, so the extreme values pass 1 slightly: 31 / 30
    // = 1.033. Without full power the throttle is cut to 0.4 of that, so -10 gives -10 / 30 x 0.4
    // = -0.133.
    EXPECT_NEAR(d.ThrottleInput(), c.throttle_input, 1e-6f);
    EXPECT_NEAR(d.SteeringInput(), c.steering_out / 60.0f, 1e-6f);
  }
}

// --- The physics block ------------------------------------------------------------

TEST(VehicleDescriptionBlock, ReadsBackWhatWasWrittenFieldByField) {
  VehiclePhysicsDescription d = JeepDescription();
  d.four_wheel_steering = true;
  d.rev_cue = 0x11223344u;
  d.stop_cue = 0xA5A5A5A5u;
  d.exhaust_positions[1] = {1.0f, 2.0f, 3.0f};
  uint8_t block[kVehiclePhysicsBlockBytes];
  WriteVehiclePhysicsBlock(d, block);
  // The offsets of the level record's fields.
  float radius;
  // Read from the raw bytes, not through the reader: a writer and a reader that shared the same
  // wrong offset would still agree with each other.
  std::memcpy(&radius, block + 0x40 + 0x04, 4);
  EXPECT_EQ(radius, 0.4f);
  EXPECT_EQ(block[0xB0], 1);
  // Four bytes, so the terminator after "rpm" is compared too.
  EXPECT_EQ(std::memcmp(block + 0xBC, "rpm", 4), 0);
  VehiclePhysicsDescription back;
  std::string why;
  ASSERT_TRUE(ReadVehiclePhysicsBlock(block, sizeof block, &back, &why)) << why;
  EXPECT_EQ(back.axles[1].right_hardpoint.z, 0.8f);
  // Exact comparison holds because both sides are the same float sum of 0.1f and 0.2f.
  EXPECT_EQ(back.axles[0].RestLength(), 0.1f + 0.2f);
  EXPECT_EQ(back.chassis_mass, 1500.0f);
  EXPECT_TRUE(back.four_wheel_steering);
  EXPECT_EQ(back.rev_cue, 0x11223344u);
  EXPECT_EQ(back.stop_cue, 0xA5A5A5A5u);
  EXPECT_EQ(back.exhaust_positions[1].y, 2.0f);
  EXPECT_STREQ(back.engine_variable, "rpm");
  // An engine variable of 32 bytes without its terminator stops at 32.
  std::memset(block + 0xBC, 'x', 32);
  // All 32 bytes of the field are now filled, so the terminator behind them has to come from the
  // reader. The destination needs room for 33 characters.
  ASSERT_TRUE(ReadVehiclePhysicsBlock(block, sizeof block, &back, &why));
  EXPECT_EQ(std::strlen(back.engine_variable), 32u);
  // A short block is refused, naming its size.
  EXPECT_FALSE(ReadVehiclePhysicsBlock(block, 271, &back, &why));
  EXPECT_NE(why.find("271 of 272"), std::string::npos) << why;
}

TEST(VehicleDescriptionBlock, DescriptionsTheRigCannotDriveAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(VehiclePhysicsDescription&);
    const char* reason;
  } cases[] = {
      {"zero mass", [](VehiclePhysicsDescription& d) { d.chassis_mass = 0.0f; }, "chassis mass"},
      {"negative mass", [](VehiclePhysicsDescription& d) { d.chassis_mass = -5.0f; }, "chassis mass"},
      {"zero top speed", [](VehiclePhysicsDescription& d) { d.top_speed_mph = 0.0f; }, "top speed"},
      {"zero front radius", [](VehiclePhysicsDescription& d) { d.axles[0].wheel_radius = 0.0f; }, "front wheel radius"},
      {"negative rear radius", [](VehiclePhysicsDescription& d) { d.axles[1].wheel_radius = -1.0f; }, "rear wheel radius"},
      {"nan mass", [](VehiclePhysicsDescription& d) { d.chassis_mass = std::nanf(""); }, "chassis mass"},
      {"inf spring", [](VehiclePhysicsDescription& d) { d.axles[1].suspension_strength = INFINITY; }, "not finite"},
      {"zero rpm", [](VehiclePhysicsDescription& d) { d.max_rpm = 0.0f; }, "rpm"},
  };
  // Each case spoils one field of a fresh jeep description, and the reason has to name that field
  // or fault. The NaN mass needs its own case because every ordered comparison with NaN is false,
  // so a plain "mass <= 0" test would let it through.
  for (const Case& c : cases) {
    VehiclePhysicsDescription d = JeepDescription();
    c.spoil(d);
    std::string why;
    EXPECT_FALSE(CheckVehiclePhysicsDescription(d, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  std::string why;
  // The unspoiled description passes, so the refusals above come from the spoiled field alone.
  EXPECT_TRUE(CheckVehiclePhysicsDescription(JeepDescription(), &why)) << why;
}

// --- The rig in a world -------------------------------------------------------------

class VehicleRigWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = new kit::World(kit::WorldCinfo{});
    plane_ = new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-1000.0f, -50.0f, -1000.0f}, {1000.0f, 0.0f, 1000.0f}});
    kit::RigidBodyCinfo info;
    info.shape = plane_;
    info.motionType = kit::MotionType::Fixed;
    info.friction = 0.8f;
    ground_ = new kit::RigidBody(info);
    world_->AddEntity(ground_);
    box_ = new kit::BoxShape({2.0f, 0.5f, 1.0f}, 0.05f);
  }
  void TearDown() override {
    // The rig goes first, while its chassis and world still exist. The references dropped after it
    // are the ones this fixture got from `new`.
    rig_.Destroy();
    for (kit::RigidBody* body : bodies_) body->RemoveReference();
    ground_->RemoveReference();
    world_->RemoveReference();
    box_->RemoveReference();
    plane_->RemoveReference();
  }
  // Adds a chassis to the world and keeps it in `bodies_`, which is how TearDown finds the
  // reference to drop; callers must not release it. The mass computed from 1000 lasts until a
  // successful Build sets the description's.
  kit::RigidBody* Chassis(Vec3 position, kit::Quat rotation = {}) {
    kit::RigidBodyCinfo info;
    info.shape = box_;
    kit::ComputeShapeMassProperties(box_, 1000.0f, info);
    info.position = position;
    info.rotation = rotation;
    kit::RigidBody* body = new kit::RigidBody(info);
    bodies_.push_back(body);
    world_->AddEntity(body);
    return body;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->StepSubsteps(kFrame, 4);
  }

  kit::World* world_ = nullptr;
  kit::PlaneShape* plane_ = nullptr;
  kit::BoxShape* box_ = nullptr;
  kit::RigidBody* ground_ = nullptr;
  std::vector<kit::RigidBody*> bodies_;
  CPhysicalVehicle rig_;
};

TEST_F(VehicleRigWorld, ChassisSettlesOnItsSpringsWithinASecondAndStaysAtRest) {
  kit::RigidBody* chassis = Chassis({0.0f, 0.8f, 0.0f});
  std::string why;
  ASSERT_TRUE(rig_.Build(JeepDescription(), chassis, &why)) << why;
  // Build changes the body it is handed: it sets the description's mass and collision layer 7, and
  // adds one phantom to the world for the wheels.
  EXPECT_EQ(chassis->GetMass(), 1500.0f);
  EXPECT_EQ(kit::FilterLayer(chassis->GetCollisionFilterInfo()), 7u);
  EXPECT_EQ(world_->GetNumPhantoms(), 1);
  Frames(30);
  // Four springs carry the chassis against gravity and the extra 5 m/s²
  // pressing it down: each is pressed by (9 + 5) / (4 x 40) below its rest.
  const float expected = 0.3f - 14.0f / 160.0f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(rig_.Instance()->Wheel(i).inContact) << i;
    EXPECT_NEAR(rig_.Instance()->Wheel(i).currentLength, expected, 0.01f) << "wheel " << i;
  }
  EXPECT_LT(kit::Length(chassis->GetLinearVelocity()), 0.05f);
  const Vec3 settled = chassis->GetPosition();
  // Another 9.9 s, long enough for a slow creep to add up to more than the centimetre allowed.
  Frames(300);
  const Vec3 later = chassis->GetPosition();
  EXPECT_LT(kit::Length(later - settled), 0.01f);
  EXPECT_NEAR(later.x, 0.0f, 0.01f);
  EXPECT_NEAR(later.z, 0.0f, 0.01f);
}

TEST_F(VehicleRigWorld, ThrottleRollsItForwardAndSteeringTurnsIt) {
  kit::RigidBody* chassis = Chassis({0.0f, 0.8f, 0.0f});
  std::string why;
  ASSERT_TRUE(rig_.Build(JeepDescription(), chassis, &why)) << why;
  Frames(30);
  rig_.ApplyDriveCommand(DriveCommand::Make(0, 31, true, false));
  Frames(60);
  const Vec3 straight = chassis->GetPosition();
  // The bounds are wide on purpose: they tell a rolling rig from a stuck or runaway one without
  // fixing the exact distance covered in 1.98 s.
  EXPECT_GT(straight.x, 3.0f);
  EXPECT_LT(straight.x, 30.0f);
  EXPECT_NEAR(straight.z, 0.0f, 0.1f);
  EXPECT_GT(rig_.Instance()->ForwardSpeed(), 3.0f);
  EXPECT_GT(rig_.Instance()->Wheel(2).spinVelocity, 1.0f);
  // Steering right (+z) turns the nose towards +z.
  rig_.ApplyDriveCommand(DriveCommand::Make(60, 20, false, false));
  // Steering 60 is full input, while throttle 20 without full power is 20 / 30 x 0.4 = 0.27, so
  // the chassis keeps rolling as it turns. Wheel 2, at the rear, must stay straight.
  Frames(45);
  EXPECT_GT(rig_.Instance()->Wheel(0).steeringAngle, 0.0f);
  EXPECT_EQ(rig_.Instance()->Wheel(2).steeringAngle, 0.0f);
  EXPECT_GT(rig_.Instance()->WorldForward().z, 0.1f);
  // The stop command brings it to rest.
  rig_.ApplyDriveCommand(DriveCommand::Stop());
  Frames(150);
  EXPECT_LT(kit::Length(chassis->GetLinearVelocity()), 0.2f);
}

// A drive on a fresh world gives the same bits each time.
std::vector<float> DriveOnFreshWorld() {
  // Everything is created here rather than taken from the fixture, so no state carries over from
  // one run to the next.
  auto* world = new kit::World(kit::WorldCinfo{});
  auto* plane = new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-500.0f, -10.0f, -500.0f}, {500.0f, 0.0f, 500.0f}});
  auto* box = new kit::BoxShape({2.0f, 0.5f, 1.0f}, 0.05f);
  kit::RigidBodyCinfo info;
  info.shape = plane;
  info.motionType = kit::MotionType::Fixed;
  auto* ground = new kit::RigidBody(info);
  world->AddEntity(ground);
  kit::RigidBodyCinfo chassis_info;
  chassis_info.shape = box;
  kit::ComputeShapeMassProperties(box, 1000.0f, chassis_info);
  chassis_info.position = {0.0f, 0.8f, 0.0f};
  auto* chassis = new kit::RigidBody(chassis_info);
  world->AddEntity(chassis);
  std::vector<float> out;
  {
    // The inner scope ends the rig before the chassis and the world are released below.
    CPhysicalVehicle rig;
    std::string why;
    EXPECT_TRUE(rig.Build(JeepDescription(), chassis, &why)) << why;
    for (int f = 0; f < 90; ++f) {
      // The command changes as the run goes on: integer division moves the steering from -15 to
      // 14, one step every three frames, and full power alternates, so the throttle input jumps
      // between 0.83 and 0.33.
      rig.ApplyDriveCommand(DriveCommand::Make(f / 3 - 15, 25, f % 2 == 0, false));
      world->StepSubsteps(kFrame, 4);
    }
    const Vec3 p = chassis->GetPosition();
    out = {p.x, p.y, p.z, rig.Instance()->Wheel(1).spinAngle, rig.Instance()->EngineRpm()};
  }
  chassis->RemoveReference();
  ground->RemoveReference();
  world->RemoveReference();
  box->RemoveReference();
  plane->RemoveReference();
  return out;
}

TEST(VehicleRigDeterminism, TheSameDriveGivesTheSameBits) {
  const std::vector<float> a = DriveOnFreshWorld();
  const std::vector<float> b = DriveOnFreshWorld();
  ASSERT_EQ(a.size(), b.size());
  // Without this, two runs in which the chassis never moved would also match.
  EXPECT_GT(a[0], 1.0f);
  // Bytes are compared because == would take 0.0 and -0.0 for the same value.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], 4), 0) << i;
}

TEST_F(VehicleRigWorld, WheelRaysFindTheGroundNeverTheChassis) {
  // A wheel ray from 1 m up, radius 0.4 and rest length 0.6: half-way down
  // the ray the suspension stands at 0.1 and the contact lies 0.5 m along it.
  kit::VehicleWheelState wheel;
  wheel.rayStart = {0.0f, 1.0f, 0.0f};
  wheel.suspensionDirection = {0.0f, -1.0f, 0.0f};
  wheel.rayEnd = {0.0f, 0.0f, 0.0f};
  kit::VehicleWheelContact c =
      CVehicleWheelCollide::ContactFromHit(wheel, 0.6f, 0.4f, 0.5f, ground_, 7u, nullptr, 0.1f);
  // The ray is rest length plus radius, 0.6 + 0.4 = 1 m long, so a hit at fraction 0.5 leaves 0.5
  // x 1 - 0.4 = 0.1 m of suspension.
  EXPECT_NEAR(c.currentLength, 0.1f, 1e-6f);
  EXPECT_NEAR(c.point.y, 0.5f, 1e-6f);
  EXPECT_EQ(c.body, ground_);
  EXPECT_EQ(c.shapeKey, 7u);
  EXPECT_EQ(c.clippingScale, 1.0f);
  EXPECT_FLOAT_EQ(c.friction, 0.8f);
  // In the air: rest length, no friction, no body.
  c = CVehicleWheelCollide::ContactFromHit(wheel, 0.6f, 0.4f, 1.0f, nullptr, 0u, nullptr, 0.1f);
  EXPECT_EQ(c.body, nullptr);
  EXPECT_EQ(c.currentLength, 0.6f);
  EXPECT_EQ(c.friction, 0.0f);
  EXPECT_EQ(c.point.y, 0.0f);

  // On a 30° slope every contact normal is the reversed suspension
  // direction, and the chassis (whose box the rays start inside) never
  // counts as ground.
  const float half = 0.2617994f;  // 15°
  const kit::Quat tilt{0.0f, 0.0f, std::sin(half), std::cos(half)};
  kit::RigidBodyCinfo info;
  auto* slope_shape = new kit::BoxShape({20.0f, 1.0f, 20.0f}, 0.0f);
  info.shape = slope_shape;
  info.motionType = kit::MotionType::Fixed;
  // Raised 20 m, so that the wheel rays reach the slope and not the ground plane below.
  info.position = {0.0f, 20.0f, 40.0f};
  info.rotation = tilt;
  auto* slope = new kit::RigidBody(info);
  bodies_.push_back(slope);
  world_->AddEntity(slope);
  // The chassis held on the slope, tilted with it.
  kit::RigidBody* chassis = Chassis({0.0f, 21.9f, 40.0f}, tilt);
  std::string why;
  ASSERT_TRUE(rig_.Build(JeepDescription(), chassis, &why)) << why;
  // Keyframed, the chassis neither falls nor slides during the one step that brings the wheel
  // states and the phantom's overlaps up to date. It is made dynamic again before the wheels are
  // collided by hand.
  chassis->SetMotionType(kit::MotionType::Keyframed);
  world_->StepSubsteps(kFrame, 1);
  chassis->SetMotionType(kit::MotionType::Dynamic);
  chassis->Activate();
  kit::VehicleWheelContact contacts[4];
  rig_.WheelCollide()->CollideWheels(kFrame, *rig_.Instance(), contacts);
  // The rays start inside the chassis's box, yet the phantom never lists it.
  const kit::Phantom* phantom = rig_.WheelCollide()->GetPhantom();
  // An empty overlap list would let the loop below pass without checking anything.
  ASSERT_GT(phantom->GetOverlapCount(), 0);
  for (int i = 0; i < phantom->GetOverlapCount(); ++i) EXPECT_NE(phantom->GetOverlap(i), chassis) << i;
  for (int i = 0; i < 4; ++i) {
    const kit::VehicleWheelState& w = rig_.Instance()->Wheel(i);
    EXPECT_EQ(contacts[i].body, slope) << "wheel " << i;
    EXPECT_FLOAT_EQ(contacts[i].normal.x, -w.suspensionDirection.x) << i;
    EXPECT_FLOAT_EQ(contacts[i].normal.y, -w.suspensionDirection.y) << i;
    EXPECT_FLOAT_EQ(contacts[i].normal.z, -w.suspensionDirection.z) << i;
  }
  // This drops the local reference to the shape; the slope body is in `bodies_` and is released in
  // TearDown.
  slope_shape->RemoveReference();
}

TEST_F(VehicleRigWorld, ABadDescriptionBuildsNothing) {
  kit::RigidBody* chassis = Chassis({0.0f, 0.8f, 0.0f});
  VehiclePhysicsDescription d = JeepDescription();
  d.axles[0].wheel_radius = 0.0f;
  std::string why;
  // A refused Build must leave no trace: no phantom in the world and the chassis mass as it was.
  // The same rig and chassis can then be built with a good description.
  EXPECT_FALSE(rig_.Build(d, chassis, &why));
  EXPECT_FALSE(rig_.IsBuilt());
  EXPECT_EQ(world_->GetNumPhantoms(), 0);
  EXPECT_NE(chassis->GetMass(), 1500.0f);
  // Built and destroyed: the world holds nothing of the rig.
  ASSERT_TRUE(rig_.Build(JeepDescription(), chassis, &why)) << why;
  rig_.Destroy();
  EXPECT_EQ(world_->GetNumPhantoms(), 0);
  // Only its owner's and the world's references are left.
  EXPECT_EQ(chassis->GetReferenceCount(), 2);
}

}  // namespace
