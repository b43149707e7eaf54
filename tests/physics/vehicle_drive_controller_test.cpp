// The rig's running side and its drive controller over a chassis on flat
// ground: drive commands into the kit's input, the chassis action's hold and
// limit, the rig's saved share, and the controller's choices (reversing,
// turning in place, preview points) as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle_drive_controller.h"
#include "physics/vehicle_drive_tuning.h"
#include "physics/vehicle_rig_runtime_fixture.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_vehicle.h"

namespace {

using kit::Vec3;

// The expected axis is -throttle / 30, scaled by 0.4 when the command is not at full gas: 15 at
// full gives -0.5, while 30 without it gives -0.4. Forward throttle is a negative axis. Steering
// is a share of 60, so 12 gives 0.2 in every row.
TEST_F(VehicleRigRuntime, DriveCommandsGiveTheThrottleAxisAndWakeOnlyAboveTheDeadBand) {
  struct Case {
    int throttle;
    bool full;
    float axis;
  } cases[] = {{30, false, -0.4f}, {30, true, -1.0f}, {-30, false, 0.4f}, {15, true, -0.5f}, {0, false, 0.0f}};
  for (const Case& c : cases) {
    rig_.ApplyDriveCommand(DriveCommand::Make(12, c.throttle, c.full, false));
    EXPECT_NEAR(Input().throttleAxis, c.axis, 1e-6f) << c.throttle << (c.full ? " full" : "");
    EXPECT_NEAR(Input().steering, 0.2f, 1e-6f);
    EXPECT_FALSE(Input().handbrake);
  }
  // A sleeping chassis stays asleep for a throttle axis of 0.01 or less.
  chassis_->Deactivate();
  // No throttle gives axis 0, so the chassis sleeps on, yet the handbrake still has to reach the
  // kit's input.
  rig_.ApplyDriveCommand(DriveCommand::Make(0, 0, true, true));
  EXPECT_FALSE(chassis_->IsActive());
  EXPECT_TRUE(Input().handbrake);
  // The smallest throttle step without full gas is 0.4 / 30, just above the dead band, so even
  // that wakes the chassis.
  rig_.ApplyDriveCommand(DriveCommand::Make(0, 1, false, false));  // 0.0133
  EXPECT_TRUE(chassis_->IsActive());
}

TEST_F(VehicleRigRuntime, TheChassisActionHoldsACreepingVehicleAndCapsTheSpeed) {
  struct Case {
    const char* what;
    DriveCommand command;
    // Speeds are in m/s, hence the division by 3.6. In the first row the fall alone is 1.8 km/h,
    // faster than the 0.6 km/h that rolls on, and the creep is still held: only the horizontal
    // speed decides, and only it is scaled, here to a hundredth.
    Vec3 velocity;
    Vec3 expected;
  } cases[] = {
      {"0.4 km/h creep, nobody driving", DriveCommand::Make(0, 0, false, false), {0.4f / 3.6f, -0.5f, 0.0f},
       {0.004f / 3.6f, -0.5f, 0.0f}},
      {"0.6 km/h rolls on", DriveCommand::Make(0, 0, false, false), {0.0f, 0.0f, 0.6f / 3.6f}, {0.0f, 0.0f, 0.6f / 3.6f}},
      {"a handbrake holds it itself", DriveCommand::Stop(), {0.4f / 3.6f, 0.0f, 0.0f}, {0.4f / 3.6f, 0.0f, 0.0f}},
      {"1011 km/h back to 1000, the fall kept", DriveCommand::Make(0, 30, true, false), {1011.0f / 3.6f, -3.0f, 0.0f},
       {1000.0f * 0.2777778f, -3.0f, 0.0f}},
      {"1005 km/h is within the limit", DriveCommand::Make(0, 30, true, false), {0.0f, 0.0f, 1005.0f / 3.6f},
       {0.0f, 0.0f, 1005.0f / 3.6f}},
  };
  for (const Case& c : cases) {
    // The command comes before the hold because the outcome depends on it: the same 0.4 km/h creep
    // is cut with no handbrake in the command and left alone with it.
    rig_.ApplyDriveCommand(c.command);
    chassis_->SetLinearVelocity(c.velocity);
    rig_.HoldAndLimit();
    const Vec3 v = chassis_->GetLinearVelocity();
    EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(v.y, c.expected.y, 1e-3f) << c.what;
    EXPECT_NEAR(v.z, c.expected.z, 1e-3f) << c.what;
  }
  // The cap has some slack above this figure: 1005 km/h passes untouched, while 1011 is brought
  // back to exactly 1000 and not to the edge of the slack.
  EXPECT_EQ(rig_.SpeedLimitKmh(), 1000.0f);
}

TEST_F(VehicleRigRuntime, ARigAtRestIsAnchoredAfterFourSecondsAndAWakeResetsTheClock) {
  chassis_->Deactivate();
  // 39 steps of 0.1 s make 3.9 s, just short of the four seconds.
  for (int i = 0; i < 39; ++i) rig_.Update(0.1f);
  EXPECT_NEAR(rig_.RestTime(), 3.9f, 1e-3f);
  EXPECT_FALSE(rig_.Anchored());
  chassis_->Activate();
  // The clock is cleared by an update that finds the chassis awake, so this step has to run before
  // the chassis is put back to sleep.
  rig_.Update(0.1f);
  EXPECT_EQ(rig_.RestTime(), 0.0f);
  chassis_->Deactivate();
  // 41 steps make 4.1 s. Forty float steps of 0.1 need not add up to exactly 4, so the extra one
  // keeps the check off the boundary.
  for (int i = 0; i < 41; ++i) rig_.Update(0.1f);
  EXPECT_TRUE(rig_.Anchored());
}

// What the kit's run state takes in a saved share: the gear (8 bits), the
// engine's speed and torque and the main steering angle, and per wheel six
// floats and the contact bit.
constexpr uint32_t kRunStateBits = 8u + 3u * 32u + 4u * (6u * 32u + 1u);

// A run state as a standing vehicle has it, written as the share holds it.
void WriteRestingRunState(CBitStream& stream) {
  // The word holds gear + 1, so that reverse, gear -1, fits as 0; the 1 here is read back as gear
  // 0.
  stream.WriteBits(1, 8);  // first gear
  for (int i = 0; i < 3; ++i) stream.WriteFloat(0.0f);
  for (int wheel = 0; wheel < 4; ++wheel) {
    // The order matters to the tests that place a bad value: float 0 is the spin angle, 1 the spin
    // velocity and 5 the skid.
    for (int i = 0; i < 6; ++i) stream.WriteFloat(0.0f);
    stream.WriteBool(true);
  }
}

TEST_F(VehicleRigRuntime, TheSavedShareHoldsTheCommandAndTheRunStateWithoutAController) {
  {
    CBitBuffer stream(256);
    rig_.ApplyDriveCommand(DriveCommand::Make(-60, 30, false, true));
    // One method serves both directions: with 4 it writes the share, with 5 it reads it back from
    // the same buffer, which must be rewound first.
    ASSERT_TRUE(rig_.Serialize(stream, 4));
    // The command takes 18 bits, then come a flag, a float, the run state of 876 bits and a last
    // bit telling whether a controller follows: 928 in all.
    EXPECT_EQ(stream.GetPosition(), 18u + 1u + 32u + kRunStateBits + 1u);
    EXPECT_EQ(stream.GetPosition(), CPhysicalVehicle::kSavedDrivingStateBits);
    stream.SetPosition(0);
    // A different command is put in place first, so the values checked below can only come from
    // the share.
    rig_.ApplyDriveCommand(DriveCommand::Stop());
    ASSERT_TRUE(rig_.Serialize(stream, 5));
    EXPECT_EQ(rig_.LastCommand().Steering(), -60);
    EXPECT_EQ(rig_.LastCommand().Throttle(), 30);
    EXPECT_TRUE(rig_.LastCommand().Handbrake());
    EXPECT_EQ(rig_.Controller(), nullptr);
    // The kit's driver input is the read command's again.
    EXPECT_EQ(Input().steering, -1.0f);
    EXPECT_EQ(Input().throttleAxis, -0.4f);
    EXPECT_TRUE(Input().handbrake);
  }
  const std::vector<Vec3> path = {{0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 20.0f}};
  rig_.DriveAlongPath({20.0f, 0.0f, 20.0f}, path);
  rig_.Update(0.033f);
  CBitBuffer stream(256);
  ASSERT_TRUE(rig_.Serialize(stream, 4));
  const uint32_t written = stream.GetPosition();
  // The controller adds its kind, a point, the point count, three points, the segment's start and
  // end, two flags, the state and one more vector: 522 bits on top of the 928, so 1450. A new
  // saved field must be counted here.
  EXPECT_EQ(written, CPhysicalVehicle::kSavedDrivingStateBits + 8u + 96u + 8u + 3u * 96u + 8u + 8u + 2u + 8u + 96u);
  rig_.Stop();
  stream.SetPosition(0);
  ASSERT_TRUE(rig_.Serialize(stream, 5));
  // The read has to end where the write did; a field handled in one direction only would shift
  // everything saved after it.
  EXPECT_EQ(stream.GetPosition(), written);
  CVehicleController* controller = rig_.Controller();
  ASSERT_NE(controller, nullptr);
  CVehicleDriveController* drive = controller->AsDriveController();
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->Path().size(), 3u);
  EXPECT_EQ(drive->SegmentStart(), 0);
  EXPECT_EQ(drive->SegmentEnd(), 1);
  EXPECT_TRUE(drive->Following());
  // The path was given at height 0, but its points are kept on the controller's own plane.
  EXPECT_EQ(drive->Path()[2].y, CVehicleDriveController::kPlaneHeight);
}

