// Two game programs play "outpost_match" as consoles of one session (a
// network game). The host's pad walks Alpha into the enemy's fire; the
// soldiers that go down die at the hands of known killers, and each
// console's kill feed posts the same lines, "killer (faction) killed victim
// (faction)", in the same order, while the world stays in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/console_runs.h"
#include "shell/program_run_support.h"

namespace {

// The kill lines a console posted, in order.
std::vector<std::string> KillLines(const std::string& log) {
  std::vector<std::string> lines;
  const std::string marker = "script: kill feed: ";
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const size_t start = at + marker.size();
    lines.push_back(log.substr(start, log.find('\n', start) - start));
  }
  return lines;
}

TEST(KillFeedTwoConsolesProgramRun, BothConsolesPostTheSameKillLines) {
  const std::string walk = SampleScriptWithMoves("lose.txt", {});
  ASSERT_FALSE(walk.empty());
  const std::string host_address = Address(51);
  const std::vector<ConsoleRun> runs = RunConsoles({
      {"host", walk, 1700, "--net-address " + host_address + " --net-host", "outpost_match"},
      {"join", "1 0 insert\n", 1700, "--net-address " + Address(52) + " --net-join " + host_address,
       "outpost_match"},
  });
  ASSERT_EQ(runs.size(), 2u);
  for (const ConsoleRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.log;
    ExpectStepsInOrder(run.log, {"join: in session as player", "health: kill feed"});
    EXPECT_EQ(CountInLog(run.log, "world checksums differ"), 0u);
  }
  const std::vector<std::string> host_lines = KillLines(runs[0].log);
  const std::vector<std::string> join_lines = KillLines(runs[1].log);
  ASSERT_FALSE(host_lines.empty()) << runs[0].log;
  // The template of a plain kill, the killer's party first: the first to
  // fall is Alpha's, shot by the Axis.
  for (const std::string& line : host_lines) EXPECT_NE(line.find(") killed "), std::string::npos) << line;
  EXPECT_NE(host_lines[0].find("(the Axis) killed"), std::string::npos) << host_lines[0];
  // The consoles end a few frames apart: the shorter list is the other's
  // beginning.
  const size_t common = std::min(host_lines.size(), join_lines.size());
  EXPECT_GE(common, 1u);
  for (size_t i = 0; i < common; ++i) EXPECT_EQ(host_lines[i], join_lines[i]) << "line " << i;
}

}  // namespace
