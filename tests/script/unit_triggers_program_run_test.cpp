// The program's own run of "outpost" with the unit and combat triggers that
// no level record makes, waited on from the console ("Script.Wait"): each
// turns true on its cause and not before it. At the start the first soldier
// stands on his post (locator), is in play (core active), sees his
// neighbour (line of sight) and holds a threat; the gunner is busy and
// moving only once he is sent along a path; the squad's casualty count and
// the player side's damage trigger only once the first soldier is downed,
// and his neighbour's near-downed trigger once he lies still beside him.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(UnitTriggersProgramRunTest, EachTriggerTurnsTrueOnItsCauseAndNotBefore) {
  const char* wait = "100:Script.Wait tAlphaBlast ";
  const ProgramRun run =
      RunOutpost("unit_triggers", "1 0 insert\n", 800,
                 {std::string(wait) + "CCoreActiveTrigger soldier_a", std::string(wait) + "CLocatorTrigger -14 0 -4 1 soldier_a",
                  std::string(wait) + "CLDRTrigger soldier_a soldier_b", std::string(wait) + "CThreatTrigger soldier_a",
                  std::string(wait) + "CCasualitiesTrigger 0 group Squad1",
                  std::string(wait) + "CSoldierDamageTrigger 0", std::string(wait) + "CNearDownedTrigger soldier_b 5 0",
                  "190:Script.Wait tAlphaBlast CBusyTrigger soldier_c 0",
                  "190:Script.Wait tAlphaBlast CMovingTrigger soldier_c", "200:AI.Path Alpha 3 -10 0 -4",
                  "350:Char.Wound 2 soldier_a"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  for (const char* class_name : {"CCoreActiveTrigger", "CLocatorTrigger", "CLDRTrigger", "CThreatTrigger",
                                 "CCasualitiesTrigger", "CSoldierDamageTrigger", "CNearDownedTrigger", "CBusyTrigger",
                                 "CMovingTrigger"}) {
    EXPECT_EQ(run.log.find("usage: Script.Wait MANUAL " + std::string(class_name)), std::string::npos) << class_name;
    EXPECT_EQ(CountInLog(run.log, ScriptWaitedOn(class_name)), 1u) << class_name;
  }
  const size_t path = run.log.find("AI.Path: unit ");
  const size_t wound = run.log.find("Char.Wound: 1 soldiers to health state 2");
  ASSERT_NE(path, std::string::npos) << run.log;
  ASSERT_NE(wound, std::string::npos) << run.log;
  // What holds from the start is true before anything is ordered.
  for (const char* class_name : {"CCoreActiveTrigger", "CLocatorTrigger", "CLDRTrigger", "CThreatTrigger"})
    EXPECT_LT(run.log.find(ScriptWaitedOn(class_name)), path) << class_name;
  // The gunner is busy and moving once he walks.
  for (const char* class_name : {"CBusyTrigger", "CMovingTrigger"}) {
    EXPECT_GT(run.log.find(ScriptWaitedOn(class_name)), path) << class_name;
    EXPECT_LT(run.log.find(ScriptWaitedOn(class_name)), wound) << class_name;
  }
  // The casualty and the damage come with the wound; his neighbour finds him
  // lying near once his body has come to rest.
  for (const char* class_name : {"CCasualitiesTrigger", "CSoldierDamageTrigger", "CNearDownedTrigger"})
    EXPECT_GT(run.log.find(ScriptWaitedOn(class_name)), wound) << class_name;
}

}  // namespace
