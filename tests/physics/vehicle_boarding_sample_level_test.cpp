// The range's truck in the program's own path: rigged at the level start
// from its 'VHCL' record over its own chassis, its wheels found by their
// "ltwheel"/"rtwheel" names, its gun mount and seat dummies in the model; a
// soldier seated from the console (Vehicle.Board) joins its crew, rides
// with it as it is driven and gets off beside it (Vehicle.Leave); a downed
// soldier, a soldier already aboard, a full truck and unknown names are
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_vehicle.h"
#include "world/world_services.h"

namespace {

class VehicleBoardingSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CVehicle* Truck() {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcStringConst("truck")));
  }
  static CHuman* Unit(const char* name) {
    for (CHuman* character : CWorldRegistry::Get().characters)
      if (character->NameHash() == CrcString(0, name)) return character;
    return nullptr;
  }
  static Vector3 At(const VornObject& node) { return {node.world.m[12], node.world.m[13], node.world.m[14]}; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

TEST_F(VehicleBoardingSampleLevelTest, TheTruckIsRiggedWithItsNamedWheelsGunMountAndSeats) {
  StartUp();
  EnterGame("range");
  CVehicle* truck = Truck();
  ASSERT_NE(truck, nullptr);
  ASSERT_TRUE(truck->HasRig()) << LogText();
  char rigged[64];
  std::snprintf(rigged, sizeof rigged, "vehicle %08X rigged: 4 wheels (4 wheel nodes), mass 1500 kg",
                CrcStringConst("truck"));
  EXPECT_EQ(Logged(rigged), 1u) << LogText();
  EXPECT_EQ(truck->WheelNodeCount(), 4);
  // The "ltwheel"/"rtwheel" names: axle 0 in front, left on -z.
  const char* names[2][2] = {{"ltwheel0", "rtwheel0"}, {"ltwheel1", "rtwheel1"}};
  for (int axle = 0; axle < 2; ++axle)
    for (int side = 0; side < 2; ++side) {
      ASSERT_NE(truck->WheelNode(axle, side), nullptr) << names[axle][side];
      EXPECT_EQ(truck->WheelNode(axle, side)->NameHash(), CrcString(0, names[axle][side]));
    }
  // Unarmed: a gun mount and no turret, so no turret weapons.
  EXPECT_EQ(truck->turret_node, nullptr);
  EXPECT_EQ(truck->TurretWeapon(1), nullptr);
  EXPECT_NE(truck->FindInSubtree(CrcStringConst("gun_position")), nullptr);
  EXPECT_EQ(truck->GetTriggerMargin(), CVehicle::kTriggerMargin);
  for (const char* seat : {"Dummy1", "Dummy2", "Dummy3", "Dummy4"})
    EXPECT_NE(truck->FindInSubtree(CrcString(0, seat)), nullptr) << seat;
  // It settles on its four springs, its nose along +z.
  Frames(30);
  const kit::VehicleInstance& rig = *truck->Rig().Instance();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rig.Wheel(i).inContact) << i;
  EXPECT_NEAR(rig.WorldForward().z, 1.0f, 0.01f);
  EXPECT_NEAR(truck->WorldPosition().x, -30.0f, 0.02f);
  EXPECT_NEAR(truck->WorldPosition().z, -15.0f, 0.02f);
  // The front left wheel is 1.3 m ahead (+z) and 0.8 m to its left: its
  // right axis (the chassis's third) points along -x, so its left is +x.
  EXPECT_NEAR(truck->world.m[8], -1.0f, 0.01f);
  const Vector3 front_left = At(*truck->WheelNode(0, 0));
  EXPECT_NEAR(front_left.z, -15.0f + 1.3f, 0.03f);
  EXPECT_NEAR(front_left.x, -30.0f + 0.8f, 0.03f);
  ReturnToShell();
  Quit();
}

