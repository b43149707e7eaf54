// The range's armoured vehicle in the game program's own run: its turret
// behaviour waits for its go trigger and sweeps (nobody is in its sight
// behind the back wall); a grenade beside it stuns it for its down time,
// after which it sweeps again; the change behaviour then hands the vehicle
// to the hold behaviour, which fires in turn at the firing lane's points
// (its rounds strike the back wall). Script.Vehicles shows the controller
// and its state at each step.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

size_t FindAfter(const std::string& log, const std::string& text, size_t from) {
  return from == std::string::npos ? std::string::npos : log.find(text, from);
}

TEST(VehicleBehavioursProgramRun, TheArmouredVehicleSweepsIsStunnedByAGrenadeAndIsHandedToItsHold) {
  ProgramRunSetup setup;
  setup.frames = 1800;
  setup.launch_command = "range";
  setup.consoles = {"40:Script.Vehicles",
                    "50:Trigger.Set range_apc_go",
                    "400:Script.Vehicles",
                    "600:Weapon.Throw frag -8 1.5 13 -9.5 0 15",
                    "1150:Script.Vehicles",
                    "1400:Trigger.Set range_apc_hold",
                    "1790:Script.Vehicles"};
  const ProgramRun run = RunGame("vehicle_behaviours", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  // The turret and the vehicle script: armed at the level start, under its
  // own AI until the turret behaviour takes it.
  EXPECT_NE(log.find("vehicle D42FBE6F turret: main gun BMP_CANNON, machine gun yes, smoke launcher yes"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("vehicle script 0xD42FBE6F enabled, auto-fire armed"), std::string::npos);
  EXPECT_NE(log.find("console:   no controller"), std::string::npos);
  // Sweeping: a new turret heading every 6 s.
  size_t at = log.find("armoured vehicle 0x0DE197B6 sweeps (down time 5.0 s)");
  at = FindAfter(log, "armoured vehicle 0x0DE197B6 sweeps its turret to (", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("controller CVehBMP 0x0DE197B6: armoured: sweeping, target 00000000, sweeps 1, shots 0, stuns 0"),
            std::string::npos);
  // The grenade: stunned, then sweeping again after its five seconds.
  at = log.find("armoured vehicle 0x0DE197B6 is stunned for 5.0 s");
  EXPECT_NE(at, std::string::npos) << log;
  at = FindAfter(log, "armoured vehicle 0x0DE197B6 recovers and sweeps", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("stuns 1"), std::string::npos);
  // The hand-over after its two seconds, and the hold firing at the lane.
  at = log.find("vehicle change 0x0F04396D hands vehicle D42FBE6F to 0x3E6C3DD3");
  at = FindAfter(log, "vehicle static 0x3E6C3DD3 holds vehicle 0xD42FBE6F: target 0xEEF108E3 (path), machine gun", at);
  at = FindAfter(log, "vehicle script 0xD42FBE6F fires weapon 1 at", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("controller CVehStatic 0x3E6C3DD3: static: target 0xEEF108E3, point "), std::string::npos);
  // No stand-in of the vehicle script or its point-fire action is left.
  EXPECT_EQ(log.find("stand-in: CVehicleScript"), std::string::npos);
  EXPECT_EQ(log.find("stand-in: CAIVehiclePointFireAction"), std::string::npos);
}

}  // namespace
