// Two game programs play "range" as consoles of one session, each with its
// level script waiting (Script.Wait) on the GPS-map trigger and each opening
// its own GPS map: the trigger reads this console's interface, so in a
// networked game it stays false on both, the manual trigger it drives is
// never set, and every turn both confirmed carries the same world checksum.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "net/console_runs.h"
#include "shell/program_run_support.h"

namespace {

TEST(EventTriggersTwoConsolesProgramRun, TheGPSTriggerStaysFalseOnBothConsolesAndTheChecksumsStayEqual) {
  const std::string host_address = Address(41);
  const std::string waits =
      " --console '100:Script.Wait gps_open CGPSTrigger' --console '110:HUD.State HUDStateGPS'"
      " --console '300:HUD.State HUDStateTeamInactive'";
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", "1 0 insert\n", 480, "--net-address " + host_address + " --net-host" + waits},
      {"join", "1 0 insert\n", 480, "--net-address " + Address(42) + " --net-join " + host_address + waits},
  });
  ASSERT_EQ(runs.size(), 2u);
  for (const ConsoleRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectStepsInOrder(run.log, {"join: in session as player", "waits on CGPSTrigger to set gps_open",
                                 "HUD state: HUDStateTeamInactive -> HUDStateGPS"});
    EXPECT_EQ(run.log.find(ScriptWaitedOn("CGPSTrigger")), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("level trigger gps_open (Manual, CExpression) turned true"), std::string::npos);
    EXPECT_EQ(CountInLog(run.log, "world checksums differ"), 0u);
  }
  const std::map<uint32_t, std::string> host_sums = ConfirmedChecksums(runs[0].log);
  const std::map<uint32_t, std::string> join_sums = ConfirmedChecksums(runs[1].log);
  uint32_t last_common = 0;
  while (host_sums.count(last_common + 1) != 0 && join_sums.count(last_common + 1) != 0) ++last_common;
  EXPECT_GT(last_common, 20u);
  for (uint32_t turn = 1; turn <= last_common; ++turn)
    EXPECT_EQ(host_sums.at(turn), join_sums.at(turn)) << "turn " << turn;
}

}  // namespace