TEST_F(VehicleRigRuntime, ABadSavedControllerIsRefused) {
  struct Case {
    const char* what;
    uint32_t kind;
    // An unknown kind or state refuses the whole share, whereas a bad segment is only dropped: the
    // read succeeds and the segment's end becomes -1.
    int state;
    int start, end;
    bool refused;
    int read_end;
  } cases[] = {
      {"an unknown kind", 2, 2, 0, 1, true, -1},
      {"an unknown state", 3, 9, 0, 1, true, -1},
      {"an end before the start is no segment", 3, 2, 2, 1, false, -1},
      {"an end at the start is no segment", 3, 2, 1, 1, false, -1},
      {"an index beyond the points", 3, 2, 0, 7, false, -1},
      {"a good segment", 3, 2, 1, 2, false, 2},
  };
  for (const Case& c : cases) {
    CBitBuffer stream(256);
    // The share is laid out by hand in the order the rig reads it, so this sequence has to change
    // together with Serialize.
    DriveCommand::Stop().Serialize(stream, true);
    stream.WriteBool(false);
    stream.WriteFloat(0.0f);
    WriteRestingRunState(stream);
    // This bit announces a controller; without it the read would stop here.
    stream.WriteBool(true);
    stream.WriteBits(c.kind, 8);
    for (int i = 0; i < 3; ++i) stream.WriteFloat(1.0f);
    // Three points follow, so the valid segment indices are 0 to 2 and the row with end 7 points
    // past them.
    stream.WriteBits(3, 8);
    for (int i = 0; i < 9; ++i) stream.WriteFloat(static_cast<float>(i));
    stream.WriteBits(static_cast<uint32_t>(c.start), 8);
    stream.WriteBits(static_cast<uint32_t>(c.end), 8);
    stream.WriteBool(false);
    stream.WriteBool(true);
    stream.WriteBits(static_cast<uint32_t>(c.state), 8);
    for (int i = 0; i < 3; ++i) stream.WriteFloat(0.0f);
    stream.SetPosition(0);
    EXPECT_EQ(rig_.Serialize(stream, 5), !c.refused) << c.what;
    if (c.refused) {
      // Both refused rows stand before the accepted ones, which leave a controller on the rig;
      // moving them would change what this check starts from.
      EXPECT_EQ(rig_.Controller(), nullptr) << c.what;
      continue;
    }
    ASSERT_NE(rig_.Controller(), nullptr) << c.what;
    EXPECT_EQ(rig_.Controller()->AsDriveController()->SegmentEnd(), c.read_end) << c.what;
  }
  // A share cut short is refused too.
  CBitBuffer empty(4);
  EXPECT_FALSE(rig_.Serialize(empty, 5));
}

