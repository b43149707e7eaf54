// The vehicle path and point-fire actions' own parts: the drive states'
// identifiers, the smoke launcher's fan, and what each saves.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/actions/unit_actions.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle_drive_controller.h"

namespace {

TEST(VehicleActionsTest, EachDriveStateHasItsIdentifierAndBack) {
  struct Case {
    CVehicleDriveController::State state;
    uint32_t id;
  };
  const Case cases[] = {
      {CVehicleDriveController::kBraking, 0x945077DEu},
      {CVehicleDriveController::kDriving, 0x968F8239u},
      {CVehicleDriveController::kIdle, 0x3C7B7E9Bu},
      {CVehicleDriveController::kStopping, 0xFF62DA04u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CVehicleDriveController::StateName(c.state));
    EXPECT_EQ(DriveStateId(c.state), c.id);
    uint8_t back = 0xFF;
    ASSERT_TRUE(DriveStateFromId(c.id, &back));
    EXPECT_EQ(back, c.state);
  }
  // Turning in place is a drive as driving is; no other identifier names a
  // state.
  EXPECT_EQ(DriveStateId(CVehicleDriveController::kTurningInPlace), 0x968F8239u);
  uint8_t none = 7;
  EXPECT_FALSE(DriveStateFromId(0x12345678u, &none));
  EXPECT_EQ(none, 7);
}

TEST(VehicleActionsTest, TheSmokeFanSpreadsFourTubesAtPlusMinusHalfAndAThirdOfIt) {
  const float h = 120.0f * 3.1415927f / 180.0f * 0.5f;
  const float expected[4] = {h, h / 3.0f, -h / 3.0f, -h};
  for (int tube = 0; tube < 4; ++tube)
    EXPECT_NEAR(CAIVehiclePointFireAction::SmokeFanAngle(tube, 4, 120.0f), expected[tube], 1e-6f) << tube;
  // One tube fires straight (angle 0, never a division by zero), and so
  // does a launcher that names no tubes.
  EXPECT_EQ(CAIVehiclePointFireAction::SmokeFanAngle(0, 1, 120.0f), 0.0f);
  EXPECT_EQ(CAIVehiclePointFireAction::SmokeFanAngle(0, 0, 120.0f), 0.0f);
  const Vector3 muzzle{1.0f, 2.0f, 3.0f};
  const Vector3 point{1.0f, 0.5f, 13.0f};
  const Vector3 straight = CAIVehiclePointFireAction::SpreadSmokeAim(point, muzzle, 0, 1, 120.0f);
  EXPECT_FLOAT_EQ(straight.x, point.x);
  EXPECT_FLOAT_EQ(straight.z, point.z);
  // Tube 0 turns the point about the muzzle by +h (keeping its distance and
  // the point's height); the last tube by -h, to the other side.
  const Vector3 first = CAIVehiclePointFireAction::SpreadSmokeAim(point, muzzle, 0, 4, 120.0f);
  const Vector3 last = CAIVehiclePointFireAction::SpreadSmokeAim(point, muzzle, 3, 4, 120.0f);
  EXPECT_NEAR(first.x - muzzle.x, 10.0f * std::sin(h), 1e-4f);
  EXPECT_NEAR(first.z - muzzle.z, 10.0f * std::cos(h), 1e-4f);
  EXPECT_NEAR(last.x - muzzle.x, -10.0f * std::sin(h), 1e-4f);
  EXPECT_EQ(first.y, 0.5f);
}

TEST(VehicleActionsTest, ThePathActionSavesItsProgressWatchAndRefusesABadPhase) {
  CAIVehiclePathAction written;
  written.phase = CAIVehiclePathAction::kDriving;
  written.stuck_time = 0.75f;
  written.last_position = Vector3{1.0f, 2.0f, 3.0f};
  written.last_axis = Vector3{0.0f, 0.0f, 1.0f};
  written.no_progress_time = 0.5f;
  written.last_target_distance = 12.25f;
  written.progress_point = Vector3{-4.0f, 0.1f, 17.0f};
  CBitBuffer buffer(4096);
  ASSERT_TRUE(written.SerializeOwn(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  CAIVehiclePathAction read;
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read.SerializeOwn(reader, 5));
  EXPECT_EQ(reader.GetPosition(), end);
  EXPECT_EQ(read.phase, written.phase);
  EXPECT_EQ(read.stuck_time, 0.75f);
  EXPECT_EQ(read.last_position.y, 2.0f);
  EXPECT_EQ(read.last_axis.z, 1.0f);
  EXPECT_EQ(read.no_progress_time, 0.5f);
  EXPECT_EQ(read.last_target_distance, 12.25f);
  EXPECT_EQ(read.progress_point.z, 17.0f);
  // A short stream and a phase past driving are refused, the action as it
  // was.
  CAIVehiclePathAction refused;
  CBitBuffer short_reader(buffer.Data(), (end + 7) / 8 - 4, false);
  EXPECT_FALSE(refused.SerializeOwn(short_reader, 5));
  written.phase = 2;
  CBitBuffer bad(4096);
  ASSERT_TRUE(written.SerializeOwn(bad, 4));
  CBitBuffer bad_reader(bad.Data(), (bad.GetPosition() + 7) / 8, false);
  EXPECT_FALSE(refused.SerializeOwn(bad_reader, 5));
  EXPECT_EQ(refused.phase, CAIVehiclePathAction::kPlanning);
}

TEST(VehicleActionsTest, ThePointFireActionSavesItsPhaseAndTimersAndRefusesATimerThatIsNoNumber) {
  CAIVehiclePointFireAction written;
  written.phase = CAIVehiclePointFireAction::kFiring;
  written.burst_timer = 1.0e36f;
  written.pause_timer = 0.125f;
  written.reserved = 0xA5A5A5A5u;
  CBitBuffer buffer(4096);
  ASSERT_TRUE(written.SerializeOwn(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  EXPECT_EQ(end, 4u * 32u);
  CAIVehiclePointFireAction read;
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read.SerializeOwn(reader, 5));
  EXPECT_EQ(read.phase, CAIVehiclePointFireAction::kFiring);
  EXPECT_EQ(read.burst_timer, 1.0e36f);
  EXPECT_EQ(read.pause_timer, 0.125f);
  EXPECT_EQ(read.reserved, 0xA5A5A5A5u);
  written.pause_timer = std::nanf("");
  CBitBuffer bad(4096);
  ASSERT_TRUE(written.SerializeOwn(bad, 4));
  CAIVehiclePointFireAction refused;
  CBitBuffer bad_reader(bad.Data(), (bad.GetPosition() + 7) / 8, false);
  EXPECT_FALSE(refused.SerializeOwn(bad_reader, 5));
  EXPECT_EQ(refused.phase, CAIVehiclePointFireAction::kReady);
}

}  // namespace
