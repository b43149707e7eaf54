// The command cursor's script areas and special-action targets on the
// program's own path: the outpost's mission puts an exit area, a permanent
// no-go area and a manual-trigger target on the cursor when it starts; the
// ring shows each; the move menu offers the target's text; a special move
// carries the target's index; and the applied trigger-target record sets the
// target's manual trigger. The level start also reads the radial menu file,
// so the team switch opens "PickTeam".
#include <gtest/gtest.h>

#include <cstdio>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_hint.h"
#include "hud/hud_settings.h"
#include "hud/selected_team.h"
#include "input/input_action_handlers.h"
#include "input/order_cursors.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"
#include "input/squad_orders.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "script/actions/cursor_behaviours.h"
#include "script/manual_trigger.h"
#include "script/npc/cursor_target.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class CursorScriptAreasSampleLevelTest : public SampleLevelPadTest {
 protected:
  // The cursor open at the point; its hover and ring refreshed by a frame.
  void PutCursorAt(const Vector3& point) {
    CCommandCursor& cursor = CCommandCursor::Get();
    cursor.position = cursor.committed_position = cursor.last_visible_position = point;
    Frame(33);
    cursor.position = cursor.committed_position = cursor.last_visible_position = point;
    cursor.UpdateHover();
    cursor.Draw(CursorViewCamera());
  }
};

TEST_F(CursorScriptAreasSampleLevelTest, TheMissionsAreasAndTargetReachTheCursorAndTheRing) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CCommandCursor& cursor = CCommandCursor::Get();
  EXPECT_EQ(cursor.exit_areas.size(), 1u);
  EXPECT_TRUE(cursor.HasExitAreas());
  EXPECT_EQ(cursor.permanent_no_go.size(), 1u);
  EXPECT_TRUE(cursor.temporary_no_go.empty());
  ASSERT_EQ(cursor.targets.size(), 1u);
  ASSERT_EQ(CCursorTarget::ListedCount(), 1u);
  CCursorTarget* signal = CCursorTarget::FindById(0);
  ASSERT_NE(signal, nullptr);
  EXPECT_TRUE(signal->IsOn());
  EXPECT_GE(Logged("permanent no-go area"), 1u) << LogText();

  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  Frame(33);
  ASSERT_EQ(cursor.mode, kCursorActive);
  const CAISoldier* leader = GetSelectedTeam() != nullptr ? GetSelectedTeam()->GetLeaderSoldier() : nullptr;
  ASSERT_NE(leader, nullptr);

  struct AreaCase {
    const char* what;
    Vector3 point;
    uint32_t hover_kind;
    const char* mesh;
    uint32_t colour;
  };
  const AreaCase cases[] = {
      {"the no-go corner", {-16.0f, 0.0f, 14.0f}, CCommandCursor::kHoverPermanentNoGo, "UI_endLevel_no", 0xFFFF0000u},
      {"the exit field", {-14.0f, 0.0f, -16.0f}, 0, "UI_endLevel_yes", HUDSettings.ExitYesColor},
      {"the signal post", {16.0f, 0.0f, 17.0f}, 0, "cursor_amber", 0x801E1EFFu},
      {"the open yard", {0.0f, 0.0f, -2.0f}, 0, "cursor_amber", HUDSettings.CursorMeshFgColor},
  };
  for (const AreaCase& c : cases) {
    PutCursorAt(c.point);
    EXPECT_EQ(cursor.hover_kind, c.hover_kind) << c.what;
    EXPECT_EQ(cursor.drawn_ring_mesh, CrcStringConst(c.mesh)) << c.what;
    EXPECT_EQ(cursor.drawn_ring_colour, c.colour) << c.what;
  }

  // The signal post is a special-action target for the squad's units; the
  // move menu offers its text, and with the cursor closed the hint is 17.
  PutCursorAt(Vector3{16.0f, 0.0f, 17.0f});
  EXPECT_EQ(cursor.FindBestTarget(cursor.committed_position, leader), 0);
  CCursorTargetOwner* entry = nullptr;
  EXPECT_EQ(cursor.GetMoveMenuText(&entry), CrcStringConst("code.radial.move.signal"));
  EXPECT_EQ(entry, signal);
  cursor.mode = kCursorOff;
  cursor.UpdateHover();
  cursor.UpdateHover();
  EXPECT_EQ(cursor.shown_hint, 17u);
  EXPECT_EQ(HUDHint().hint, 17u);
  // Off the post there is no text.
  cursor.committed_position = Vector3{0.0f, 0.0f, -2.0f};
  EXPECT_EQ(cursor.GetMoveMenuText(&entry), 0u);
  EXPECT_EQ(entry, nullptr);
  // A casualty under the cursor offers to pick him up; one of another side
  // names that.
  cursor.casualty_id = leader->unique_id;
  EXPECT_EQ(cursor.GetMoveMenuText(&entry), CrcStringConst("code.radial.move.pickup"));
  const CCore* enemy = CSpawnManager::Get().FindCore(CrcStringConst("enemy_1"));
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(enemy->GetAIActor(), nullptr);
  cursor.casualty_id = enemy->GetAIActor()->unique_id;
  EXPECT_EQ(cursor.GetMoveMenuText(&entry), CrcStringConst("code.radial.move.pickupother"));
  cursor.casualty_id = 0;
  ReturnToShell();
  // The level's end takes everything off the cursor and the target list.
  EXPECT_TRUE(cursor.targets.empty());
  EXPECT_TRUE(cursor.exit_areas.empty());
  EXPECT_TRUE(cursor.permanent_no_go.empty());
  EXPECT_EQ(CCursorTarget::ListedCount(), 0u);
  Quit();
}

