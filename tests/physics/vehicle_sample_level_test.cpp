// The outpost's jeep in the program's own path: its 'VHCL' record built into
// a rigged vehicle at the level start (its model, its dynamic chassis from
// the model's physics template, the rig over it, the wheel nodes), settling
// on its springs within a second and staying at rest; a console drive rolls
// it forward with its wheel nodes following the rig; each return to the
// front end takes the rig, its phantom and its action out of the world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"
#include "world/world_services.h"

namespace {

class VehicleSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CVehicle* Jeep() {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep")));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  static kit::Vec3 Position(const CVehicle& v) { return v.Rig().Chassis()->GetPosition(); }
};

TEST_F(VehicleSampleLevelTest, TheJeepSettlesOnItsWheelsAtTheOutpostStartAndStaysAtRest) {
  StartUp();
  EnterGame("outpost");
  CVehicle* jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  ASSERT_TRUE(jeep->HasRig()) << LogText();
  // The chassis is the model's dynamic body, the block's mass, on the wheel
  // ray layer, in the level's world with the rig's action and phantom.
  CPhysicsBody* chassis = jeep->GetBody();
  ASSERT_NE(chassis, nullptr);
  EXPECT_EQ(static_cast<kit::RigidBody*>(chassis), jeep->Rig().Chassis());
  EXPECT_FALSE(chassis->IsFixed());
  EXPECT_EQ(chassis->GetMass(), 1500.0f);
  EXPECT_EQ(chassis->GetWorld(), CPhysicsManager::Get().GetWorld());
  EXPECT_EQ(jeep->Rig().Instance()->GetWorld(), CPhysicsManager::Get().GetWorld());
  EXPECT_EQ(jeep->WheelNodeCount(), 4);
  // Its four seat dummies, and the margin a mission box gives a rigged
  // vehicle.
  for (int i = 0; i < CVehicle::kSeatDummies; ++i) EXPECT_NE(jeep->SeatDummy(i), nullptr) << "Dummy" << i + 1;
  EXPECT_EQ(jeep->GetTriggerMargin(), 2.0f);
  // Within a second (30 frames) it rests on its four springs, each pressed
  // as its strength says: (9 + 5) m/s² over four springs of 40 per kg.
  Frames(30);
  const kit::VehicleInstance& rig = *jeep->Rig().Instance();
  const float expected = jeep->physics.axles[0].RestLength() - 14.0f / 160.0f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(rig.Wheel(i).inContact) << "wheel " << i;
    EXPECT_NEAR(rig.Wheel(i).currentLength, expected, 0.01f) << "wheel " << i;
  }
  const kit::Vec3 settled = Position(*jeep);
  EXPECT_NEAR(settled.x, -22.5f, 0.01f);
  EXPECT_NEAR(settled.z, 14.0f, 0.01f);
  EXPECT_FALSE(jeep->IsMoving());
  // The model follows the chassis: the vehicle's node is the chassis's, its
  // body drawn on the ground below it.
  EXPECT_NEAR(jeep->WorldPosition().x, -22.5f, 0.01f);
  EXPECT_NEAR(jeep->WorldPosition().y, settled.y, 0.01f);
  VornObject* drawn = jeep->FindInSubtree(CrcStringConst("jeep_body"));
  ASSERT_NE(drawn, nullptr);
  EXPECT_NEAR(drawn->world.m[13], 0.0f, 0.02f);
  // The front left wheel node sits at its wheel: its radius above the ground.
  VornObject* wheel = jeep->WheelNode(0, 0);
  ASSERT_NE(wheel, nullptr);
  EXPECT_NEAR(wheel->world.m[13], jeep->physics.axles[0].wheel_radius, 0.02f);
  // Its nose points west (-x): the front axle lies 1.3 m west of the centre.
  EXPECT_NEAR(wheel->world.m[12], -22.5f - 1.3f, 0.02f);
  // Ten seconds on it has drifted less than a centimetre.
  Frames(300);
  EXPECT_LT(kit::Length(Position(*jeep) - settled), 0.01f);
  ReturnToShell();
  Quit();
}

TEST_F(VehicleSampleLevelTest, AConsoleDriveRollsTheJeepForwardAndItsWheelsTurn) {
  StartUp();
  EnterGame("outpost");
  CVehicle* jeep = Jeep();
  ASSERT_NE(jeep, nullptr);
  ASSERT_TRUE(jeep->HasRig());
  Frames(30);
  const kit::Vec3 start = Position(*jeep);
  const Matrix44 wheel_before = jeep->WheelNode(0, 0)->world;
  const std::string drove = Console("Vehicle.Drive jeep 30 100 full");
  EXPECT_NE(drove.find("drives: steering 18, throttle 31, full power"), std::string::npos) << drove;
  Frames(90);
  const kit::Vec3 moved = Position(*jeep);
  EXPECT_GT(start.x - moved.x, 2.0f) << "rolled forward along its nose (west)";
  EXPECT_GT(start.z - moved.z, 0.1f) << "steered to its right (north, -z)";
  EXPECT_TRUE(jeep->IsMoving());
  EXPECT_GT(jeep->Rig().Instance()->MainSteeringAngle(), 0.0f);
  // The model and the wheel nodes came along; the front wheel is turned.
  EXPECT_NEAR(jeep->WorldPosition().x, moved.x, 0.05f);
  const Matrix44& wheel_after = jeep->WheelNode(0, 0)->world;
  EXPECT_GT(wheel_before.m[12] - wheel_after.m[12], 2.0f);
  const std::string listed = Console("Vehicle.List");
  EXPECT_NE(listed.find("wheels on the ground 4 of 4"), std::string::npos) << listed;
  // Braking to a stop.
  Console("Vehicle.Drive jeep 0 -100 full handbrake");
  Frames(150);
  EXPECT_LT(jeep->Speed(), 0.3f);
  ReturnToShell();
  Quit();
}

TEST_F(VehicleSampleLevelTest, EachReturnToTheFrontEndTakesTheRigOutOfTheWorld) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    CVehicle* jeep = Jeep();
    ASSERT_NE(jeep, nullptr);
    ASSERT_TRUE(jeep->HasRig());
    kit::World* world = CPhysicsManager::Get().GetWorld();
    ASSERT_NE(world, nullptr);
    // The rig's phantom and the lake's water volume.
    EXPECT_EQ(world->GetNumPhantoms(), 2);
    Console("Vehicle.Drive jeep 0 100 full");
    Frames(20);
    EXPECT_GT(jeep->Speed(), 0.1f);
    ReturnToShell();
    EXPECT_EQ(CWorldRegistry::Get().VehicleCount(), 0);
    EXPECT_EQ(CPhysicsManager::Get().GetWorld(), nullptr);
  }
  Quit();
}

}  // namespace
