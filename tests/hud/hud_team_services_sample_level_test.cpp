// The HUD's team services on the sample level "outpost": a team's current
// order and its marker, the availability tests of the fire-team menus, the
// movement cursor's switch, the grenade test, the fire-team readiness and
// handles, the characters' display names and the callouts' triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "hud/character_display_name.h"
#include "hud/fire_team_services.h"
#include "hud/hud_callout.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "hud/hud_team_records.h"
#include "hud/selected_team.h"
#include "hud/team_order_marker.h"
#include "hud/unit_roster.h"
#include "input/order_cursors.h"
#include "input/radial_callbacks.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"

namespace {

constexpr uint32_t kServicesAlpha = CrcStringConst("Alpha");
constexpr uint32_t kServicesBravo = CrcStringConst("Bravo");
// The move of Alpha into the open south yard, as the game messages carry it.
constexpr const char* kMoveAlpha = "Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -10.0 0.0 -2.0 Alpha 0 -1 -1";

class HUDTeamServicesSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CAITeam* Alpha() { return CAIManager::Get().FindTeamByName(kServicesAlpha); }
};

TEST_F(HUDTeamServicesSampleLevelTest, AMoveOrderIsTheTeamsCurrentOrderUntilItsActionsAreDone) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = Alpha();
  ASSERT_NE(alpha, nullptr);
  EXPECT_FALSE(alpha->HasCurrentOrder());
  ASSERT_TRUE(ExecuteConsoleCommand(kMoveAlpha));
  bool ordered = false;
  for (int i = 0; i < 30 && !ordered; ++i) {
    Frame(33);
    ordered = alpha->HasCurrentOrder();
  }
  ASSERT_TRUE(ordered) << LogText();
  EXPECT_EQ(alpha->current_order.kind, AITeamOrder::kMove);
  EXPECT_FLOAT_EQ(alpha->current_order.point.x, -10.0f);
  EXPECT_FLOAT_EQ(alpha->current_order.point.z, -2.0f);
  EXPECT_GT(alpha->current_order.time, 0.0f);
  Frame(33);
  const CHUDTeamRecord* record = FindHUDTeamRecord(alpha);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->order_flags & kTeamRecordOrderShown, 0u);
  // The soldiers walk there; the order goes with the team's last action.
  bool done = false;
  for (int i = 0; i < 600 && !done; ++i) {
    Frame(33);
    done = !alpha->HasCurrentOrder();
  }
  EXPECT_TRUE(done) << LogText();
  EXPECT_FALSE(alpha->RunsTeamAction());
  Frame(33);
  EXPECT_EQ(record->order_flags & kTeamRecordOrderShown, 0u);
  // A clip's clear-marker event takes a new order away at once.
  ASSERT_TRUE(ExecuteConsoleCommand(kMoveAlpha));
  for (int i = 0; i < 30 && !alpha->HasCurrentOrder(); ++i) Frame(33);
  ASSERT_TRUE(alpha->HasCurrentOrder());
  const CAISoldier* leader = alpha->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  ClearTeamOrderMarker(leader->Character());
  EXPECT_FALSE(alpha->HasCurrentOrder());
  RefreshTeamOrderMarker(leader->Character());
  EXPECT_EQ(record->order_flags & kTeamRecordOrderShown, 0u);
  ReturnToShell();
  Quit();
}