// A rolling rig's run state goes through the share bit for bit: the gear,
// the engine, the steering and every wheel's spin and suspension.
TEST_F(VehicleRigRuntime, ARollingRigsRunStateReadsBackBitForBit) {
  rig_.ApplyDriveCommand(DriveCommand::Make(30, 31, true, false));
  // Two seconds of driving, in 60 steps of 1/30 s.
  for (int i = 0; i < 60; ++i) world_->StepSubsteps(1.0f / 30.0f, 4);
  const kit::VehicleRunState rolling = rig_.Instance()->GetRunState();
  // Values that are not zero are needed here, or a read that restored nothing but zeros could
  // still compare equal.
  ASSERT_GT(rolling.rpm, 0.0f);
  ASSERT_NE(rolling.spinVelocity[0], 0.0f);
  ASSERT_NE(rolling.mainSteeringAngle, 0.0f);
  CBitBuffer stream(256);
  ASSERT_TRUE(rig_.Serialize(stream, 4));
  // On a while longer, then back to the saved moment.
  for (int i = 0; i < 10; ++i) world_->StepSubsteps(1.0f / 30.0f, 4);
  // The rig must have moved on from the saved moment, or the comparison below would pass without
  // the read doing anything.
  ASSERT_NE(rig_.Instance()->GetRunState().spinAngle[0], rolling.spinAngle[0]);
  stream.SetPosition(0);
  ASSERT_TRUE(rig_.Serialize(stream, 5));
  const kit::VehicleRunState read = rig_.Instance()->GetRunState();
  EXPECT_EQ(read.gear, rolling.gear);
  EXPECT_EQ(read.rpm, rolling.rpm);
  EXPECT_EQ(read.torque, rolling.torque);
  EXPECT_EQ(read.mainSteeringAngle, rolling.mainSteeringAngle);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read.spinAngle[i], rolling.spinAngle[i]) << i;
    EXPECT_EQ(read.spinVelocity[i], rolling.spinVelocity[i]) << i;
    EXPECT_EQ(read.steeringAngle[i], rolling.steeringAngle[i]) << i;
    EXPECT_EQ(read.currentLength[i], rolling.currentLength[i]) << i;
    EXPECT_EQ(read.suspensionForce[i], rolling.suspensionForce[i]) << i;
    EXPECT_EQ(read.skid[i], rolling.skid[i]) << i;
    EXPECT_EQ(read.inContact[i], rolling.inContact[i]) << i;
  }
}