TEST_F(VehicleBoardingSampleLevelTest, ASoldierBoardedFromTheConsoleRidesWithTheTruckAndGetsOffBesideIt) {
  StartUp();
  EnterGame("range");
  CVehicle* truck = Truck();
  ASSERT_NE(truck, nullptr);
  ASSERT_TRUE(truck->HasRig());
  CHuman* dan = Unit("soldier_a");
  ASSERT_NE(dan, nullptr);
  Frames(30);
  const std::string boarded = Console("Vehicle.Board truck soldier_a");
  EXPECT_NE(boarded.find("rides vehicle"), std::string::npos) << boarded;
  EXPECT_TRUE(truck->HasPassenger(dan));
  EXPECT_TRUE(dan->IsAttachedToVehicle());
  EXPECT_EQ(dan->VehicleNameHash(), CrcStringConst("truck"));
  EXPECT_EQ(truck->PassengerCount(), 1);
  // At the driver's seat dummy.
  const Vector3 seat = At(*truck->FindInSubtree(CrcStringConst("Dummy1")));
  const Vector3 seated = At(*dan);
  EXPECT_NEAR(seated.x, seat.x, 0.01f);
  EXPECT_NEAR(seated.z, seat.z, 0.01f);
  const std::string listed = Console("Vehicle.List");
  EXPECT_NE(listed.find("passengers 1"), std::string::npos) << listed;
  EXPECT_NE(listed.find(", riding"), std::string::npos) << listed;

  // Driven ahead, the truck carries him: he keeps his place on it.
  const Vector3 truck_before = truck->WorldPosition();
  Console("Vehicle.Drive truck 0 100 full");
  Frames(60);
  const Vector3 truck_after = truck->WorldPosition();
  ASSERT_GT(truck_after.z - truck_before.z, 3.0f) << "the truck rolled ahead";
  const Vector3 rode = At(*dan);
  EXPECT_NEAR(rode.z - seated.z, truck_after.z - truck_before.z, 0.1f);
  EXPECT_NEAR(rode.x - seated.x, truck_after.x - truck_before.x, 0.1f);
  EXPECT_TRUE(dan->IsAttachedToVehicle());

  // Stopped, he gets off on the ground off its left side (+x).
  Console("Vehicle.Drive truck 0 -100 full handbrake");
  Frames(90);
  const std::string left = Console("Vehicle.Leave truck soldier_a");
  EXPECT_NE(left.find("is off vehicle"), std::string::npos) << left;
  EXPECT_FALSE(truck->HasPassenger(dan));
  EXPECT_FALSE(dan->IsAttachedToVehicle());
  EXPECT_EQ(dan->VehicleNameHash(), 0u);
  const Vector3 off = At(*dan);
  EXPECT_NEAR(off.x, truck->WorldPosition().x + CVehicle::kLeaveSideDistance, 0.2f);
  EXPECT_NEAR(off.z, truck->WorldPosition().z, 0.2f);
  EXPECT_NEAR(off.y, 0.0f, 0.05f);
  // He stays where he got off while the truck drives on.
  Console("Vehicle.Drive truck 0 100 full");
  Frames(30);
  EXPECT_NEAR(At(*dan).z, off.z, 0.5f);
  ReturnToShell();
  Quit();
}

TEST_F(VehicleBoardingSampleLevelTest, BoardingIsRefusedForADownedSoldierOneAboardAFullTruckAndUnknownNames) {
  StartUp();
  EnterGame("range");
  ASSERT_NE(Truck(), nullptr);
  Console("Char.Wound 2 soldier_b");
  Frames(10);
  struct Case {
    const char* command;
    const char* printed;
  } cases[] = {
      {"Vehicle.Board truck soldier_b", "refused: the soldier is out of action"},
      {"Vehicle.Board truck soldier_a", "rides vehicle"},
      {"Vehicle.Board truck soldier_a", "refused: the soldier already rides a vehicle"},
      {"Vehicle.Board truck soldier_c", "rides vehicle"},
      {"Vehicle.Board truck soldier_d", "rides vehicle"},
      {"Vehicle.Board truck bravo_1", "(4 passenger(s))"},
      {"Vehicle.Board truck bravo_2", "refused: no free seat"},
      {"Vehicle.Board lorry soldier_d", "no vehicle 'lorry'"},
      {"Vehicle.Board truck nobody", "no unit 'nobody'"},
      {"Vehicle.Board truck", "usage: Vehicle.Board VEHICLE UNIT"},
      {"Vehicle.Leave truck soldier_b", "refused: the soldier does not ride this vehicle"},
      {"Vehicle.Leave truck soldier_c", "(3 passenger(s))"},
      // The seat he left is free again.
      {"Vehicle.Board truck bravo_2", "(4 passenger(s))"},
  };
  for (const Case& c : cases) {
    const std::string printed = Console(c.command);
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.command << ": " << printed;
  }
  EXPECT_FALSE(Truck()->HasPassenger(Unit("soldier_b")));
  EXPECT_EQ(Truck()->PassengerCount(), 4);
  ReturnToShell();
  Quit();
}

}  // namespace
