// The real program on the sample level "outpost" plays the intro from the
// console: its command tracks run in the order the rows link them, the
// camera track holds the cinematic camera's slot and gives it back, the
// radio report's cue plays, and a kill part-way lets every actor go.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

const char kIntroRunPad[] = "1 0 insert\n";

TEST(CinematicIntroProgramRun, TheIntroPlaysItsTracksInOrderAndGivesTheViewBack) {
  ProgramRunSetup setup;
  setup.script = kIntroRunPad;
  setup.frames = 520;
  setup.launch_command = "outpost";
  setup.consoles = {"100:HUD.Subtitles on", "120:Cinematic.Start intro exclusive", "140:Cinematic.Tracks 1",
                    "141:camera"};
  setup.home = std::filesystem::temp_directory_path() / ("cinematic_intro_" + std::to_string(std::random_device{}()));
  setup.arguments = "--audio record --audio-log audio.log";
  const ProgramRun run = RunGame("cinematic_intro", setup);
  std::ifstream in(setup.home / "audio.log", std::ios::binary);
  const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::error_code ec;
  std::filesystem::remove_all(setup.home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The report's cue sounds: the sound core plays it, and the audio log
  // holds the play of the cinematic bank's cue with its 2 s length.
  char played[32];
  std::snprintf(played, sizeof played, "cue %08X played", CrcString(0, "Cinematic::intro_report"));
  EXPECT_EQ(CountInLog(run.log, played), 1u);
  const size_t bank = calls.find("CreateSoundBank cinematic ");
  ASSERT_NE(bank, std::string::npos) << calls;
  const size_t arrow = calls.find("-> ", bank);
  ASSERT_NE(arrow, std::string::npos);
  const std::string handle = calls.substr(arrow + 3, calls.find('\n', arrow) - arrow - 3);
  EXPECT_NE(calls.find("CueProperties " + handle + " 0 -> 2000 ms"), std::string::npos) << calls;
  EXPECT_NE(calls.find("PlayCue " + handle + " "), std::string::npos) << calls;
  ExpectStepsInOrder(run.log, {"cinematic intro: event 1, exclusive",
                               "cinematic 0xA521E37B (event 1) read 7 tracks, 1 roots",
                               "cinematic 0xA521E37B (event 1) begins, exclusive",
                               "cinematic 0xA521E37B (event 1) holds Sam",
                               "camera track on 0x22A125E6",
                               "(kind 13) starts with Sam",
                               "cinematic event 1: 7 tracks",
                               "console: camera: slot 4, controller 11 (fixed 2)",
                               "subtitle of \"intro_report\" by 0x",
                               "report line \"intro_report\" (cue Cinematic::intro_report, 2.00 s)",
                               "(kind 21) ends",
                               "(kind 22) starts",
                               "camera track gives the view back to the player",
                               "(kind 18) starts",
                               "cinematic 0xA521E37B (event 1) lets Sam go",
                               "cinematic 0xA521E37B (event 1) finished"});
  EXPECT_EQ(CountInLog(run.log, "(kind 22) ends"), 2u);
  EXPECT_EQ(CountInLog(run.log, "subtitle of \"intro_report\""), 1u);
  EXPECT_EQ(CountInLog(run.log, "(no speaker name)"), 0u);
  EXPECT_EQ(CountInLog(run.log, ") skipped"), 0u);
  EXPECT_EQ(CountInLog(run.log, "cinematic manager still holds"), 0u);
}

TEST(CinematicIntroProgramRun, AKillPartWayEndsTheIntroAndGivesTheViewBack) {
  ProgramRunSetup setup;
  setup.script = kIntroRunPad;
  setup.frames = 220;
  setup.launch_command = "outpost";
  setup.consoles = {"120:Cinematic.Start intro exclusive", "150:Cinematic.Stop 1"};
  const ProgramRun run = RunGame("cinematic_intro_kill", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"cinematic 0xA521E37B (event 1) holds Sam", "camera track on 0x22A125E6",
                               "cinematic 0xA521E37B (event 1) killed", "cinematic 0xA521E37B (event 1) lets Sam go",
                               "cinematic 0xA521E37B (event 1): the view goes back to the player",
                               "cinematic 0xA521E37B (event 1) finished (killed)"});
  EXPECT_EQ(CountInLog(run.log, "(kind 22) starts"), 0u);
}

// The outpost's "walk": a teleport row puts Sam at the yard's centre, a walk
// row takes him to the squad's approach and ends when his walk is over, and
// the team row after it moves Bravo up and ends when the team rests.
TEST(CinematicIntroProgramRun, TheWalkPlacesSamWalksHimOnAndMovesTheTeamAfterHim) {
  ProgramRunSetup setup;
  setup.script = kIntroRunPad;
  setup.frames = 900;
  setup.launch_command = "outpost";
  setup.consoles = {"120:Cinematic.Start walk exclusive"};
  const ProgramRun run = RunGame("cinematic_walk", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"read 3 tracks, 1 roots", "places Sam", "(kind 5) starts with Sam", "walks Sam",
                               "moves team", "(kind 4) starts", "finished"});
  EXPECT_EQ(CountInLog(run.log, "(nowhere to go)"), 0u);
  EXPECT_EQ(CountInLog(run.log, "(the order was refused)"), 0u);
  EXPECT_EQ(CountInLog(run.log, ") skipped"), 0u);
  EXPECT_EQ(CountInLog(run.log, "movement and vehicle rows are skipped"), 0u);
}

}  // namespace

namespace {

// The front end's road: the outpost is left for the front end while the
// intro plays and an ambient group waits, and the range is played next.
// The level's end lets every cinematic, group and file go before the
// engine heap is reset.
TEST(CinematicIntroProgramRun, LeavingTheOutpostMidIntroWithAGroupWaitingLeavesNothingInTheResetHeap) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/road.txt";
  setup.consoles = {"300:Cinematic.Start intro exclusive", "310:Cinematic.Ambient Alpha 1.0 2.0 talk",
                    "500:Mission.End victory"};
  const ProgramRun run = RunGame("cinematic_intro_road", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"level 'outpost' initialised", "cinematic 0xA521E37B (event 1) begins, exclusive",
                               "Cinematic.Ambient: group 0 of team", "Mission.End: victory",
                               "level left for the front end", "state Shell entered", "state Game entered",
                               "level 'range' initialised", "level quit for the front end", "state Shell entered"});
  EXPECT_EQ(CountInLog(run.log, "cinematic 0xA521E37B (event 1) finished"), 0u) << "the intro still played";
  EXPECT_EQ(run.log.find("engine heap reset while"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("cinematic manager still holds"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("[error]"), std::string::npos) << run.log;
}

}  // namespace
