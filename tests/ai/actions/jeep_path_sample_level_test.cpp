// The outpost's jeep given a point across the yard through the vehicle move
// message (the console's "AI.VehicleMove", as a player's order goes out): it
// plans along the yard's road ("RoadData"), since the straight way runs into
// the farmhouse, and drives it. A wall put across the road's last leg stops
// it: neither moving nor turning it is found stuck after STUCK_DETECT_TIME
// and pushed; once the wall is gone it is free again and arrives. Left
// against the wall, it gives up after STUCK_MAX_TIME and is stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/vehicle_medic_sample_fixture.h"
#include "physics/physics_body.h"
#include "physics/vehicle.h"
#include "world/fixed_box_body.h"

namespace {

class JeepPathSampleLevelTest : public VehicleMedicSampleTest {
 protected:
  static CVehicle* Jeep() {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep")));
  }
  static CAIVehiclePathAction* JeepDrive() {
    CVehicle* jeep = Jeep();
    CAIActor* actor = jeep != nullptr ? jeep->GetAIActor() : nullptr;
    return actor != nullptr ? static_cast<CAIVehiclePathAction*>(actor->FindVehiclePathAction()) : nullptr;
  }
  // The outpost with the jeep set down in the south yard on the road's first
  // leg, its nose east, at rest; the squad and the garrison keep still.
  CVehicle* EnterWithTheJeepOnTheRoad() {
    StartUp();
    EnterGame("outpost");
    CVehicle* jeep = Jeep();
    if (jeep == nullptr || !jeep->HasRig() || jeep->GetBody() == nullptr) return nullptr;
    Matrix44 at{};
    for (int i = 0; i < 16; ++i) at.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    at.m[12] = -4.0f;
    at.m[13] = 0.61f;
    at.m[14] = -5.0f;
    jeep->GetBody()->SetTransformFromMatrix(at);
    for (int frame = 0; frame < 30; ++frame) Frame(33);
    return jeep;
  }
  // A wall across the road's last leg, from the east yard's road point
  // (16, 0, -5) up to (14, 0, 8).
  void BuildWall() { walls_.push_back(AddFixedBox(Vector3{15.5f, 1.0f, 1.0f}, Vector3{3.0f, 1.0f, 0.2f}, 0)); }
  // The walls go while their world stands, then back to the front end.
  void Leave() {
    RemoveFixedBoxes(walls_);
    ReturnToShell();
    Quit();
  }
  void TearDown() override {
    // A test stopped in the level leaves its walls in the level's world.
    if (!walls_.empty()) RemoveFixedBoxes(walls_);
    VehicleMedicSampleTest::TearDown();
  }
  std::vector<CPhysicsBody*> walls_;
};

TEST_F(JeepPathSampleLevelTest, TheJeepTakesTheRoadIsStoppedByAWallPushesFreeAndArrives) {
  CVehicle* jeep = EnterWithTheJeepOnTheRoad();
  ASSERT_NE(jeep, nullptr) << LogText();
  BuildWall();
  const std::string ordered = Console("AI.VehicleMove jeep 14 0 8");
  ASSERT_NE(ordered.find("AI.VehicleMove: ordered"), std::string::npos) << ordered;
  for (int frame = 0; frame < 60 && JeepDrive() == nullptr; ++frame) Frame(33);
  ASSERT_NE(JeepDrive(), nullptr) << LogText();
  for (int frame = 0; frame < 60 && JeepDrive()->phase != CAIVehiclePathAction::kDriving; ++frame) Frame(33);
  ASSERT_EQ(JeepDrive()->phase, CAIVehiclePathAction::kDriving) << LogText();
  const std::string planned = LogText();
  const size_t from = planned.find("vehicle 1B194CB0 from (");
  ASSERT_NE(from, std::string::npos) << planned;
  EXPECT_NE(planned.find(") to (14.0, 0.0, 8.0): road", from), std::string::npos) << planned;
  EXPECT_GT(JeepDrive()->path.points.Count(), 2);
  // On until the wall holds it and the watch pushes it.
  for (int frame = 0; frame < 900 && Logged("pushing free") == 0; ++frame) Frame(33);
  ASSERT_EQ(Logged("pushing free"), 1u) << LogText();
  CAIVehiclePathAction* drive = JeepDrive();
  ASSERT_NE(drive, nullptr) << LogText();
  EXPECT_GT(drive->stuck_time, 1.0f);
  EXPECT_LT(drive->stuck_time, 5.0f);
  // The recovery level rises over the next frames.
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  ASSERT_NE(drive->Controller(), nullptr);
  EXPECT_GT(drive->Controller()->extra_min_throttle, 0.0f);
  EXPECT_EQ(Logged("gives up"), 0u);
  // The wall taken away, the jeep gets going, is free again and arrives.
  RemoveFixedBoxes(walls_);
  for (int frame = 0; frame < 900 && Logged("vehicle 1B194CB0 arrived") == 0; ++frame) Frame(33);
  EXPECT_EQ(Logged("vehicle free again"), 1u) << LogText();
  EXPECT_EQ(Logged("vehicle 1B194CB0 arrived"), 1u) << LogText();
  EXPECT_EQ(Logged("gives up"), 0u);
  EXPECT_EQ(JeepDrive(), nullptr);
  const Vector3 end = jeep->ChassisPosition();
  EXPECT_LT(Flat(end, Vector3{14.0f, 0.0f, 8.0f}), 3.0f);
  Leave();
}

TEST_F(JeepPathSampleLevelTest, LeftAgainstTheWallTheJeepGivesUpAfterTheStuckTimeAndStops) {
  CVehicle* jeep = EnterWithTheJeepOnTheRoad();
  ASSERT_NE(jeep, nullptr) << LogText();
  BuildWall();
  ASSERT_NE(Console("AI.VehicleMove jeep 14 0 8").find("ordered"), std::string::npos);
  for (int frame = 0; frame < 1500 && Logged("gives up") == 0; ++frame) Frame(33);
  ASSERT_EQ(Logged("gives up"), 1u) << LogText();
  EXPECT_EQ(Logged("vehicle 1B194CB0 arrived"), 0u);
  EXPECT_EQ(JeepDrive(), nullptr);
  // Stopped: the controller stops (or has stopped) with no extra throttle.
  CVehicleController* controller = jeep->Rig().Controller();
  ASSERT_NE(controller, nullptr);
  const CVehicleDriveController* drive = controller->AsDriveController();
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->extra_min_throttle, 0.0f);
  EXPECT_TRUE(drive->GetState() == CVehicleDriveController::kStopping ||
              drive->GetState() == CVehicleDriveController::kIdle);
  Leave();
}

}  // namespace