// A saved run state with a gear the rig does not have or a value that is not
// finite refuses the share and leaves the rig's own state as it was.
TEST_F(VehicleRigRuntime, ASavedRunStateOutOfRangeIsRefused) {
  struct Case {
    const char* what;
    // Words 0 to 4 stand for gears -1 to 3, the ones this rig has, so 5 is the first word refused.
    uint32_t gear_word;  // gear + 1
    int wheel_field;     // -1: the engine's speed; else that float of wheel 0
    float value;
    bool refused;
  } cases[] = {
      {"reverse", 0, -1, 0.0f, false},
      {"the last gear", 4, -1, 0.0f, false},
      {"a gear beyond the last", 5, -1, 0.0f, true},
      {"gear 254", 255, -1, 0.0f, true},
      {"an engine speed that is not a number", 1, -1, std::nanf(""), true},
      {"an infinite spin angle", 1, 0, INFINITY, true},
      {"an infinite skid", 1, 5, -INFINITY, true},
      {"a finite spin", 1, 1, 12.5f, false},
  };
  for (const Case& c : cases) {
    CBitBuffer stream(256);
    DriveCommand::Make(0, 10, false, false).Serialize(stream, true);
    stream.WriteBool(false);
    stream.WriteFloat(0.0f);
    stream.WriteBits(c.gear_word, 8);
    stream.WriteFloat(c.wheel_field < 0 ? c.value : 0.0f);
    stream.WriteFloat(0.0f);
    stream.WriteFloat(0.0f);
    for (int wheel = 0; wheel < 4; ++wheel) {
      for (int i = 0; i < 6; ++i) stream.WriteFloat(wheel == 0 && i == c.wheel_field ? c.value : 0.0f);
      stream.WriteBool(true);
    }
    stream.WriteBool(false);
    stream.SetPosition(0);
    // Accepted rows leave their gear in the rig, so a refused row is compared with the gear just
    // before it. The row with the bad engine speed carries gear 0 but must leave the 3 set by "the
    // last gear": nothing is applied until the whole run state has been checked.
    const int gear_before = rig_.Instance()->CurrentGear();
    EXPECT_EQ(rig_.Serialize(stream, 5), !c.refused) << c.what;
    if (c.refused)
      EXPECT_EQ(rig_.Instance()->CurrentGear(), gear_before) << c.what;
    else
      EXPECT_EQ(rig_.Instance()->CurrentGear(), static_cast<int>(c.gear_word) - 1) << c.what;
  }
}

