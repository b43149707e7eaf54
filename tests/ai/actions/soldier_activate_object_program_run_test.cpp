// The game program on the sample level "range" with the pad script
// "switch_light.txt": the range's enemies leave (a move order is dropped
// while an enemy sees the team) and a switchable light is placed a few
// metres ahead of Alpha from the console. The pad pushes the command cursor
// onto the light, opens the move menu and gives its special entry: the
// cursor queues the leading soldier's activate-object action, the team's
// move holds, the soldier walks to the light and only then switches it on.
// Without the special entry (the pad's own tight move) the light stays off.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/program_run_support.h"

namespace {

ProgramRunSetup SwitchLightRun(const char* script) {
  return SampleScriptRun(script, "range", 700,
                         {"5:Spawn.Despawn enemy_yard Now=1", "5:Spawn.Despawn enemy_window Now=1",
                          "5:Spawn.Despawn enemy_hidden Now=1", "10:AI.SelfPreservation Alpha off",
                          "100:Light.Place -8 0 -5", "650:Light.List"});
}

TEST(SoldierActivateObjectProgramRun, ThePadsSpecialMoveSendsTheSoldierToTheLightBeforeItComesOn) {
  const ProgramRun run = RunGame("switch_light_run", SwitchLightRun("switch_light.txt"));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  std::smatch queued;
  ASSERT_TRUE(std::regex_search(run.log, queued, std::regex(R"(actor (\d+): queued CAISoldierActivateObject for target 30000)")))
      << run.log;
  std::smatch walker;
  ASSERT_TRUE(std::regex_search(run.log, walker, std::regex(R"(activate object: unit (\d+) walks to target 30000)")))
      << run.log;
  const std::string unit = walker[1].str();
  const std::string planned = "path: unit " + unit + " planned";
  const std::string done = "path: unit " + unit + " done";
  const std::string activates = "activate object: unit " + unit + " activates target 30000";
  const std::string special = NameHashInLog("special").substr(2);
  const std::string order = "InputActionTeamMoveOrder " + special + " (team 00000101, buddy -1)";
  ExpectStepsInOrder(run.log, {"switchable light 30000 at (-8.00, 0.00, -5.00): off",
                               // The right thumb: the cursor, pushed onto the light; the menu's special entry.
                               "HUD state: HUDStateTeamInactive -> HUDStateTeamMovementCursor", order.c_str(),
                               "order move: special index 30000",
                               // The cursor sends the leading soldier; the team's own move holds.
                               "special-action target 30000 for actor", "goes to target 30000, the team holds",
                               // He walks there first, then the light comes on.
                               planned.c_str(), done.c_str(), activates.c_str(), "switchable light 30000 switched on",
                               "Light.List: light 30000 at (-8.00, 0.00, -5.00): on"});
  EXPECT_EQ(CountInLog(run.log, "switched on"), 1u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stops short of target 30000"), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAISoldierActivateObject"), 0u) << run.log;
}

TEST(SoldierActivateObjectProgramRun, WithoutTheSpecialEntryTheLightStaysOff) {
  const ProgramRun run = RunGame("switch_light_still_run", SwitchLightRun("pointing.txt"));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("switchable light 30000 at (-8.00, 0.00, -5.00): off"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("Light.List: light 30000 at (-8.00, 0.00, -5.00): off"), std::string::npos) << run.log;
  EXPECT_EQ(CountInLog(run.log, "CAISoldierActivateObject"), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "switched on"), 0u) << run.log;
}

}  // namespace
