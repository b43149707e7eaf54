// The HUD's settings, text and aiming displays on the program's own path:
// the sample level "outpost" starts with the sample "ui.ini" read into the
// record and the tickers laid out from it, a subtitle queued through the
// console shows on the subtitle panel and clears, the compass names an
// objective ahead with its distance, and the precision binding brings up the
// reticle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "content/sample_hud_settings.h"
#include "app/level/sample_level_pad_test.h"
#include "core/debug/console.h"
#include "core/locale/localized_text.h"
#include "ai/ai_soldier.h"
#include "ai/core_registry.h"
#include "hud/hud_compass.h"
#include "hud/hud_controller.h"
#include "hud/hud_message_list.h"
#include "hud/hud_settings.h"
#include "hud/hud_shared_marker.h"
#include "hud/hud_state_machine.h"
#include "hud/precision_cursor.h"
#include "hud/text_panel.h"
#include "platform/controller/controller_devices.h"
#include "platform/controller/pad_inputs.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "core/text/crc_string.h"
#include "world/objectives.h"
#include "world/weapon_record.h"

namespace {

class HUDTextSampleLevelTest : public SampleLevelPadTest {
 protected:
  void SetUp() override {
    SampleLevelPadTest::SetUp();
    ResetHUDSettings();
    subtitles_ = CTextPanel::subtitles;
  }
  void TearDown() override {
    CTextPanel::SetSubtitlesEnabled(subtitles_);
    SampleLevelPadTest::TearDown();
  }
  bool subtitles_ = false;
};

TEST_F(HUDTextSampleLevelTest, TheSampleSettingsSubtitlesCompassAndReticleWorkInTheLevel) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  // The record holds the sample file's values; the tickers took theirs.
  const HUDSettingsRecord sample = SampleHUDSettings();
  EXPECT_TRUE(HUDSettingsLoaded());
  EXPECT_EQ(HUDSettings.MessageTickerSpeed, sample.MessageTickerSpeed);
  EXPECT_EQ(HUDSettings.CSDPos.x, sample.CSDPos.x);
  EXPECT_EQ(MessageTicker().speed, 60.0f);
  EXPECT_EQ(SubtitleTicker().position, 440.0f);
  EXPECT_EQ(Logged("ui.ini: 265 keys found, 0 defaults kept"), 1u) << LogText();

  // A subtitle through the console: two lines, shown, then gone.
  CTextPanel::SetSubtitlesEnabled(true);
  CTextPanel& panel = CTextPanel::Panel(CTextPanel::kSubtitlePanel);
  ASSERT_NE(panel.font, nullptr);
  ASSERT_TRUE(CConsole::Get().Execute("HUD.Subtitle charnames.display.sergeant sample.subtitle 4"));
  EXPECT_EQ(Logged("HUD: subtitle sample.subtitle by charnames.display.sergeant for 4.0 s queued"), 1u);
  const uint32_t drawn = panel.drawn;
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  // The whole text wrapped to the panel's width: the pieces, oldest first.
  ASSERT_GE(panel.shown_count, 1);
  EXPECT_GT(panel.drawn, drawn);
  std::u16string shown;
  for (int i = panel.shown_count - 1; i >= 0; --i) {
    const CTextPanel::ShownLine& line = panel.lines[(panel.newest - i + 15) % 15];
    std::u16string piece(line.text, static_cast<size_t>(line.count));
    if (!piece.empty() && piece.back() == u'\0') piece.pop_back();
    shown += (shown.empty() ? u"" : u" ") + piece;
  }
  // The sample profile allows strong language: the word stands, the tags go.
  ASSERT_FALSE(HideBleepedText());
  EXPECT_EQ(shown, u"[Sergeant: Hold this line. Watch the damn ridge.]");
  EXPECT_GE(Logged("text panel: line of"), 1u);
  for (int frame = 0; frame < 120; ++frame) Frame(100);
  EXPECT_EQ(panel.shown_count, 0);
  EXPECT_TRUE(panel.queue.empty());

  // The view turned to the mission's first objective: the compass names it
  // with its distance from the controlled unit.
  CObjectiveManager& objectives = CObjectiveManager::Get();
  ASSERT_GT(objectives.Count(), 0);
  const CObjective* first = objectives.At(0);
  ASSERT_NE(first, nullptr);
  const Vector3 standing = CObjectiveManager::PlayerUnit()->WorldPosition();
  const Vector3 goal = first->GetPosition();
  const float yaw = std::atan2(goal.z - standing.z, goal.x - standing.x) * 57.29578f;
  char command[160];
  std::snprintf(command, sizeof command, "Camera.Fixed %.3f %.3f %.3f %.3f 0", static_cast<double>(standing.x),
                static_cast<double>(standing.y + 1.7f), static_cast<double>(standing.z), static_cast<double>(yaw));
  ASSERT_TRUE(CConsole::Get().Execute(command));
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  const CHUDCompass& compass = CHUDCompass::Get();
  EXPECT_GT(compass.ticks_drawn, 0);
  EXPECT_GT(compass.icons_drawn, 0);
  {
    const uint32_t key = first->GetShortDescription() != 0 ? first->GetShortDescription() : first->GetDescription();
    ASSERT_NE(GetLocalizedText(key), nullptr);
    EXPECT_TRUE(compass.frame.shown);
    EXPECT_EQ(compass.frame.title, std::u16string(GetLocalizedText(key)));
    const float dx = goal.x - standing.x, dy = goal.y - standing.y, dz = goal.z - standing.z;
    EXPECT_EQ(compass.frame.line, CHUDCompass::DistanceText(std::sqrt(dx * dx + dy * dy + dz * dz)));
  }

