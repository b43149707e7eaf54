// The program's entry on the sample data root: a paced run keeps the legal
// screen up for its time; an unpaced run turns the wait off (the program-start
// tests show the front end going on at once without it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_main.h"
#include "core/debug/log.h"
#include "sample_level_driver.h"

namespace {

class UnpacedStartTest : public SampleLevelDriverTest {
 protected:
  // Runs the program's entry for a few frames; returns the milliseconds that
  // passed on the fixture's manual clock (an unpaced run brings a clock of its
  // own).
  uint32_t RunGame(bool unpaced) {
    const std::string base = base_.string();
    std::vector<std::string> args = {"game",      "--data",  base + "/D", "--save",  base + "/U", "--content",
                                     base + "/T", "--cache", base + "/Z", "--quiet", "--frames",  "3"};
    if (unpaced) args.push_back("--unpaced");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // Each call is a new start of the program.
    CAppStateManager::Get().ResetForTest();
    CShellState::Get().ResetForNewRun();
    const uint32_t before = clock_.TickCount();
    EXPECT_EQ(GameMain(static_cast<int>(argv.size()), argv.data()), 0);
    ReleaseProgram();
    SetLogLevel(LogLevel::Warning);
    // The entry put its own services back to none; the fixture's tear-down
    // expects its own state.
    platform::SetClock(&clock_);
    return clock_.TickCount() - before;
  }
};

TEST_F(UnpacedStartTest, AnUnpacedRunSkipsTheLegalScreensWait) {
  EXPECT_GE(RunGame(false), kLegalScreenMinimumMs);
  EXPECT_TRUE(LegalScreenWaits());
  RunGame(true);
  EXPECT_FALSE(LegalScreenWaits());
  SetLegalScreenWaits(true);
}

}  // namespace