TEST_F(CursorScriptAreasSampleLevelTest, OverEachAreaTheRingIsTheLevelsOwnMeshNotItsOutline) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CCommandCursor& cursor = CCommandCursor::Get();
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  ASSERT_EQ(cursor.mode, kCursorActive);
  ASSERT_EQ(cursor.permanent_no_go.size(), 1u);
  ASSERT_TRUE(cursor.HasExitAreas());
  // The level's start attached each ring's template.
  for (const char* name : {"cursor_amber", "UI_endLevel_yes", "UI_endLevel_no", "UI_level_no_go"})
    EXPECT_NE(cursor.RingMesh(CrcString(0, name)), nullptr) << name;

  struct RingCase {
    const char* what;
    Vector3 point;
    // How the mission's areas stand for the case: exits open, and the
    // no-go corner also listed as a temporary no-go area.
    bool exits_open, corner_temporary;
    const char* mesh;
    // Lines the draw writes: none but the pointer's stem and eight-step
    // arc, shown over open ground only (an outline would add twelve).
    uint32_t lines;
  };
  const RingCase cases[] = {
      {"the exit field, exits open", {-14.0f, 0.0f, -16.0f}, true, false, "UI_endLevel_yes", 0},
      {"the exit field, exits closed", {-14.0f, 0.0f, -16.0f}, false, false, "UI_endLevel_no", 0},
      {"the permanent no-go corner", {-16.0f, 0.0f, 14.0f}, true, false, "UI_endLevel_no", 0},
      {"the corner as a temporary no-go", {-16.0f, 0.0f, 14.0f}, true, true, "UI_level_no_go", 0},
      {"the open yard", {0.0f, 0.0f, -2.0f}, true, false, "cursor_amber", 9},
  };
  const CursorArea corner = cursor.permanent_no_go[0];
  const uint8_t exits_were = cursor.exit_areas_active;
  for (const RingCase& c : cases) {
    cursor.exit_areas_active = c.exits_open ? exits_were : 0;
    if (c.corner_temporary) {
      ASSERT_TRUE(cursor.AddTemporaryNoGo(corner));
    }
    const uint32_t mesh_draws = cursor.ring_mesh_draws;
    PutCursorAt(c.point);
    EXPECT_EQ(cursor.drawn_ring_mesh, CrcString(0, c.mesh)) << c.what;
    // Drawn as the level's mesh instance of that name, not as the twelve
    // lines of the outline a missing mesh falls back to.
    EXPECT_GT(cursor.ring_mesh_draws, mesh_draws) << c.what;
    EXPECT_EQ(cursor.ring_model.model, cursor.RingMesh(CrcString(0, c.mesh))) << c.what;
    EXPECT_EQ(cursor.drawn_lines, c.lines) << c.what;
    if (c.corner_temporary) {
      ASSERT_TRUE(cursor.RemoveTemporaryNoGo(corner));
    }
  }
  cursor.exit_areas_active = exits_were;
  EXPECT_EQ(Logged("the ring is drawn in lines"), 0u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(CursorScriptAreasSampleLevelTest, TheAppliedTriggerTargetRecordSetsTheTargetsTrigger) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  const CManualTrigger* trigger = CManualTrigger::FindByName(CrcStringConst("outpost_signal"));
  ASSERT_NE(trigger, nullptr);
  EXPECT_FALSE(trigger->GetValue());
  const CCore* unit = CHUDController::Get().ControlledUnit();
  ASSERT_NE(unit, nullptr);

  // A record for a point off the post activates nothing when it is applied.
  SendGameMessage40(Vector3{0.0f, 0.0f, -2.0f}, 0u, unit);
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  EXPECT_GE(Logged("special-action target 0 for actor"), 1u) << LogText();
  EXPECT_GE(Logged("none matches"), 1u);
  EXPECT_FALSE(CManualTrigger::FindByName(CrcStringConst("outpost_signal"))->GetValue());

  // Sent to the post: applied on the turn, the trigger is set with the
  // unit's faction.
  SendGameMessage40(Vector3{16.0f, 0.0f, 17.0f}, 0u, unit);
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  trigger = CManualTrigger::FindByName(CrcStringConst("outpost_signal"));
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->GetValue()) << LogText();
  EXPECT_EQ(trigger->ExtraWord(), unit->GetFaction());
  EXPECT_EQ(CCursorTarget::FindById(0)->ActivationCount(), 1u);
  ReturnToShell();
  Quit();
}