  // A wounded soldier of the player's faction blinks on the compass (on the
  // strip or in an edge list) until he is healthy again.
  CAISoldier* wounded = nullptr;
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  ASSERT_NE(controlled, nullptr);
  for (int32_t i = 0; i < CCoreRegistry::Count() && wounded == nullptr; ++i) {
    CCore* core = CCoreRegistry::At(i);
    if (core == nullptr || core == controlled || core->GetFaction() != controlled->GetFaction()) continue;
    if (CAIActor* actor = core->GetAISoldier()) wounded = static_cast<CAISoldier*>(actor);
  }
  ASSERT_NE(wounded, nullptr);
  EXPECT_EQ(compass.wounded_marked, 0);
  wounded->ApplyCharacterHealthState(CHUDCompass::kHealthWounded);
  Frame(33);
  EXPECT_EQ(compass.wounded_marked, 1);
  wounded->ApplyCharacterHealthState(0);
  Frame(33);
  EXPECT_EQ(compass.wounded_marked, 0);

  // The shared marker placed through the console fades in at its point and
  // is drawn in the scene.
  const uint32_t marker_draws = HUDSharedMarkerDraws();
  ASSERT_TRUE(CConsole::Get().Execute("hud marker 2 0 3"));
  EXPECT_EQ(Logged("HUD: marker placed at 2.00 0.00 3.00"), 1u);
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  const CWorldMarker& marker = HUDSharedMarker();
  EXPECT_NE(marker.model, nullptr);
  EXPECT_EQ(marker.alpha, 1.0f);
  EXPECT_EQ(marker.transform.m[12], 2.0f);
  EXPECT_EQ(marker.transform.m[14], 3.0f);
  EXPECT_GT(HUDSharedMarkerDraws(), marker_draws);

  // The right stick's press switches to the precision state: the reticle.
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  Hold("RTHUMB", false);
  Hold("RTHUMB", true);
  Hold("RTHUMB", false);
  EXPECT_EQ(machine.Current(), &machine.precision);
  const CPrecisionCursor& cursor = CPrecisionCursor::Get();
  EXPECT_EQ(cursor.shown, 1);
  EXPECT_GT(cursor.fade, 0.0f);
  EXPECT_GT(cursor.reticles_drawn, 0u);
  EXPECT_NE(cursor.reticle_colour >> 24, 0u);
  // The reticle takes its size from the soldier's weapon record, which the
  // outpost's weapon chunk set; the outpost's sniper rifle has a stronger
  // scope and a laser of its own, so its reticle is smaller and locked on.
  const CWeaponRecord* held = GetWeaponRecord(cursor.weapon_index);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(cursor.GetReticleSize(), held->hudScopeValue);
  const int sniper = FindWeaponIdByName(CrcStringConst("M24"));
  ASSERT_NE(sniper, 0);
  EXPECT_FLOAT_EQ(GetWeaponRecord(sniper)->hudScopeValue, 0.015f);
  const int held_index = cursor.weapon_index;
  CPrecisionCursor& aiming = CPrecisionCursor::Get();
  aiming.SetWeaponIndex(sniper);
  EXPECT_FLOAT_EQ(aiming.GetReticleSize(), 0.015f);
  EXPECT_TRUE(aiming.WeaponLocksOn());
  EXPECT_FLOAT_EQ(CPrecisionCursor::ZoomTarget(aiming.WeaponZoomValue()), 20.0f);
  Frame(33);
  EXPECT_EQ(aiming.reticle_colour & 0x00FFFFFFu, HUDSettings.PrecisionLockOnColor & 0x00FFFFFFu);
  EXPECT_NEAR(std::hypot(aiming.reticle.m[0], aiming.reticle.m[1], aiming.reticle.m[2]),
              aiming.distance * 0.015f, 1e-6f);
  aiming.SetWeaponIndex(held_index);
  // The right stick turns the aim in the precision state.
  const float yaw_before = cursor.yaw;
  Hold("RSTICK_RIGHT", true);
  Hold("RSTICK_RIGHT", false);
  EXPECT_NE(cursor.yaw, yaw_before);

  // Back to the front end: the panels and the compass let their resources go.
  ReturnToShell();
  EXPECT_TRUE(panel.queue.empty());
  EXPECT_EQ(compass.icons[CHUDCompass::kObjective].texture, nullptr);
  EXPECT_EQ(HUDSharedMarker().model, nullptr);
  // A second level uses the values read for the first.
  EnterGame("outpost");
  EXPECT_EQ(Logged("ui.ini: 265 keys found"), 1u);
  EXPECT_NE(compass.icons[CHUDCompass::kObjective].texture, nullptr);
  ReturnToShell();
}

}  // namespace
