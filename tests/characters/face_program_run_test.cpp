// The real program on the sample level "outpost": a soldier's spoken answer
// moves his mouth. The pad's take-cover order is answered aloud by the team
// leader; the line's face track, found in the level's speech bank, plays on
// his head frame by frame until its frames run out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

TEST(FaceProgramRun, AnAnsweredOrderMovesTheSpeakersVisemesToTheEndOfHisLine) {
  const std::string script =
      SampleScriptWithMoves("orders.txt", {{"440 0 down CANCEL", "300"}, {"442 0 up CANCEL", "302"},
                                           {"460 0 down XTRA0", "510"}, {"462 0 up XTRA0", "512"}});
  ASSERT_FALSE(script.empty());
  const ProgramRun run = RunOutpost("face_run", script, 580, {"540:Char.Say soldier_b 2a8538de"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The answer "vo_soldier_35810275": frames 10 27 49 a3 51 10, visemes
  // 0, 7, 9, 3, 1, 0.
  char track[16];
  std::snprintf(track, sizeof track, "%08X", CrcString(0, "vo_soldier_35810275"));
  const std::string face = std::string("face: track ") + track;
  const std::string plays = std::string("plays track ") + track + " from 0.00 s";
  const std::string frames[] = {face + " frame 1 viseme 7", face + " frame 2 viseme 9",
                                face + " frame 3 viseme 3", face + " frame 4 viseme 1"};
  const std::string ended = face + " ended after 6 frame(s)";
  ExpectStepsInOrder(run.log, {"face bank of outpost: 10 track(s), 1 variant cue(s), word 00000000",
                               plays.c_str(), "speaks cue Speech::vo_soldier_35810275", frames[0].c_str(),
                               frames[1].c_str(), frames[2].c_str(), frames[3].c_str(), ended.c_str()});
  // The console's line, spoken by another soldier with its face.
  char said[16];
  std::snprintf(said, sizeof said, "%08X", CrcString(0, "vo_soldier_2a8538de"));
  const std::string said_plays = std::string("plays track ") + said;
  const std::string said_ends = std::string("face: track ") + said + " ended after 6 frame(s)";
  ExpectStepsInOrder(run.log, {"Char.Say: soldier_b says 2a8538de", said_plays.c_str(),
                               "speaks cue Speech::vo_soldier_2a8538de", said_ends.c_str()});
  // Every line the soldiers speak has its face: none is spoken as a line
  // the level's face data does not know.
  EXPECT_EQ(run.log.find("stand-in: FindLipSyncTrack"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CHuman::StartFaceAnimation"), std::string::npos);
  EXPECT_EQ(run.log.find("face bank: "), std::string::npos) << "a bank was refused";
}

}  // namespace
