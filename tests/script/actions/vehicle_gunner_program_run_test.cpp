// The range's technical in the game program's own run: once its go trigger
// is set, its gunner comes into play beside it, walks to the bed and climbs
// onto the gun by the technical's climb-on seat, and fires along its nose
// at the hut's west wall; a grenade beside the technical makes him jump off by
// the ground seat, and he sets his gotten-out trigger once he is down.
// Script.Vehicles shows the gunner manning, then bailed.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

size_t GunnerFindAfter(const std::string& log, const std::string& text, size_t from) {
  return from == std::string::npos ? std::string::npos : log.find(text, from);
}

TEST(VehicleGunnerProgramRun, TheTechnicalsGunnerMansHisGunAndBailsWhenAGrenadeHitsIt) {
  ProgramRunSetup setup;
  setup.frames = 900;
  setup.launch_command = "range";
  setup.consoles = {"40:Trigger.Set range_tech_go", "400:Script.Vehicles",
                    "500:Weapon.Throw frag -2 1.5 15 -2.5 0 17.5", "890:Script.Vehicles"};
  const ProgramRun run = RunGame("vehicle_gunner", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  // The climb by the technical's climb-on seat (LOCATOR_GETIN_GUNNER), its
  // done trigger named after the behaviour.
  const std::string done = "done 0x3EAE1DFA";
  size_t at = log.find("vehicle cinematic 1: unit");
  at = GunnerFindAfter(log, "enters vehicle 0x48C045C6 at locator 0x688AC35E", at);
  at = GunnerFindAfter(log, "gunner 0xF7229D0E: unit 0x54630BB5 climbs onto vehicle 0x48C045C6 (locator 0x688AC35E, " + done,
                 at);
  EXPECT_NE(at, std::string::npos) << log;
  // On the gun: the seat's done trigger, then one fire order 3 m along the
  // nose (+x) from the raised vehicle.
  at = GunnerFindAfter(log, "vehicle seat: trigger 0x3EAE1DFA set true", at);
  at = GunnerFindAfter(log, "gunner 0xF7229D0E: fires at (", at);
  at = GunnerFindAfter(log, "gunner 0xF7229D0E: mans the gun of vehicle 0x48C045C6, bails on 0xEFFA2A48", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("console:   gunner 0xF7229D0E: gunner of vehicle 0x48C045C6 manning (climbs 1, shots 1, bails 0)"),
            std::string::npos)
      << log;
  // The grenade: the explosion trigger, the jump off by the ground seat
  // (ground_gunner_locator), the gotten-out trigger set once down.
  at = GunnerFindAfter(log, "gunner 0xF7229D0E: bails out of vehicle 0x48C045C6 (locator 0x253AEBF5), then sets 0x35CC9435",
                 at);
  at = GunnerFindAfter(log, "vehicle seat: trigger 0x35CC9435 set true", at);
  at = GunnerFindAfter(log, "level trigger range_tech_out (Manual, CExpression) turned true", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("console:   gunner 0xF7229D0E: gunner of vehicle 0x48C045C6 bailed (climbs 1, shots 1, bails 1)"),
            std::string::npos)
      << log;
}

}  // namespace
