// The program's own runs on the sample data into the bonus menu, whose last
// item shows the credits of "credits.dat" scrolling (in the credits' fonts of
// the front end's package) and whose battle drills list the drills of
// "battledrills.dat", and into the play menu's replay list; the sample
// walk "bonus.txt" crosses every bonus page.
#include <gtest/gtest.h>

#include "shell/program_run_support.h"

namespace {

// A pad on port 0: START, a new profile "KVL", the first campaign, the main
// menu's bonus item; the bonus menu's fifth item (the credits); back; up to
// the battle drills.
std::string BonusProgramRunPress(int frame, const char* button) {
  return std::to_string(frame) + " 0 down " + button + "\n" + std::to_string(frame + 2) + " 0 up " + button + "\n";
}

TEST(BonusProgramRun, TheBonusMenuShowsTheScrollingCreditsAndTheBattleDrills) {
  std::string script = "1 0 insert\n" + BonusProgramRunPress(20, "START") + BonusProgramRunPress(40, "UP") + BonusProgramRunPress(44, "ACTION") +
                       BonusProgramRunPress(60, "ACTION") + BonusProgramRunPress(80, "ACTION") + BonusProgramRunPress(100, "DOWN") + BonusProgramRunPress(104, "DOWN") +
                       BonusProgramRunPress(108, "ACTION");
  for (int frame : {130, 134, 138, 142}) script += BonusProgramRunPress(frame, "DOWN");
  script += BonusProgramRunPress(150, "ACTION") + BonusProgramRunPress(260, "CANCEL") + BonusProgramRunPress(280, "UP") + BonusProgramRunPress(300, "ACTION");
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 340;
  setup.screen_shots = true;
  const ProgramRun run = RunGame("bonus_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"battle drill list battledrills.dat read: 4 drills",
                               // 26 entries in the file, the list holds 24
                               "bonus list bonus.dat read: 24 movies", "credits credits.dat read: 17 lines",
                               "screen 19 MainMenuUI", "screen 32 BonusUI", "screen 34 CreditsUI",
                               "credits shown: 17 lines", "screen 34 pictured in", "screen 32 BonusUI",
                               "screen 38 BattleDrillsUI", "battle drills listed: 4"});
}

TEST(BonusProgramRun, TheBonusMenusThirdItemListsTheProfilesUnlockedMoviesAndBackReturns) {
  // A new profile has unlocked no bonus movie: the list is empty and the
  // description says so; BACK returns to the bonus menu.
  std::string script = "1 0 insert\n" + BonusProgramRunPress(20, "START") + BonusProgramRunPress(40, "UP") + BonusProgramRunPress(44, "ACTION") +
                       BonusProgramRunPress(60, "ACTION") + BonusProgramRunPress(80, "ACTION") + BonusProgramRunPress(100, "DOWN") + BonusProgramRunPress(104, "DOWN") +
                       BonusProgramRunPress(108, "ACTION") + BonusProgramRunPress(130, "DOWN") + BonusProgramRunPress(134, "DOWN") + BonusProgramRunPress(150, "ACTION") +
                       BonusProgramRunPress(200, "CANCEL");
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 240;
  setup.screen_shots = true;
  const ProgramRun run = RunGame("bonus_movies_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 32 BonusUI", "flow result 2, choice 2 on screen 32", "screen 40 BonusMoviesUI",
                               "bonus movies listed: 0", "screen 40 pictured in", "screen 32 BonusUI"});
}

TEST(BonusProgramRun, TheSampleWalkCrossesEveryBonusPageWithEachScreensResultAndChoice) {
  // The sample data's "bonus.txt": the concept art, a battle drill, the
  // credits left with BACK and a code tried on the cheat entry.
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/bonus.txt";
  setup.frames = 560;
  const ProgramRun run = RunGame("bonus_walk_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 32 BonusUI", "bonus movie D:\\Video\\ConceptArt.vid requested",
                               "flow result 2, choice 1 on screen 32", "screen 33 MovieUI",
                               "flow result 2, choice 0 on screen 33", "screen 32 BonusUI",
                               "flow result 2, choice 3 on screen 32", "screen 38 BattleDrillsUI",
                               "bonus movie D:\\Video\\battledrill_01.vid requested",
                               "flow result 2, choice 0 on screen 38", "screen 39 MovieUI",
                               "flow result 2, choice 0 on screen 39", "screen 38 BattleDrillsUI",
                               "flow result 3, choice 0 on screen 38", "screen 32 BonusUI",
                               "flow result 2, choice 4 on screen 32", "screen 34 CreditsUI", "credits ended",
                               "flow result 3, choice 0 on screen 34", "screen 32 BonusUI",
                               "flow result 2, choice 0 on screen 32", "screen 36 CheatsUI",
                               "keyboard accepted \"AB\"", "cheat checked: refused",
                               "flow result 2, choice 0 on screen 36", "screen 37 CheatConfirmationUI",
                               "flow result 2, choice 0 on screen 37", "screen 36 CheatsUI",
                               "flow result 3, choice 0 on screen 36", "screen 32 BonusUI"});
}

TEST(ControllerLostProgramRun, APulledPadShowsItsPortAndStartOnTheReturnedPadGoesBack) {
  // On the main menu the pad of port 0 is pulled: the controller-lost page
  // names port 1; the pad back in, START returns to the main menu.
  std::string script = "1 0 insert\n" + BonusProgramRunPress(20, "START") + BonusProgramRunPress(40, "UP") + BonusProgramRunPress(44, "ACTION") +
                       BonusProgramRunPress(60, "ACTION") + BonusProgramRunPress(80, "ACTION") + "110 0 remove\n150 0 insert\n" +
                       BonusProgramRunPress(170, "START");
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 220;
  setup.screen_shots = true;
  const ProgramRun run = RunGame("controller_lost_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 19 MainMenuUI", "screen 174 ConsoleControllerLostUI",
                               "screen 174 pictured in", "screen 19 MainMenuUI"});
}

}  // namespace

namespace {

TEST(ReplayListProgramRun, ThePlayMenusReplaysShowTheEmptyListAndAGoesBack) {
  // A new profile "KVL", the first campaign, the main menu's play, the play
  // menu's third item (the replays); A on the empty list goes back.
  std::string script = "1 0 insert\n" + BonusProgramRunPress(20, "START") + BonusProgramRunPress(40, "UP") + BonusProgramRunPress(44, "ACTION") +
                       BonusProgramRunPress(60, "ACTION") + BonusProgramRunPress(80, "ACTION") + BonusProgramRunPress(100, "ACTION") + BonusProgramRunPress(120, "DOWN") +
                       BonusProgramRunPress(124, "DOWN") + BonusProgramRunPress(128, "ACTION") + BonusProgramRunPress(160, "ACTION");
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 200;
  const ProgramRun run = RunGame("replay_list_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 42 PlayMenuUI", "screen 52 ReplaySelectionUI", "replay list: 0 replay(s)",
                               "screen 42 PlayMenuUI"});
}

}  // namespace
