// The range's vehicles across changes of state: shell, game (the armoured
// vehicle driving its road with its turret turning and its smoke launcher
// firing, the truck playing its recorded run), shell, the same game again,
// shell. Each return to the front end leaves no vehicle, action or physics
// body behind, and the second game drives and plays afresh. Under the
// address sanitizer a controller, stream player, chassis action, phantom,
// listener or effect kept past its level shows as a fault or a leak.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/vehicle_medic_sample_fixture.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "physics/vehicle_stream_player.h"

namespace {

class VehicleLifetimeSampleLevelTest : public VehicleMedicSampleTest {
 protected:
  static CVehicle* Vehicle(const char* name) {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcString(0, name)));
  }
};

TEST_F(VehicleLifetimeSampleLevelTest, NoControllerPlayerOrEffectOutlivesTheRange) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first game" : "the second game");
    EnterGame("range");
    Frame(33);
    ASSERT_NE(Console("Vehicle.Path apc range_road").find("drives to"), std::string::npos);
    ASSERT_EQ(Console("Vehicle.Play truck range_truck_run").find("refused"), std::string::npos);
    for (int frame = 0; frame < 30; ++frame) Frame(33);
    Console("Vehicle.Aim apc -12 0 30");
    Console("Vehicle.Fire apc 2 -5 0 25");
    for (int frame = 0; frame < 10; ++frame) Frame(33);
    CVehicle* apc = Vehicle("apc");
    CVehicle* truck = Vehicle("truck");
    ASSERT_TRUE(apc != nullptr && truck != nullptr);
    // Both are busy as the level goes.
    EXPECT_TRUE(apc->IsDriving()) << LogText();
    EXPECT_NE(dynamic_cast<CVehicleStreamPlayer*>(truck->Rig().Controller()), nullptr) << LogText();
    ReturnToShell();
    EXPECT_EQ(CWorldRegistry::Get().FindVehicle(CrcStringConst("apc")), nullptr);
    EXPECT_EQ(CWorldRegistry::Get().FindVehicle(CrcStringConst("truck")), nullptr);
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EXPECT_EQ(Logged("still held at the level's end"), 0u) << LogText();
  }
  Quit();
}

}  // namespace
