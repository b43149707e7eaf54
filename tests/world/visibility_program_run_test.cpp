// The game program on the sample level "outpost": the visibility pass runs
// each drawn frame (its stand-ins are gone), issues box tests for the
// level's records and reads them back, and `Render.Visibility` prints its
// counts and each record's last result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// The number after `key` in the first line holding `key`.
long NumberAfter(const std::string& log, const std::string& key) {
  const size_t at = log.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(log.c_str() + at + key.size(), nullptr, 10);
}

TEST(VisibilityProgramRun, TheOutpostsRecordsAreTestedAndPrinted) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 90;
  setup.launch_command = "outpost";
  setup.consoles = {"70:Render.Visibility"};
  const ProgramRun run = RunGame("visibility_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  for (const char* gone : {"stand-in: CLevelRender::DrawOccluderDepth", "stand-in: CLevelRender::UpdateVisibility",
                           "stand-in: CLevelRender::CollectVisibilityResults"})
    EXPECT_EQ(run.log.find(gone), std::string::npos) << gone;
  const size_t table = run.log.find("Render.Visibility: ");
  ASSERT_NE(table, std::string::npos) << run.log;
  EXPECT_GT(NumberAfter(run.log, "Render.Visibility: "), 0) << run.log.substr(table, 400);
  // The headless device counts every test as visible: nothing in view is
  // culled by a result, so the table shows records both tested and shown.
  EXPECT_GE(NumberAfter(run.log, "records, "), 0) << run.log.substr(table, 400);
  EXPECT_GT(NumberAfter(run.log, "culled, "), 0) << run.log.substr(table, 400);
  EXPECT_NE(run.log.find("test  flags     pixels  node      radius", table), std::string::npos);
  EXPECT_EQ(run.log.find("taken as visible"), std::string::npos) << "no read waited without end";
  // The verbose log gives the culled count once a second: 90 frames of a
  // thirtieth make at least two.
  size_t seconds = 0;
  for (size_t at = run.log.find("records culled in the last second"); at != std::string::npos;
       at = run.log.find("records culled in the last second", at + 1))
    ++seconds;
  EXPECT_GE(seconds, 2u) << run.log;
}

}  // namespace
