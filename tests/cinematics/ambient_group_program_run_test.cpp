// The real program on the sample level "outpost" with an ambient group of
// fire team Alpha made from the console: the conversation "talk" waits
// until its cast (Dan and Luis, Ray left out) has idled near the player's
// soldier for its settle time and the group's gap has passed, is asked to
// start by the start message, plays with its actors held, and plays once;
// its lines are spoken with their cues and face tracks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

// The outpost for `frames` frames with the console's `group` line at frame 30.
ProgramRun RunOutpostWithGroup(const std::string& name, int frames, const std::string& group) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = frames;
  setup.launch_command = "outpost";
  setup.consoles = {"30:" + group};
  return RunGame(name, setup);
}

TEST(AmbientGroupProgramRun, TheConversationPlaysOnceWhenAlphaIdlesNearThePlayer) {
  const ProgramRun run = RunOutpostWithGroup("ambient_group", 900, "Cinematic.Ambient Alpha 1.0 2.0 talk");
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"controlled unit Sam", "Cinematic.Ambient: member talk (event 1, 3 actors)",
                               "Cinematic.Ambient: group 0 of team Alpha, 1 members",
                               "ambient group 0: member 0xED61BD46 (event 1) asked to start after",
                               "start queued cinematic", "cinematic 0xED61BD46 (event 1) read 4 tracks, 1 roots",
                               "cinematic 0xED61BD46 (event 1) holds Dan", "(kind 13) starts with Dan",
                               "Dan says \"", "Luis says \"", "(kind 13) starts with Luis",
                               "cinematic 0xED61BD46 (event 1) lets Dan go",
                               "cinematic 0xED61BD46 (event 1) finished"});
  // Each line is spoken in the sample voice with its cue from the
  // cinematic bank and its face track: the track of a line ends when its
  // face track has run its frames (12 and 15 at 15 a second, the cues'
  // 0.8 s and 1 s), and the next line starts after it.
  char over_there[24];
  char head_down[24];
  std::snprintf(over_there, sizeof over_there, "cue %08X played", CrcString(0, "Cinematic::soldier_over_there"));
  std::snprintf(head_down, sizeof head_down, "cue %08X played", CrcString(0, "Cinematic::soldier_head_down"));
  char over_face[48];
  char head_face[48];
  std::snprintf(over_face, sizeof over_face, "face: track %08X ended after 12 frame(s)", CrcString(0, "soldier_over_there"));
  std::snprintf(head_face, sizeof head_face, "face: track %08X ended after 15 frame(s)", CrcString(0, "soldier_head_down"));
  ExpectStepsInOrder(run.log, {over_there, "speaks cue Cinematic::soldier_over_there", ", 0.80 s",
                               "Dan says \"soldier_over_there\"", "(kind 1) starts with Dan", over_face,
                               "(kind 1) ends", head_down, "speaks cue Cinematic::soldier_head_down", ", 1.00 s",
                               "Luis says \"soldier_head_down\"", "(kind 1) starts with Luis", head_face,
                               "(kind 1) ends"});
  EXPECT_EQ(CountInLog(run.log, over_there), 1u);
  EXPECT_EQ(CountInLog(run.log, head_down), 1u);
  // The member's own gap (5 s) decides, after the group's 2 s.
  const size_t asked = run.log.find("asked to start after ");
  ASSERT_NE(asked, std::string::npos);
  EXPECT_GE(std::stof(run.log.substr(asked + 21)), 5.0f);
  // Each member plays once: the group goes with its last member.
  EXPECT_EQ(CountInLog(run.log, "asked to start after"), 1u);
  EXPECT_EQ(CountInLog(run.log, "(event 1) begins"), 1u);
  EXPECT_EQ(CountInLog(run.log, ") skipped"), 0u);
}

// A group of another fire team than the player's asks nothing of its member
// however long its cast idles together.
TEST(AmbientGroupProgramRun, AGroupOfAnotherTeamThanThePlayersNeverAsks) {
  const ProgramRun run = RunOutpostWithGroup("ambient_group_other_team", 600, "Cinematic.Ambient Bravo 1.0 2.0 talk");
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"controlled unit Sam", "Cinematic.Ambient: group 0 of team Bravo, 1 members"});
  EXPECT_EQ(CountInLog(run.log, "asked to start after"), 0u);
  EXPECT_EQ(CountInLog(run.log, "cinematic 0xED61BD46 (event 1) begins"), 0u);
}

}  // namespace
