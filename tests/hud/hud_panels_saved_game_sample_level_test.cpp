// The HUD's panels keep no game state of their own: a game saved on the
// outpost with Bravo under control, as the player saves it, and started
// again brings back the same status callouts, D-pad, information bar and CE
// values, rebuilt from the world, as the run that was not interrupted shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "app/saved_game_write.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/roster_layout.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "hud/unit_status_panel.h"
#include "world/core.h"

namespace {

// What the panels show, as one comparable text.
std::string PanelsShown() {
  std::string text;
  char line[160];
  const CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  for (int32_t i = 0; i < panel.count; ++i) {
    const CUnitStatusPanel::Entry& e = panel.entries[i];
    // A soldier's callout shows only once the view has had him on screen
    // near its middle: that follows the camera, not the world, and is left
    // out. Team callouts show by the world alone.
    const bool hidden = (e.callout.flags & CHUDCallout::kHidden) != 0;
    std::snprintf(line, sizeof line, "entry %d kind %d unit %08X active %u%s\n", i, e.kind, e.unit,
                  e.state & CUnitStatusPanel::kActive,
                  e.kind == CUnitStatusPanel::kSoldier ? "" : hidden ? " hidden" : " shown");
    text += line;
  }
  const CUnitRoster& roster = CUnitRoster::Get();
  std::snprintf(line, sizeof line, "team %08X shown %08X lit %d arm %d fade %.3f ammo %d\n",
                roster.current_team_name, roster.displayed_team_name, roster.lit_team,
                roster.selected_member_arm, static_cast<double>(roster.name_fade), roster.ammo_percent);
  text += line;
  for (const CUnitRoster::Arm& arm : roster.arms) {
    std::snprintf(line, sizeof line, "arm icon %u %08X background %08X\n", IsMarkedDrawn(arm.icon) ? 1u : 0u,
                  arm.icon.element.colour, arm.background.element.colour);
    text += line;
  }
  std::string name;
  for (const char16_t* c = roster.name_text.element.text; c != nullptr && *c != 0; ++c)
    name += *c < 0x80 ? static_cast<char>(*c) : '?';
  std::snprintf(line, sizeof line, "ce %.4f level %.4f\n", static_cast<double>(roster.ce_meter),
                static_cast<double>(roster.ce_level));
  return text + "name " + name + "\n" + line;
}

class HUDPanelsSavedGameSampleLevelTest : public SavedGameResumeTest<SampleLevelLogTest> {};

TEST_F(HUDPanelsSavedGameSampleLevelTest, ASavedGameRebuildsThePanelsTheUnsavedRunShows) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  const CCore* sam = CHUDController::Get().ControlledUnit();
  ASSERT_NE(sam, nullptr);
  // Bravo is picked, as the D-pad's right arm picks it; its name fades in
  // on the bar.
  CAITeam* bravo = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"));
  ASSERT_NE(bravo, nullptr);
  ASSERT_TRUE(SelectTeam(bravo, false, false));
  for (int i = 0; i < 40; ++i) Frame(33);
  const CCore* bravo_leader = CHUDController::Get().ControlledUnit();
  ASSERT_NE(bravo_leader, nullptr);
  ASSERT_NE(bravo_leader, sam);
  // The level's units go with it: the leader is known by his key.
  const uint32_t bravo_leader_key = UnitKeyOf(bravo_leader);
  ASSERT_EQ(CUnitRoster::Get().current_team_name, CrcStringConst("Bravo"));
  ASSERT_NO_FATAL_FAILURE(SaveTheRunningGame());
  for (int i = 0; i < 60; ++i) Frame(33);
  const std::string unsaved = PanelsShown();
  EXPECT_NE(unsaved.find("kind 1"), std::string::npos) << unsaved;
  EXPECT_NE(unsaved.find("name Fire Team Bravo: "), std::string::npos) << unsaved;

  ASSERT_NO_FATAL_FAILURE(StartFromTheSavedGame("outpost"));
  for (int i = 0; i < 59; ++i) Frame(33);
  ASSERT_NE(CHUDController::Get().ControlledUnit(), nullptr);
  EXPECT_EQ(UnitKeyOf(CHUDController::Get().ControlledUnit()), bravo_leader_key);
  EXPECT_EQ(CUnitRoster::Get().current_team_name, CrcStringConst("Bravo"));
  EXPECT_EQ(PanelsShown(), unsaved);
  ReturnToShell();
  Quit();
}

}  // namespace