TEST_F(CursorScriptAreasSampleLevelTest, ASpecialMoveCarriesTheTargetsIndex) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CCommandCursor& cursor = CCommandCursor::Get();
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
  PutCursorAt(Vector3{16.0f, 0.0f, 17.0f});
  ASSERT_EQ(cursor.on_navigation, 1);
  CAITeam* team = GetSelectedTeam();
  ASSERT_NE(team, nullptr);
  EXPECT_TRUE(IssueMoveOrder(-1, CActorHandle::FromActor(team), kMoveSpecial));
  EXPECT_GE(Logged("order move: special index 0"), 1u) << LogText();
  // Off the post the special move carries none.
  PutCursorAt(Vector3{0.0f, 0.0f, -2.0f});
  EXPECT_TRUE(IssueMoveOrder(-1, CActorHandle::FromActor(team), kMoveSpecial));
  EXPECT_GE(Logged("order move: special index -1"), 1u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(CursorScriptAreasSampleLevelTest, TheLevelStartReadsTheRadialMenusAndTheTeamSwitchOpensPickTeam) {
  StartUp();
  pads_.Plug(0, true);
  EnterGame("outpost");
  Frame(33);
  CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  EXPECT_EQ(registry.MenuCount(), 8u);
  EXPECT_GE(Logged("console_radials.ini: 8 radial menus, 0 lines refused"), 1u) << LogText();
  RadialMenu* pick = registry.FindMenu(CrcStringConst("PickTeam"));
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->directions[0].actions[0].action, CrcStringConst("SWITCH_TEAM"));
  EXPECT_EQ(pick->directions[0].actions[0].parameter, CrcStringConst("US_A"));
  EXPECT_EQ(pick->directions[0].visible, &PickFireTeamAlphaVisibleCallback);
  const RadialMenu* move = registry.FindMenu(CrcStringConst("TeamPickMove"));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->mode, RadialMenu::kModeToggle);
  EXPECT_EQ(move->enter, &NoMoveEnterCallback);

  const CFaction* faction = GetLocalPlayerFaction();
  ASSERT_NE(faction, nullptr);
  if (faction->squad_interface != 0) {
    EXPECT_TRUE(InputActionSwitchTeam(0, 0, 0, 0, false, 0.0f));
    EXPECT_TRUE(IsRadialMenuOpen(CrcStringConst("PickTeam")));
    char line[64];
    std::snprintf(line, sizeof line, "radial menu %08X opened", CrcStringConst("PickTeam"));
    EXPECT_GE(Logged(line), 1u) << LogText();
    CloseRadialMenu();
    EXPECT_FALSE(IsRadialMenuOpen(CrcStringConst("PickTeam")));
  }
  // Leaving the level with a menu open leaves none open and none current;
  // a second start reads the file again: the list does not grow.
  OpenRadialMenu(CrcStringConst("TeamPickMove"));
  ReturnToShell();
  EXPECT_FALSE(CRadialMenuController::Get().IsOpen());
  EXPECT_EQ(CRadialMenuController::Get().Current(), nullptr);
  EnterGame("outpost");
  Frame(33);
  EXPECT_EQ(registry.MenuCount(), 8u);
  ReturnToShell();
  Quit();
}

}  // namespace