// A straight drive at a point at the given bearing (radians from the nose,
// positive to the left, -z) and distance, one controller update.
struct Decision {
  CVehicleDriveController::State state;
  bool reversing;
  int steering, throttle;
  float heading_error;
};

class VehicleDriveDecisions : public VehicleRigRuntime {
 protected:
  Decision DriveAt(float bearing, float distance) {
    // The nose points along +x and left is -z, hence the minus on the sine: a bearing of 1.2 at 30
    // m gives about (10.9, 0, -28.0).
    const Vec3 target{distance * std::cos(bearing), 0.0f, -distance * std::sin(bearing)};
    // An empty path means a straight drive at the target.
    CVehicleDriveController* drive = rig_.DriveAlongPath(target, {});
    rig_.Update(0.033f);
    return {drive->GetState(), drive->Reversing(), rig_.LastCommand().Steering(), rig_.LastCommand().Throttle(),
            drive->HeadingError()};
  }
};

TEST_F(VehicleDriveDecisions, ReversingTurningInPlaceAndDrivingAsTheTuningSays) {
  struct Case {
    const char* what;
    // The two rows at 170 degrees differ only in distance: the default MAX_BACKUP_DIST of 25 m
    // lies between 20 and 40, so the nearer target is backed up to and the farther one turned
    // towards.
    float bearing, distance;
    CVehicleDriveController::State state;
    bool reversing;
    // Negative steering is to the left. The partial values fit 60 steps per radian: 0.505 gives
    // 30.3, so 30, and when reversing the tail is 0.1745 rad off the target, giving 10.47, so 10.
    int steering, throttle;
  } cases[] = {
      {"170 degrees behind at 20 m: backs up", 2.96706f, 20.0f, CVehicleDriveController::kDriving, true, -10, -30},
      {"170 degrees behind at 40 m: turns in place", 2.96706f, 40.0f, CVehicleDriveController::kTurningInPlace, false,
       -60, 30},
      {"1.2 rad to the left at 30 m: turns in place", 1.2f, 30.0f, CVehicleDriveController::kTurningInPlace, false, -60,
       30},
      {"1.2 rad to the right at 30 m", -1.2f, 30.0f, CVehicleDriveController::kTurningInPlace, false, 60, 30},
      {"straight ahead at 30 m: full gas", 0.0f, 30.0f, CVehicleDriveController::kDriving, false, 0, 30},
      {"0.505 rad to the right: steers half right", -0.505f, 30.0f, CVehicleDriveController::kDriving, false, 30, 30},
  };
  for (const Case& c : cases) {
    // Turning in place lasts to a smaller angle than the one that starts it, so each row begins
    // without the controller of the row before.
    rig_.SetController(nullptr);
    const Decision d = DriveAt(c.bearing, c.distance);
    EXPECT_EQ(d.state, c.state) << c.what;
    EXPECT_EQ(d.reversing, c.reversing) << c.what;
    EXPECT_EQ(d.steering, c.steering) << c.what << " (heading error " << d.heading_error << ")";
    EXPECT_EQ(d.throttle, c.throttle) << c.what;
  }
}

