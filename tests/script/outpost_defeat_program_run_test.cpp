// The program's own run of "outpost" with the pad script "lose.txt", the pad
// alone playing: Alpha is sent east along the yard and north onto the open
// ground east of the northern gate; its leaders cross the gate's approach on
// the way, which switches the gate's encounter on: it queues both its
// members and brings the first in at the gate. The garrison's officer, in
// the farmhouse, fires on the squad in the yard and downs one of the first
// squad's two; the gate's gunner mans his post, takes the squad he senses
// for his threat and downs the other; the first squad's "Down" record
// turns true, the permanent-trigger
// record latches "tDefeat" and the mission is lost by its own script; the
// score screen and the failure message follow, and the pad goes back to the
// front end. A second run of the same script ends with the same events and
// synchronisation value, and a recording of the run replays to the same
// synchronisation values and the same defeat.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"
#include "shell/sync_values.h"

namespace {

std::string Hex(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
  return text;
}

// What a run did: the move, the gunner's shots on the squad, the falls,
// triggers, the mission's end and the level's synchronisation value.
std::string DefeatEvents(const std::string& log) {
  return LinesHolding(log, {"move order: team", "spawned: core", "bullet hits", "falls wounded", "turned true",
                            "mission end:", "synchronisation value"});
}

TEST(OutpostDefeatProgramRunTest, TheGatesGunnersDownTheFirstSquadAndTheMissionScriptLosesIt) {
  const ProgramRun run = RunOutpostScript("outpost_defeat", "lose.txt", 1500);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string encounter = Hex("axis_gate");
  const std::string gate_gunner = Hex("enemy_2");
  const std::string queued_gate = "queued: core " + gate_gunner + " of encounter " + encounter;
  const std::string queued_line = "queued: core " + Hex("enemy_3") + " of encounter " + encounter;
  const std::string spawned = "spawned: core " + gate_gunner + " at node " + Hex("north_gate");
  const std::string manned = "post 0x" + Hex("post_gate") + " manned by 0x" + gate_gunner;
  const std::string gunner_fires = "soldier 0x" + gate_gunner + " fires at";
  const std::string garrison_fires = "soldier 0x" + Hex("garrison_1") + " fires at";
  // The garrison's fire finds soldier_b first, the gunner's soldier_a.
  const std::string first_hit = "bullet hits " + Hex("soldier_b");
  const std::string second_hit = "bullet hits " + Hex("soldier_a");
  const std::string latched = "permanent trigger 0x" + Hex("squad_lost") + " writes true to tDefeat";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "permanent trigger 0x",
                                  // Alpha past the gate's approach, by the pad.
                                  "InputActionTeamMoveOrder",
                                  "move order: team 59D598FC (buddy -1, mode 0) to (16.81, 0.00, 2.14)",
                                  "level trigger gate_approach (Box, CBoxTrigger) turned true",
                                  "level trigger gate_open (Expression, CExpOr) turned true",
                                  queued_gate.c_str(),
                                  // The garrison fires from the farmhouse and downs the first.
                                  garrison_fires.c_str(),
                                  queued_line.c_str(),
                                  first_hit.c_str(),
                                  "score: action 2: Soldier killed Soldier by bullet",
                                  spawned.c_str(),
                                  manned.c_str(),
                                  "use cover: unit",
                                  "fires in mode",
                                  // The gate's gunner downs the second.
                                  gunner_fires.c_str(),
                                  second_hit.c_str(),
                                  "score: action 2: Soldier killed Soldier by bullet",
                                  latched.c_str(),
                                  "level trigger squad_down (Down, CDownTrigger) turned true",
                                  "level trigger tDefeat (Manual, CExpression) turned true",
                                  "lose behaviour 0x8D69E7B7: defeat text 0x3762B11F, lost at once",
                                  "mission end: lost, winner 0x00000000",
                                  "mission over: the scores are shown",
                                  "scores left: mission failed",
                                  "level left for the front end",
                                  "state Shell entered",
                              });
  // Both soldiers of the first squad fell to bullets, not to a console
  // command: nothing came from the console.
  for (const char* soldier : {"soldier_a", "soldier_b"}) {
    const std::string hit = "bullet hits " + Hex(soldier);
    const std::string falls = "soldier 0x" + Hex(soldier) + " falls wounded";
    const size_t hit_at = run.log.find(hit);
    EXPECT_NE(hit_at, std::string::npos) << hit;
    EXPECT_NE(run.log.find(falls, hit_at == std::string::npos ? 0 : hit_at), std::string::npos) << falls;
  }
  EXPECT_EQ(run.log.find("console: "), std::string::npos);
  // Every kind of the mission builds its trigger class; the mission is not
  // won, and the guard objective, never opened, is not completed.
  EXPECT_EQ(run.log.find("stand-in (never true)"), std::string::npos);
  EXPECT_EQ(run.log.find("mission end: won"), std::string::npos);
  EXPECT_EQ(run.log.find("objective 0x" + Hex("obj_guard") + " completed"), std::string::npos);

  // The same script again: the same events and synchronisation value.
  const ProgramRun again = RunOutpostScript("outpost_defeat_again", "lose.txt", 1500);
  ASSERT_TRUE(again.exited_cleanly) << again.log;
  EXPECT_EQ(DefeatEvents(run.log), DefeatEvents(again.log));
  EXPECT_NE(DefeatEvents(run.log).find("synchronisation value"), std::string::npos);
}

// The pad's run recorded up to before the first squad's soldiers fall (the
// recording stored from the console) and played back: every synchronisation
// value the recording wrote is met again at the same game time, and the
// played-back level goes on to the same two falls and the same defeat.
TEST(OutpostDefeatProgramRunTest, ARecordingOfTheDefeatReplaysToItsSynchronisationValues) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("defeat_replay_" + std::to_string(std::random_device{}()));
  ProgramRunSetup record;
  record.home = home;
  record.script_path = GAME_TEST_BINARY_DIR "/data/lose.txt";
  record.frames = 980;
  record.launch_command = "outpost";
  record.consoles = {"975:Net.SaveRecording lost"};
  const ProgramRun live = RunGame("defeat_record", record);
  ASSERT_TRUE(live.exited_cleanly) << live.log;
  ASSERT_NE(live.log.find("Net.SaveRecording: the recording is stored as \"lost\""), std::string::npos) << live.log;

  ProgramRunSetup watch;
  watch.home = home;
  watch.frames = 1600;
  watch.launch_command = "Default.lost.replay";
  const ProgramRun replay = RunGame("defeat_watch", watch);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(replay.exited_cleanly) << replay.log;
  const std::vector<std::string> written = SyncValues(live.log, "sync record");
  const std::vector<std::string> met = SyncValues(replay.log, "replay sync record");
  ASSERT_GT(written.size(), 20u);
  ASSERT_GE(met.size(), written.size()) << replay.log;
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(met[i], written[i]) << "sync record " << i;
  EXPECT_EQ(CountInLog(replay.log, "replay out of"), 0u) << replay.log;
  // soldier_b falls to the garrison's fire, soldier_a to the gate gunner's.
  const std::string first_falls = "soldier 0x" + Hex("soldier_b") + " falls wounded";
  const std::string second_falls = "soldier 0x" + Hex("soldier_a") + " falls wounded";
  ExpectStepsInOrder(replay.log, {"replay: controls up", first_falls.c_str(), second_falls.c_str(),
                                  "level trigger squad_down (Down, CDownTrigger) turned true",
                                  "mission end: lost, winner 0x00000000"});
}

}  // namespace
