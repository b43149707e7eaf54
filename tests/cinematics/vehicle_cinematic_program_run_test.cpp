// The game program on the sample level "outpost": the cinematic "ride",
// started from the console, plays its vehicle rows. Its first row sends a
// soldier into the jeep's back left seat under the humvee's get-in
// cinematic of "common.CIN", the second takes him out again under the
// get-out one once he is seated, and the third sends team Bravo to the
// jeep's four team seats. Each row ends only when the soldiers' actions are
// done; the events the rows kept go with the cinematic.
#include <gtest/gtest.h>

#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

std::string Hex(const char* name) { return NameHashInLog(name); }

TEST(VehicleCinematicProgramRun, TheRideCinematicsRowsPutASoldierAndATeamIntoTheJeep) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 1400;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Cinematic.Start ride", "100:Cinematic.List", "1390:Cinematic.List"};
  const ProgramRun run = RunGame("vehicle_cinematic_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string jeep = Hex("jeep");
  const std::string get_in = Hex("EVENT_HumveeEnter");
  const std::string get_out = Hex("EVENT_HumveeExit");
  const std::string board = "enters vehicle " + jeep + " at locator " + Hex("LB_enter") + ", definition " + get_in;
  const std::string alight = "leaves vehicle " + jeep + " at locator " + Hex("LB_exit") + ", definition " + get_out;
  const std::string crew = "vehicle cinematic: group " + Hex("Bravo") + " enters vehicle " + jeep;
  ExpectStepsInOrder(run.log, {
                                  "cinematic ride: event 1",
                                  board.c_str(),
                                  "(kind 2) starts with",
                                  // The event runs once "common.CIN" has its definition.
                                  ("event 2 (kind 3, " + get_in + "): running").c_str(),
                                  ("joins the crew of " + jeep).c_str(),
                                  "seated",
                                  "(kind 2) ends",
                                  alight.c_str(),
                                  ("leaves the crew of " + jeep).c_str(),
                                  "on foot",
                                  "(kind 2) ends",
                                  crew.c_str(),
                                  ("enters vehicle " + jeep + " at locator " + Hex("LB_enter")).c_str(),
                                  "(kind 3) starts",
                                  ("joins the crew of " + jeep).c_str(),
                                  "(kind 3) ends",
                                  "(event 1) finished",
                                  // The events the rows kept went with the cinematic.
                                  ("finished 2 (" + get_in + ")").c_str(),
                                  ("finished 3 (" + get_out + ")").c_str(),
                              });
  EXPECT_EQ(CountInLog(run.log, "(kind 3, "), 1u) << "only the first listing shows a vehicle event";
  EXPECT_EQ(run.log.find("vehicle rows are skipped"), std::string::npos);
  EXPECT_EQ(run.log.find("CVehicleEnterExitCinematic event"), std::string::npos) << "no stand-in left";
}

}  // namespace
