// The game program on the sample level "outpost": the casualty-evacuation
// drop at the squad's approach is put up and given a medic (a soldier of
// Alpha) with a carry point beside it; a downed soldier handed to the drop
// (as a comrade who carried him in hands him over) is fetched by the medic,
// who walks to him, lifts him, carries him to the carry point and walks
// home, each step heard as its voice-over event.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(MedicCasevacProgramRun, TheDropsMedicCarriesTheHandedOverCasualtyInAndWalksHome) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("medic_casevac_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 2400;
  setup.launch_command = "outpost";
  setup.consoles = {"30:Trigger.Set casevac_on", "300:AI.Health soldier_d 2", "330:Casevac.Medic 0 soldier_b 9 0 -1",
                    "340:Casevac.Medic 7 soldier_b 0 0 0", "350:Casevac.HandOver 0 soldier_d",
                    "2300:Casevac.Drops"};
  setup.arguments = "--verbose";
  setup.home = home;
  const ProgramRun run = RunGame("medic_casevac_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"AI.Health: soldier", "Casevac.Medic: drop 0's medic is unit",
                               "handed to its medic (1 waiting)", "serves drop 0: casualty", "walks to casualty",
                               "lifts casualty", "has carried casualty", "no more wounded at drop 0",
                               "is home", "medic evacuation over"});
  EXPECT_NE(run.log.find("Casevac.Medic: no drop 7"), std::string::npos) << run.log;
  // The medic's three calls: the lift, the lifted casualty and home.
  ExpectStepsInOrder(run.log, {"calls voice-over event 8CFE71A4", "calls voice-over event FD8D6A92",
                               "calls voice-over event 728B60AE"});
  // The drop is served and its list empty again.
  EXPECT_NE(run.log.find("0 casualties"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CAIMedicCASEVACAction"), std::string::npos);
}

}  // namespace
