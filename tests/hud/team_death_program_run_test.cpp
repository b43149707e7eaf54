// The game program on the sample "outpost" with the pad script lose.txt: the
// gate's alarm brings the gunners in, and the labels over the enemies the
// squad has seen are drawn (a gunner's last-seen label, the counts of its
// drawn frames growing); then every soldier the player can take is downed
// from the console, and the team-death panel asks for another team with
// "code.teamdeath.select": its message fades in and is drawn, and while no
// team takes orders the team pick sends an order state back to the inactive
// state but leaves the radar open.
#include <regex>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(TeamDeathProgramRun, LabelsOverTheEnemiesThenThePanelAsksForAnotherTeam) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/lose.txt";
  setup.frames = 480;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Trigger.Set gate_alarm",
                    "400:HUD.Contacts",
                    "420:HUD.Contacts",
                    "425:AI.Health soldier_c 2",
                    "425:AI.Health soldier_e 2",
                    "425:AI.Health bravo_1 2",
                    "425:AI.Health bravo_2 2",
                    "430:AI.Health soldier_d 2",
                    "440:HUD.State HUDStateTeamMovementCursor",
                    "445:HUD.State HUDStateTeamRadar",
                    "470:HUD.Panels"};
  const ProgramRun run = RunGame("team_death_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The labels: a hostile contact (seen by Alpha, slot 2) long enough ago
  // shows the last-seen icon, drawn once a frame between the two listings.
  const std::regex label("contact ([0-9A-F]{8}) kind 1 latest 2 2:[0-9.]+, label state 7 drawn ([0-9]+)");
  std::smatch first, second;
  // The second listing's heading ("HUD.Contacts: N record(s)").
  const size_t at420 = run.log.find("HUD.Contacts: ", run.log.find("HUD.Contacts: ") + 1);
  ASSERT_NE(at420, std::string::npos) << run.log;
  const std::string before = run.log.substr(0, at420), after = run.log.substr(at420);
  ASSERT_TRUE(std::regex_search(before, first, label)) << run.log;
  ASSERT_TRUE(std::regex_search(after, second, label)) << run.log;
  EXPECT_EQ(first[1], second[1]);
  EXPECT_GT(std::stoi(second[2]), std::stoi(first[2]));
  EXPECT_EQ(run.log.find("stand-in: CContactTracker::UpdateContactStatusLabel"), std::string::npos);
  // The panel.
  ExpectStepsInOrder(run.log, {"AI.Health soldier_d 2", "team-death panel: state 0 to 1", "no unit left to control",
                               "HUD state: HUDStateTeamInactive -> HUDStateTeamMovementCursor",
                               "team pick: no team takes orders; the HUD goes inactive",
                               "HUD state: HUDStateTeamMovementCursor -> HUDStateTeamInactive",
                               "HUD state: HUDStateTeamInactive -> HUDStateTeamRadar", "console: HUD.Panels"});
  const std::smatch panel = [&] {
    std::smatch m;
    std::regex_search(run.log, m,
                      std::regex("team-death panel: state 1, alpha ([0-9.]+) to 1\\.000, flags 0x[0-9A-F]+, "
                                 "spectator 0, drawn ([0-9]+), message \"Your team is down\\. Pick another team\\.\""));
    return m;
  }();
  ASSERT_FALSE(panel.empty()) << run.log;
  EXPECT_GT(std::stoi(panel[2]), 0) << "the message is drawn";
  // The radar is one of the states the team pick keeps.
  const size_t radar = run.log.find("HUD state: HUDStateTeamInactive -> HUDStateTeamRadar");
  EXPECT_EQ(run.log.find("HUDStateTeamRadar -> HUDStateTeamInactive", radar), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: the team-death panel"), std::string::npos);
}

}  // namespace

namespace {

// The game program on "outpost": every soldier of Alpha, the team under
// control, is downed from the console. Control passes to the next soldier
// of Alpha while one is left; when the last one falls nobody of Bravo takes
// over: the team-death panel asks for another team with
// "code.teamdeath.select", the player is left waiting for a unit, and the
// team pick keeps the HUD out of the order states.
TEST(TeamDeathProgramRun, LosingTheControlledTeamAsksForAnotherTeamWhileBravoRemains) {
  const ProgramRun run = RunOutpost("team_pick_run", "1 0 insert\n", 160,
                                    {"100:AI.Health soldier_a 2", "100:AI.Health soldier_b 2",
                                     "100:AI.Health soldier_c 2", "100:AI.Health soldier_d 2",
                                     "100:AI.Health soldier_e 2", "110:HUD.State HUDStateTeamMovementCursor",
                                     "140:HUD.Panels"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"controlled unit Sam", "AI.Health soldier_d 2", "controlled unit Nate",
                               "AI.Health soldier_e 2", "controlled unit none", "team-death panel: state 0 to 1",
                               "no unit left to control", "HUD state: HUDStateTeamInactive -> HUDStateTeamMovementCursor",
                               "team pick: no team takes orders; the HUD goes inactive",
                               "HUD state: HUDStateTeamMovementCursor -> HUDStateTeamInactive", "console: HUD.Panels"});
  // Bravo's leader never takes over.
  EXPECT_EQ(run.log.find("controlled unit Marc"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("selected team 13C04204"), std::string::npos) << run.log;
  const std::smatch panel = [&] {
    std::smatch m;
    std::regex_search(run.log, m,
                      std::regex("team-death panel: state 1, alpha ([0-9.]+) to 1\\.000, flags 0x([0-9A-F]+), "
                                 "spectator 0, drawn ([0-9]+), message \"Your team is down\\. Pick another team\\.\""));
    return m;
  }();
  ASSERT_FALSE(panel.empty()) << run.log;
  EXPECT_GT(std::stoi(panel[3]), 0) << "the message is drawn";
  EXPECT_NE(std::stoul(panel[2].str(), nullptr, 16) & 2u, 0u) << "the player waits for a unit";
}

}  // namespace