TEST_F(HUDTeamServicesSampleLevelTest, TheFireTeamMenusAskWhetherTheLocalPlayerHasAnAbleUnitInTheGroup) {
  StartUp();
  EnterGame("outpost");
  // The player commands the Allies: Alpha and Bravo are his groups.
  EXPECT_TRUE(GroupHasLocalPlayerUnit(kServicesAlpha));
  EXPECT_TRUE(IsFireTeamAvailable(kServicesAlpha));
  EXPECT_TRUE(IsFireTeamMovable(kServicesAlpha));
  EXPECT_EQ(GetGroupVehicle(kServicesAlpha), nullptr);
  EXPECT_FALSE(GroupHasLocalPlayerUnit(CrcStringConst("no_such_group")));
  EXPECT_FALSE(IsFireTeamAvailable(CrcStringConst("no_such_group")));
  // The radial menus' fire-team entries ask the same of the local faction's
  // teams; the faction names no Charlie or Delta.
  RadialMenu menu;
  EXPECT_TRUE(PickFireTeamAlphaVisibleCallback(menu));
  EXPECT_TRUE(PickMoveFireTeamAlphaVisibleCallback(menu));
  EXPECT_TRUE(PickFireTeamBravoVisibleCallback(menu));
  EXPECT_FALSE(PickFireTeamCharlieVisibleCallback(menu));
  EXPECT_FALSE(PickMoveFireTeamDeltaVisibleCallback(menu));
  // The move menu preselects the fire team of the controlled unit's group.
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  ASSERT_NE(controlled, nullptr);
  ASSERT_TRUE(controlled->team_record == kServicesAlpha || controlled->team_record == kServicesBravo) << controlled->team_record;
  EXPECT_EQ(PickFireTeamMoveAlphaDefaultCallback(menu), controlled->team_record == kServicesAlpha);
  EXPECT_EQ(PickFireTeamMoveBravoDefaultCallback(menu), controlled->team_record == kServicesBravo);
  EXPECT_FALSE(PickFireTeamMoveCharlieDefaultCallback(menu));
  // The fire-team words of the local player's faction.
  uint32_t out = 0;
  EXPECT_EQ(GetPlayerFireTeamAlpha(&out, CFactionManager::Get()), kServicesAlpha);
  EXPECT_EQ(out, kServicesAlpha);
  EXPECT_EQ(GetPlayerFireTeamBravo(nullptr, CFactionManager::Get()), kServicesBravo);
  // Alpha idle stands ready; walking it is not ready and idle.
  CHUDTeamRecord* record = HUDTeamRecordOf(Alpha());
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(FireTeamReady(*record));
  EXPECT_TRUE(FireTeamReadyAndIdle(*record));
  record->order_flags |= 0x8;
  EXPECT_FALSE(FireTeamReady(*record));
  record->order_flags &= ~0x8u;
  ASSERT_TRUE(ExecuteConsoleCommand(kMoveAlpha));
  bool walking = false;
  for (int i = 0; i < 90 && !walking; ++i) {
    Frame(33);
    walking = Alpha()->AnyMemberActionKind4to7();
  }
  ASSERT_TRUE(walking) << LogText();
  EXPECT_FALSE(FireTeamReadyAndIdle(*record));
  // The grenade test refuses while a member walks.
  if (GetSelectedTeam() == Alpha()) {
    EXPECT_FALSE(SelectedTeamCanThrowGrenade());
  }
  ReturnToShell();
  Quit();
}

TEST_F(HUDTeamServicesSampleLevelTest, TheMovementCursorOpensAtTheSoldierAndClosesToTheRostersMode) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CCommandCursor& cursor = CCommandCursor::Get();
  ASSERT_NE(CHUDController::Get().ControlledUnit(), nullptr);
  CHUDController::Get().busy = false;
  cursor.open_at_soldier[0] = cursor.open_at_soldier[1] = 1;
  SetMovementCursor(true);
  EXPECT_EQ(cursor.mode, kCursorActive);
  EXPECT_EQ(cursor.open_at_soldier[0], 0);
  EXPECT_EQ(cursor.open_at_soldier[1], 0);
  EXPECT_EQ(cursor.pending_path.count, 0);
  SetMovementCursor(false);
  EXPECT_EQ(cursor.mode, kCursorOff);
  const int32_t expected_mode = CPlayerManager::Get().LocalFactionFlag() ? 0 : 1;
  EXPECT_EQ(CUnitRoster::Get().mode, expected_mode);
  // A busy team keeps the cursor closed.
  CHUDController::Get().busy = true;
  SetMovementCursor(true);
  EXPECT_EQ(cursor.mode, kCursorOff);
  CHUDController::Get().busy = false;
  // The drops under the cursor make a special move.
  for (const auto& c : {std::pair{CCommandCursor::kHoverGround, false}, std::pair{CCommandCursor::kHoverEvacuationDrop, true},
                        std::pair{CCommandCursor::kHoverSupplyDrop, true}, std::pair{CCommandCursor::kHoverDropBoth, true},
                        std::pair{CCommandCursor::kHoverTalk, false}}) {
    cursor.hover_kind = c.first;
    EXPECT_EQ(IsMoveModeSpecial(cursor), c.second) << c.first;
  }
  ReturnToShell();
  Quit();
}

