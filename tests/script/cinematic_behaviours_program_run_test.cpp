// The program's own run of "outpost" with the pad script "cinematic.txt":
// the order into the bridge box sets off the mission's cinematic behaviour,
// whose scene the cinematic manager plays letterboxed while the cinematic
// space holds Alpha's soldiers round the start and hands them back at its
// end; the end swings the camera between two named points, puts the yard
// report into the reporting menu and opens it, offers the "talk" action on
// Luis, which the pad uses (the dialogue follows), and closes the ground east
// of the start, where the pad's order plays the answer cinematic. The
// report's choice goes to the game as the menu sends it: the report's trigger
// makes the voice-over report current and gives the view back. No record of
// these kinds is skipped and no stand-in of theirs is logged. The picture at
// frame 1200 shows the answer scene's camera with the letterbox's bars.
#include <string>
#include <utility>
#include <vector>

#include "shell/program_run_picture.h"
#include "shell/program_run_support.h"

namespace {

ProgramRunSetup CinematicRun(int frames, std::vector<std::string> consoles = {}) {
  return SampleScriptRun("cinematic.txt", "outpost", frames, std::move(consoles));
}

TEST(CinematicBehavioursProgramRun, TheBridgeOrderPlaysTheSceneAndEachScriptedBehaviourFollowsIt) {
  const ProgramRun run = RunGame("cinematic_behaviours", CinematicRun(1300, {"1110:Reports.Choose 1", "1250:Script.Cinematics"}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
      // The scene and the space.
      "cinematic behaviour 0x20001 (0xC3D0006A) enabled: cinematic 0xE61E5E38",
      "cinematic behaviour 0x20001: cursor box 0x2919C59C on the command cursor",
      "cinematic behaviour 0x20001: team 0x59D598FC ordered into its cursor box",
      "cinematic behaviour 0x20001: starts cinematic 0xE61E5E38 at unit 0xC9F84AA3, request flags 0x03 0x00, event 1",
      "letterbox opens, the HUD hidden",
      "cinematic 0xE61E5E38 (event 1) begins, exclusive",
      "cinematic 0xE61E5E38 (event 1) holds Dan",
      "level trigger bridge_scene_on (Manual, CExpression) turned true",
      "cinematic space 0x3E3AA90C holds unit 0xDE3D21C8",
      "cinematic space 0x3E3AA90C holds unit 0xD37E0711",
      "letterbox closes",
      "cinematic 0xE61E5E38 (event 1) lets Dan go",
      "cinematic 0xE61E5E38 (event 1) finished",
      "cinematic behaviour 0x20001: event 1 ended; sets 0x0911719B",
      "cinematic space 0x3E3AA90C hands back 2 units",
      // What the end sets off.
      "set camera 0xBF3281A1: view from 0x4C24B05F toward 0x12C525EF at priority 1.00",
      "report 0x4F9DEBAC added (id 1, sets 0x74705094)",
      "talk bubble 0x8529921D: \"talk\" offered on unit 0xD37E0711",
      "temporary no-go area 0xC1A32F0F on the command cursor",
      "force report menu 0x226D4B5E: opened",
      "screen 78 ReportingUI",
      "reporting menu shows report 1 (text key 0x4F9DEBAC)",
      "reporting overlay closed",
      // The talk and the dialogue.
      "order talk: kind 11 appended",
      "team 59D598FC sent to talk to actor",
      "talk bubble 0x8529921D: team 59D598FC talked to unit 0xD37E0711; sets 0x5D0F6B23",
      "dialogue behaviour 0x4A47BF78: dialogue 0 of fire team 0x59D598FC at unit 0xC9F84AA3, 1 clips",
      // The closed ground and its answer; the report's choice goes out
      // meanwhile.
      "Reports.Choose: report 1 sent for entity 0xC9F84AA3",
      "move order of team 59D598FC: the destination is in a cursor no-go area (value B31727FB)",
      "unit event of team 59D598FC: cinematic B31727FB for its leader",
      "cinematic 0xB31727FB (event 3) begins, exclusive",
      // The report applied.
      "report 0x4F9DEBAC used by unit 0xC9F84AA3; sets 0x74705094",
      "voice-over report 0x791F5BB1: report 0x3BA63101, reminder 0x8047624C; current report 0x3BA63101, hint "
      "0x8047624C",
      "set camera 0xBF3281A1: view given back",
      "report 0x4F9DEBAC (id 1) leaves: its trigger is set",
      "console: Script.Cinematics",
      "0xC3D0006A cinematic 0x20001: enabled, zone 0x2919C59C off, event 1, root 0xC9F84AA3",
      "0x3E3AA90C space: box 0x6FA48356, 2 units taken",
      "0x8529921D talk bubble on unit 0xD37E0711 not offered, sets 0x5D0F6B23",
      "0x4A47BF78 dialogue 0 of fire team 0x59D598FC, 1 clips, ongoing",
  });
  EXPECT_EQ(CountInLog(run.log, "a kind not built here"), 0u);
  // No stand-in of these kinds, of the talk, the report list or the
  // cinematic manager (the reporting menu's map has a stand-in of its own).
  for (const char* name : {"stand-in: CActivate", "stand-in: CSetCamera", "stand-in: CCinematicSpace",
                           "stand-in: CResumeCinematic", "stand-in: COngoingDialog", "stand-in: CForceReportMenu",
                           "stand-in: SendTeamToTalk", "stand-in: CReportList", "stand-in: CCinematicManager",
                           "stand-in: CVOReportManager", "stand-in: CCommandCursor"})
    EXPECT_EQ(CountInLog(run.log, name), 0u) << name;
  EXPECT_EQ(CountInLog(run.log, "cinematic 0xE61E5E38 (event 1) begins"), 1u);
  // The report's set trigger makes the gate report and the regroup reminder
  // the current voice-over.
  EXPECT_EQ(CountInLog(run.log, "current report 0x"), 1u);
}

TEST(CinematicBehavioursProgramRun, AtFrame1200TheAnswerScenesCameraShowsBetweenTheLetterboxsBars) {
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToPicture("cinematic_picture", CinematicRun(1200, {"1199:camera"}), "cinematic.png", &run,
                                     &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  ExpectStepsInOrder(run.log, {"unit event of team 59D598FC: cinematic B31727FB for its leader", "letterbox opens",
                               "cinematic 0xB31727FB (event 3) begins, exclusive", "camera track on 0x22A125E6",
                               "console: camera: slot 4, controller 11 (fixed 2), eye (6.00, 3.00, -6.00)",
                               "screenshot written to cinematic.png"});
  EXPECT_EQ(CountInLog(run.log, "(event 3) finished"), 0u);
  for (uint32_t y : {0u, 30u, 450u, 479u})
    for (uint32_t x = 0; x < picture.width; x += 16) ASSERT_LE(picture.At(x, y) & 0xFFFFFFu, 0x101010u) << x << "," << y;
  uint32_t lit = 0;
  for (uint32_t x = 0; x < picture.width; x += 4) lit += (picture.At(x, 240) & 0xFFFFFFu) > 0x101010u;
  EXPECT_GT(lit, 100u);
}

}  // namespace