// Two angles are at work: a fresh drive 0.505 rad off simply steers, but a turn in place that has
// begun continues at 0.3 and even at 0.06.
TEST_F(VehicleDriveDecisions, TurningInPlaceGoesOnDownToTheSmallAngle) {
  constexpr float kBearing = 1.2f;
  CVehicleDriveController* drive =
      rig_.DriveAlongPath({30.0f * std::cos(kBearing), 0.0f, -30.0f * std::sin(kBearing)}, {});
  rig_.Update(0.033f);
  ASSERT_EQ(drive->GetState(), CVehicleDriveController::kTurningInPlace);
  EXPECT_TRUE(rig_.Steering()->turn_in_place);
  // The nose turned left until the error left is 0.3, 0.06, then 0.04 rad:
  // it turns on until the error is below 0.05.
  struct Case {
    float error;
    CVehicleDriveController::State state;
  } cases[] = {{0.3f, CVehicleDriveController::kTurningInPlace}, {0.06f, CVehicleDriveController::kTurningInPlace},
               {0.04f, CVehicleDriveController::kDriving}};
  for (const Case& c : cases) {
    // For an error of 0.3 the nose is yawed 0.9 rad to the left, leaving 0.3 of the 1.2 to go.
    const float yaw = kBearing - c.error;
    kit::Transform placed = chassis_->GetTransform();
    placed.rotation.rows[0] = {std::cos(yaw), 0.0f, -std::sin(yaw)};
    placed.rotation.rows[1] = {0.0f, 1.0f, 0.0f};
    rig_.SetChassisTransform(placed);
    rig_.Update(0.033f);
    EXPECT_EQ(drive->GetState(), c.state) << c.error;
    EXPECT_NEAR(drive->HeadingError(), c.error, 1e-3f);
  }
  EXPECT_FALSE(rig_.Steering()->turn_in_place);
}

TEST_F(VehicleDriveDecisions, APathGivesNinePreviewPointsAndTheLookAhead) {
  CVehicleDriveController* drive =
      rig_.DriveAlongPath({20.0f, 0.0f, 0.0f}, {{0.0f, 5.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}});
  rig_.Update(0.033f);
  EXPECT_TRUE(drive->Following());
  EXPECT_NEAR(drive->Target().x, 5.0f, 1e-4f) << "the look-ahead 5 m along";
  EXPECT_NEAR(drive->DistanceToGo(), 20.0f, 1e-4f);
  Vec3 points[20];
  // The points lie 4 m apart along the 20 m path, which the sixth reaches; the remaining three
  // repeat its end. The path's first point was given at height 5 and still comes out on the plane.
  ASSERT_EQ(drive->GetPreviewPoints(points, 20), 9);
  const float xs[] = {0.0f, 4.0f, 8.0f, 12.0f, 16.0f, 20.0f, 20.0f, 20.0f, 20.0f};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(points[i].x, xs[i], 1e-4f) << i;
    EXPECT_EQ(points[i].y, CVehicleDriveController::kPlaneHeight) << i;
  }
  // A smaller buffer cuts the list short, so the return value is the number written.
  EXPECT_EQ(drive->GetPreviewPoints(points, 3), 3);
}

TEST_F(VehicleDriveDecisions, ArrivalStopsThenIdlesAndAnchors) {
  g_driveTuning.max_speed = 10.0f;
  g_driveTuning.max_pretty_decel = 5.0f;
  // The braking distance is computed here from the two values above, as speed squared over twice
  // the deceleration: 100 / 10 = 10 m. Setting them without this call would leave the old
  // distance.
  g_driveTuning.Derive();
  EXPECT_NEAR(g_driveTuning.max_speed_brake_dist, 10.0f, 1e-5f);
  // A one-point path: nothing more to go, so it stops at once.
  CVehicleDriveController* drive = rig_.DriveAlongPath({0.0f, 0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}});
  rig_.Update(0.033f);
  EXPECT_EQ(drive->GetState(), CVehicleDriveController::kStopping);
  // At 0.5 m/s the vehicle still counts as moving, so the controller keeps sending the stop
  // command; at 0.05 it goes idle.
  chassis_->SetLinearVelocity({0.5f, 0.0f, 0.0f});
  rig_.Update(0.033f);
  EXPECT_EQ(drive->GetState(), CVehicleDriveController::kStopping);
  EXPECT_EQ(rig_.LastCommand().Raw(), DriveCommand::Stop().Raw());
  chassis_->SetLinearVelocity({0.05f, 0.0f, 0.0f});
  rig_.Update(0.033f);
  EXPECT_EQ(drive->GetState(), CVehicleDriveController::kIdle);
  // Arrival anchors the rig at once, without the four seconds a sleeping chassis has to wait.
  EXPECT_TRUE(rig_.Anchored());
  // Idle sends nothing more.
  rig_.ApplyDriveCommand(DriveCommand::Make(5, 5, false, false));
  rig_.Update(0.033f);
  // The steering of 5 survives the update; a controller still stopping would have replaced the
  // command with its own.
  EXPECT_EQ(rig_.LastCommand().Steering(), 5);
}

}  // namespace
