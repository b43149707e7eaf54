// The game program on the sample level "outpost": a soldier of Alpha is
// downed from the console and another, ordered from the console to treat him
// ("AI.MedicTreat"), walks to him, lifts him (the score log records the
// casualty's evacuation) and carries him back to where he stood.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(MedicTreatProgramRun, AMedicWalksToADownedSoldierLiftsHimAndCarriesHimBack) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("medic_treat_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"300:AI.Health soldier_d 2", "420:AI.MedicTreat soldier_b soldier_d"};
  setup.arguments = "--verbose";
  setup.home = home;
  const ProgramRun run = RunGame("medic_treat_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"AI.Health: soldier", "AI.MedicTreat: medic", "treats casualty", "walks to casualty",
                               "lifts casualty", "score: action 5: ", "has carried casualty",
                               "medic treat over"});
  // One evacuation for the one casualty, at the downed soldier's place.
  EXPECT_EQ(CountInLog(run.log, "score: action 5: "), 1u) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CAIMedicTreatAction"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CScoreKeeper"), std::string::npos) << run.log;
}

}  // namespace
