// The game program on the sample "outpost": a running match timer shows its
// time at the top of the screen through the cursor information, and an
// objective added where the controlled soldier stands lies under the
// command cursor parked at him, so the info frame opens with the
// objective's short description in its framed box and the objective's icon
// beside it. The OpenGL picture of the last frame holds the three.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

// Pixels of the box that are nearly white (the timer's text, the frame's
// brackets).
int WhitePixels(const RunPicture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  int n = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t c = p.At(x, y);
      n += Channel(c, 16) > 0xE0 && Channel(c, 8) > 0xE0 && Channel(c, 0) > 0xE0;
    }
  return n;
}

TEST(CursorInfoProgramRun, TheTimerTheObjectiveFrameAndItsIconAreDrawn) {
  ProgramRunSetup setup;
  // The fire teams picked with the D-pad; the cursor stays parked at the
  // controlled soldier.
  setup.script = "1 0 insert\n150 0 down RIGHT\n152 0 up RIGHT\n160 0 down UP\n162 0 up UP\n";
  setup.frames = 240;
  setup.launch_command = "outpost";
  setup.consoles = {"100:GameMode.Timer 75", "110:HUD.CursorInfo", "120:Objective.Add objective.outpost.yard.short",
                    "200:HUD.CursorInfo", "239:HUD.CursorInfo"};
  setup.arguments = "--verbose";
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToPicture("cursor_info_run", setup, "cursor_info.png", &run, &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  // Before the objective: the timer's line each frame, no icon; after it
  // the objective's icon too, each frame.
  ExpectStepsInOrder(run.log, {"GameMode.Timer: object", "cursor information: visible, objective icon "
                                                         "\"HUD_GPS_OBJECTIVE\" (32x32), objective 00000000",
                               "timer shown \"1:14\", last draw 0 icons 1 texts", "objective added: 0x",
                               "cursor information: objective", "shown",
                               "(icon drawn at", "last draw 1 icons 1 texts", "(icon drawn at",
                               "last draw 1 icons 1 texts"});
  EXPECT_EQ(run.log.find("stand-in: CCursorInfo"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CCursorDisplay"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: ReleaseCursorInfo"), std::string::npos) << run.log;
  // The level's end let every icon go before the heap went.
  EXPECT_EQ(run.log.find("cursor icons left held"), std::string::npos) << run.log;
  // The timer's white digits at the top centre; the info frame's brackets
  // round "Reach the yard".
  EXPECT_GT(WhitePixels(picture, 280, 20, 360, 48), 30);
  EXPECT_GT(WhitePixels(picture, 200, 100, 440, 132), 40);
  EXPECT_TRUE(platform::MatchesGolden("hud_cursor_info", picture.pixels, picture.width, picture.height));
}

}  // namespace
