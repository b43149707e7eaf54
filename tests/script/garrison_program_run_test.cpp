// The program's own run of "outpost" with the unit triggers: the garrison's
// alert records turn true as a soldier fires within earshot, walks past the
// building's door and into the east room, where the garrison sees him; the
// garrison's hold order fires on the first of them. The hold order lets go
// of the alert once it has fired; the mission's own records keep the
// sight's, the hearing's and the door's records watched after that, and
// keep what each found. Last, the group "Down" record over Squad1 turns true
// once its two soldiers are down (which loses the mission, so it comes
// after the rest).
#include <cstdio>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

// The level's names record gives the triggers' names to the log.
std::string TurnedTrue(const char* name, const char* kind, const char* class_name) {
  char line[128];
  std::snprintf(line, sizeof line, "level trigger %s (%s, %s) turned true", name, kind, class_name);
  return line;
}

TEST(GarrisonProgramRunTest, SquadDownAndTheGarrisonsAlertTurnTrueOnTheirCauses) {
  const ProgramRun run = RunOutpost("garrison_alert", "1 0 insert\n", 1000,
                                    {"300:Char.Fire garrison_1 soldier_c",
                                     "400:AI.Path Alpha 3 2 0 8", "900:Script.Triggers",
                                     "930:Char.Wound 4 soldier_a", "940:Char.Wound 4 soldier_b"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string squad_down = TurnedTrue("squad_down", "Down", "CDownTrigger");
  const std::string hears = TurnedTrue("garrison_hears", "BulletSound", "CBulletSoundTrigger");
  const std::string alert = TurnedTrue("garrison_alert", "Expression", "CExpOr");
  const std::string door = TurnedTrue("garrison_door", "Proximity", "CProximityTrigger");
  const std::string sees = TurnedTrue("garrison_sees", "See", "CSeeTrigger");
  const std::string heard = TurnedTrue("tGarrisonHeard", "Manual", "CExpression");
  const std::string at_door = TurnedTrue("tGarrisonAtDoor", "Manual", "CExpression");
  const std::string saw = TurnedTrue("tGarrisonSaw", "Manual", "CExpression");
  const std::string defeat = TurnedTrue("tDefeat", "Manual", "CExpression");
  char order[64];
  std::snprintf(order, sizeof order, "group 0x%08X takes order", CrcString(0, "Garrison"));
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "Char.Fire: ",
                                  order,
                                  hears.c_str(),
                                  alert.c_str(),
                                  heard.c_str(),
                                  "AI.Path: unit ",
                                  door.c_str(),
                                  at_door.c_str(),
                                  sees.c_str(),
                                  saw.c_str(),
                                  "console: Script.Triggers",
                                  "Char.Wound: 1 soldiers to health state 4",
                                  "Char.Wound: 1 soldiers to health state 4",
                                  squad_down.c_str(),
                                  defeat.c_str(),
                              });
  // Nothing but the mission watched them: no console wait.
  EXPECT_EQ(run.log.find("it waited on is true"), std::string::npos);
  // Every kind of the mission builds its trigger class.
  EXPECT_EQ(run.log.find("stand-in (never true)"), std::string::npos);
  // The listing names what the door's and the sight's records found: the
  // gunner (Alpha's slot 3) who walked in.
  EXPECT_NE(run.log.find("(CProximityTrigger) units: 0x"), std::string::npos);
  EXPECT_NE(run.log.find("(CSeeTrigger) units: 0x"), std::string::npos);
}

}  // namespace