TEST_F(HUDTeamServicesSampleLevelTest, ACharactersDisplayNameFollowsItsDescriptionRecord) {
  StartUp();
  EnterGame("outpost");
  // The level's soldiers carry their description record: their unit's name.
  const CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("soldier_a"));
  ASSERT_NE(core, nullptr);
  const CHuman* character = core->GetHuman();
  ASSERT_NE(character, nullptr);
  ASSERT_NE(character->Description(), nullptr);
  EXPECT_STREQ(character->Description()->character_name, "Dan");
  EXPECT_EQ(GetCharacterDisplayNameKey(character->Description()), CrcStringConst("charnames.display.Dan"));
  // The sample's "charnames.display.sergeant" key.
  CHumanDescription sergeant;
  std::snprintf(sergeant.character_name, sizeof sergeant.character_name, "sergeant");
  EXPECT_EQ(std::u16string(GetCharacterDisplayName(&sergeant)), u"Sergeant");
  EXPECT_EQ(std::u16string(GetCharacterDisplayName(nullptr)), u"");
  EXPECT_EQ(GetCharacterDisplayNameKey(nullptr), 0u);
  ReturnToShell();
  Quit();
}

TEST_F(HUDTeamServicesSampleLevelTest, ACalloutFadesFlashesAndDrawsItsTriangleTwice) {
  StartUp();
  EnterGame("outpost");
  CHUDCallout callout;
  callout.x = 100;
  callout.y = 100;
  callout.label_key = CrcStringConst("charnames.display.sergeant");
  callout.line_colour = 0xFF00FF00u;
  // Fading in: the level drops 0.01 a step, whatever the time.
  callout.fade_in_time = 1.0f;
  callout.fade_in_level = 1.0f;
  callout.Update(0.1f);
  EXPECT_FLOAT_EQ(callout.fade_in_level, 0.99f);
  EXPECT_EQ(callout.Alpha(), static_cast<uint8_t>(0.99f * 255.5f));
  // Over: not pinned gives 0 and draws nothing; pinned holds 1.0.
  callout.fade_in_time = 0.0f;
  callout.Update(0.1f);
  EXPECT_EQ(callout.Alpha(), 0);
  EXPECT_FALSE(callout.DrawLines());
  EXPECT_FALSE(callout.DrawLabel());
  callout.flags |= CHUDCallout::kPinned | CHUDCallout::kHidden;
  callout.Update(0.1f);
  EXPECT_EQ(callout.Alpha(), 255);
  // Flashing swaps the blink phase every 0.25 s and stops with the flash.
  callout.flash_time = 1.0f;
  callout.blink_timer = 0.1f;
  callout.Update(0.2f);
  EXPECT_EQ(callout.blink_phase, 1);
  callout.Update(2.0f);
  EXPECT_EQ(callout.blink_phase, 0);
  // The triangle (pointing up): tip at the point, base H below it, W to
  // each side.
  const float h = static_cast<float>(HUDSettings.RITriHeight);
  const float w = static_cast<float>(HUDSettings.RITriHalfWidth);
  float corners[3][2];
  callout.TriangleCorners(corners);
  EXPECT_FLOAT_EQ(corners[0][1], 100.0f);
  EXPECT_FLOAT_EQ(corners[1][1], 100.0f + h);
  EXPECT_FLOAT_EQ(corners[2][1], 100.0f + h);
  EXPECT_FLOAT_EQ(std::fabs(corners[1][0] - corners[2][0]), 2.0f * w);
  // Without a triangle material nothing is drawn; with one the shadow and
  // the triangle are.
  ReleaseHUDTriangleMaterials();
  EXPECT_FALSE(callout.DrawLines());
  ASSERT_TRUE(LoadHUDTriangleMaterial(kCalloutTriangleSlot, "HUDIconManagerMaterial"));
  EXPECT_TRUE(callout.DrawLines());
  EXPECT_FALSE(LoadHUDTriangleMaterial(7, "HUDIconManagerMaterial"));
  ReleaseHUDTriangleMaterials();
  callout.icon = 1;
  callout.PlaceWidget();
  EXPECT_FLOAT_EQ(callout.widget.element.y, 100.0f + 2.0f * h + static_cast<float>(HUDSettings.RISeparation));
  EXPECT_FLOAT_EQ(callout.widget.element.width, 2.0f * h);
  ReturnToShell();
  Quit();
}

}  // namespace
