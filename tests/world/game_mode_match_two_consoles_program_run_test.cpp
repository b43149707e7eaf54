// Two game programs play "outpost_match" as consoles of one session on the
// loopback network, each given the same orders at the same turns while the
// host's pad walks Alpha north: both see the flag taken from the Allies'
// stand and scored at the south field (a kind-3 capture), the east room pass
// from the Axis to nobody, a charge armed on the way north, and the clock end
// the match for the Allies before it blows; the worlds stay in step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "net/console_runs.h"
#include "shell/program_run_support.h"

namespace {

std::string TwoConsolesHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(GameModeMatchTwoConsolesProgramRun, BothConsolesPlayTheMatchOverTheSameObjects) {
  // By game-clock turn (ten frames each), so that both consoles act at the
  // same point of the shared game.
  const std::string orders =
      " --console 't8:GameMode.Use soldier_a match_allies_stand'"
      " --console 't9:GameMode.Use soldier_a match_south_node'"
      " --console 't50:AI.Health garrison_1 2'"
      " --console 't50:AI.Health garrison_2 2'"
      " --console 't60:GameMode.Use soldier_e match_gate_charge'"
      " --console 't62:GameMode.TimeLeft 3'";
  // The host's pad sends Alpha to the open ground east of the north gate.
  const std::string walk = SampleScriptWithMoves("lose.txt", {});
  ASSERT_FALSE(walk.empty());
  const std::string host_address = Address(61);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", walk, 1400, "--net-address " + host_address + " --net-host" + orders, "outpost_match"},
      {"join", "1 0 insert\n", 1400, "--net-address " + Address(62) + " --net-join " + host_address + orders,
       "outpost_match"},
  });
  ASSERT_EQ(runs.size(), 2u);
  const std::string winner = "ends the mission: winner 0x" + TwoConsolesHex(CrcString(0, "Allies"));
  const std::string axis_loses =
      "control " + TwoConsolesHex(CrcString(0, "Axis")) + " -> " + TwoConsolesHex(CrcString(0, "NO_FACTION"));
  for (const ConsoleRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectStepsInOrder(run.log, {"join: in session as player",
                                 "capture module started: 2 objects at start",
                                 "GameMode.Use: soldier_a used object 0",
                                 "scores a flag (capture recorded, kind 3)",
                                 axis_loses.c_str(),
                                 "armed with a fuse of 4.0 s",
                                 "planted at target 3",
                                 "ran out",
                                 winner.c_str(),
                                 "mission over: the scores are shown"});
    EXPECT_EQ(CountInLog(run.log, "world checksums differ"), 0u);
  }
}

}  // namespace
