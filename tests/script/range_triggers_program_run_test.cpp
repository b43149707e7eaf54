// The program's own run of "range" with its combat and unit-state records
// watched from the console: the yard's enemy holds a threat, the first
// rifleman is detected and holds the rifleman's slot from the start; the
// Axis group is engaged once Alpha's fire order reaches it, and down once
// its three soldiers are.
#include <cstdio>
#include <string>

#include "shell/program_run_support.h"

namespace {

std::string TurnedTrue(const char* name, const char* kind, const char* class_name) {
  char line[128];
  std::snprintf(line, sizeof line, "level trigger %s (%s, %s) turned true", name, kind, class_name);
  return line;
}

TEST(RangeTriggersProgramRunTest, TheRangesRecordsTurnTrueOnTheirCauses) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 700;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.WaitTrigger yard_threat",    "100:Script.WaitTrigger axis_engaged",
                    "100:Script.WaitTrigger rifleman_detected", "100:Script.WaitTrigger rifleman_role",
                    "100:Script.WaitTrigger axis_down",       "200:AI.TeamFire Alpha 2 1.5 8",
                    "600:Char.Wound 4 enemy_yard",            "600:Char.Wound 4 enemy_window",
                    "600:Char.Wound 4 enemy_hidden"};
  const ProgramRun run = RunGame("range_triggers", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_EQ(run.log.find("stand-in (never true)"), std::string::npos);
  const size_t fire = run.log.find("AI.TeamFire: team ");
  const size_t last_wound = run.log.rfind("Char.Wound: 1 soldiers to health state 4");
  ASSERT_NE(fire, std::string::npos) << run.log;
  ASSERT_NE(last_wound, std::string::npos) << run.log;
  // From the start.
  for (const std::string& line : {TurnedTrue("yard_threat", "Threat", "CThreatTrigger"),
                                  TurnedTrue("rifleman_detected", "Detected", "CDetectedTrigger"),
                                  TurnedTrue("rifleman_role", "InRole", "CInRoleTrigger")})
    EXPECT_LT(run.log.find(line), fire) << line;
  // On Alpha's fire, before the Axis fall.
  const size_t engaged = run.log.find(TurnedTrue("axis_engaged", "Engaged", "CEngagedTrigger"));
  EXPECT_GT(engaged, fire);
  EXPECT_LT(engaged, last_wound);
  // Once the third of them is down, not before.
  const size_t down = run.log.find(TurnedTrue("axis_down", "Down", "CDownTrigger"));
  ASSERT_NE(down, std::string::npos) << run.log;
  EXPECT_GT(down, last_wound);
}

}  // namespace
