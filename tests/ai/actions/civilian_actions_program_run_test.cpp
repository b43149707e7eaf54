// The game program on the sample level "outpost": from the console the
// villager is frightened by a line of fire (it runs or crouches, then calms
// down and stands) and the bystander mourns near a point for a while;
// the log shows each state change. A soldier sent to the
// yard's gun emplacement from the console walks to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(CivilianActionsProgramRun, VillagersDuckAndCalmDownAndOneMourns) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("civilian_actions_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 900;
  setup.launch_command = "outpost";
  setup.consoles = {"60:AI.Queue villager CAICivilianSelfPreservationAction 0 0 5 1 0 0",
                    "60:AI.Queue bystander CAICivilianSorrowAction 6 0 10 15", "90:AI.Actions bystander"};
  setup.arguments = "--verbose";
  setup.home = home;
  const ProgramRun run = RunGame("civilian_actions_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"AI.Queue: unit", "queued CAICivilianSelfPreservationAction", "crouches",
                               "calms down"});
  ExpectStepsInOrder(run.log, {"queued CAICivilianSorrowAction", "AI.Actions: unit",
                               "CAICivilianSorrowAction state", "civilian sorrow: unit", "mourns (clip",
                               "pauses"});
  EXPECT_NE(run.log.find("takes pose 2"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CAICivilian"), std::string::npos) << run.log;
}

TEST(SoldierEquipStationaryProgramRun, ASoldierWalksToTheGunEmplacementAndTakesIt) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("equip_stationary_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 700;
  setup.launch_command = "outpost";
  setup.consoles = {"60:AI.Queue soldier_b CAISoldierEquipStationaryAction gun_emplacement 1",
                    "90:AI.Actions soldier_b"};
  setup.arguments = "--verbose";
  setup.home = home;
  const ProgramRun run = RunGame("equip_stationary_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"queued CAISoldierEquipStationaryAction", "equip stationary: unit", "walks to weapon",
                               "CAISoldierEquipStationaryAction state"});
  EXPECT_EQ(run.log.find("stand-in: CAISoldierEquipStationaryAction"), std::string::npos) << run.log;
}

}  // namespace
