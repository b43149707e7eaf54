// The HUD over the sample level on the OpenGL backend, on the program's own
// path: the outpost started as the program starts it, a widget and a quarter
// meter added by the console's HUD commands, and the game frame's passes
// drawing them over the level; sixty frames on, the picture matches its
// golden image (`cmake --build build/test --target update_goldens` rewrites
// it when the HUD draws more).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/debug/console.h"
#include "hud/hud_compass.h"
#include "hud/hud_settings.h"
#include "hud/roster_layout.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"
#include "hud/text_panel.h"
#include "render_golden_fixture.h"
#include "world/objectives.h"

namespace {

class GlGoldenHUDTest : public GlGoldenRenderFixture {};

TEST_F(GlGoldenHUDTest, AWidgetAndAQuarterMeterOverTheOutpost) {
  StartUp();
  EnterGame("outpost");
  // The view the outpost's own golden image takes, blended to in the frames.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Widget HUD_GPS_FIRETEAM 100 100 Alpha"));
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Meter 100 140 0.25"));
  for (int i = 0; i < 59; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  // The widget's label: white text where the command put it, none beside.
  auto white = [&frame](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += (frame[y * 640 + x] & 0xE0E0E0u) == 0xE0E0E0u;
    return n;
  };
  EXPECT_GT(white(96, 96, 170, 124), 30u);
  // Nothing white beside it (the compass label stands further right).
  EXPECT_EQ(white(400, 100, 474, 128), 0u);
  EXPECT_TRUE(platform::MatchesGolden("hud", frame, 640, 480));
  ReturnToShell();
  Quit();
}

// A subtitle on the subtitle panel and the compass strip with the mission's
// first objective ahead, its name and distance under the strip.
TEST_F(GlGoldenHUDTest, ASubtitleAndTheCompassWithTheObjectiveAhead) {
  StartUp();
  EnterGame("outpost");
  const bool subtitles = CTextPanel::subtitles;
  CTextPanel::SetSubtitlesEnabled(true);
  CObjectiveManager& objectives = CObjectiveManager::Get();
  ASSERT_GT(objectives.Count(), 0);
  const Vector3 standing = CObjectiveManager::PlayerUnit()->WorldPosition();
  const Vector3 goal = objectives.At(0)->GetPosition();
  const float yaw = std::atan2(goal.z - standing.z, goal.x - standing.x) * 57.29578f;
  char command[160];
  std::snprintf(command, sizeof command, "Camera.Fixed %.3f %.3f %.3f %.3f -10", static_cast<double>(standing.x),
                static_cast<double>(standing.y + 1.7f), static_cast<double>(standing.z), static_cast<double>(yaw));
  ASSERT_TRUE(ExecuteConsoleCommand(command));
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Subtitle charnames.display.sergeant sample.subtitle 4"));
  for (int i = 0; i < 59; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  const CHUDCompass& compass = CHUDCompass::Get();
  EXPECT_TRUE(compass.frame.shown);
  EXPECT_GT(compass.icons_drawn, 0);
  EXPECT_GT(compass.labels_drawn, 0);
  EXPECT_GT(CTextPanel::Panel(CTextPanel::kSubtitlePanel).shown_count, 0);
  // White text of the subtitle low in the picture.
  size_t white = 0;
  for (uint32_t y = 330; y < 380; ++y)
    for (uint32_t x = 120; x < 520; ++x) white += (frame[y * 640 + x] & 0xE0E0E0u) == 0xE0E0E0u;
  EXPECT_GT(white, 30u);
  EXPECT_TRUE(platform::MatchesGolden("hud_subtitle", frame, 640, 480));
  CTextPanel::SetSubtitlesEnabled(subtitles);
  ReturnToShell();
  Quit();
}

// The lower-left block over the outpost as the level starts on Alpha's
// leader: the D-pad cross with Alpha's soldiers on its arms, the information
// bar with the team's and the soldier's names, the order icons and the CE
// display; Bravo's callout stands over its leader or at the screen's edge.
TEST_F(GlGoldenHUDTest, TheLowerLeftBlockAndATeamCalloutOverTheOutpost) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  for (int i = 0; i < 59; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  const CUnitRoster& roster = CUnitRoster::Get();
  for (const CUnitRoster::Arm& arm : roster.arms) EXPECT_TRUE(IsMarkedDrawn(arm.frame));
  EXPECT_TRUE(IsMarkedDrawn(roster.name_text));
  EXPECT_TRUE(IsMarkedDrawn(roster.left_bracket));
  const CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  int32_t teams_shown = 0;
  for (int32_t i = 0; i < panel.count; ++i)
    teams_shown += panel.entries[i].kind == CUnitStatusPanel::kTeam &&
                   (panel.entries[i].callout.flags & CHUDCallout::kHidden) == 0;
  EXPECT_GT(teams_shown, 0);
  // The selected arm (up, Alpha's leader) shows in the selection colour.
  EXPECT_EQ(roster.arms[0].background.element.colour, HUDSettings.SelectedColor);
  EXPECT_TRUE(platform::MatchesGolden("hud_panels", frame, 640, 480));
  ReturnToShell();
  Quit();
}

}  // namespace
