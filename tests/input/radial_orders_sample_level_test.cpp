// The move menus' entries and exits on the sample level: over a wall that
// can be breached the tight entry reads the breach text and scouting is
// shown but cannot be chosen, over cover the drag-or-scout entry stays
// empty; cancelling the move menu leaves the HUD's state and the command
// cursor as they were while the move selection becomes the controlled
// soldier's fire team, and a choice ends the cursor's order and returns the
// HUD to its inactive state. The grenade menu sets the grenade cursor's type.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "core/debug/console.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/move_selection.h"
#include "input/input_action_handlers.h"
#include "input/input_action_gates.h"
#include "input/order_cursors.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"

namespace {

std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

class RadialOrdersSampleLevelTest : public SampleLevelPadTest {
 protected:
  void Start() {
    StartUp();
    pads_.Plug(0, true);
    EnterGame("outpost");
    Frame(33);
    ASSERT_NE(ControlledActor(), nullptr);
  }
  // The command cursor opened ahead of the soldier by the stick.
  void OpenCursor() {
    ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 1"));
    Frame(33);
    ASSERT_TRUE(ExecuteConsoleCommand("Cursor.Stick 0 0"));
    Frame(33);
    ASSERT_EQ(CCommandCursor::Get().mode, kCursorActive);
  }
  RadialMenu& Menu(const char* name) {
    RadialMenu* menu = CRadialCallbackRegistry::Get().FindMenu(CrcStringConst(name));
    EXPECT_NE(menu, nullptr) << name;
    return *menu;
  }
};

TEST_F(RadialOrdersSampleLevelTest, TheMoveEntriesFollowTheCursorsHoverKind) {
  Start();
  RadialMenu& move = Menu("TeamPickMove");
  CRadialMenuController& controller = CRadialMenuController::Get();
  CCommandCursor& cursor = CCommandCursor::Get();
  struct Row {
    uint32_t hover;
    const char* tight_key;
    bool scout_shown, scout_enabled;
  };
  const Row rows[] = {
      {0, "code.radial.move.tight", true, true},
      {kRadialHoverBreach, "code.radial.move.breachtight", true, false},
      {kRadialHoverCover, "code.radial.move.tight", false, false},
  };
  for (const Row& row : rows) {
    controller.ResetDirections();
    cursor.hover_kind = row.hover;
    PickMoveTightCallback(move, 0);
    PickMoveDragScoutCallback(move, 3);
    const RadialDirectionState& up = controller.states[0];
    EXPECT_EQ(Text(up.text), Text(GetLocalizedTextByName(row.tight_key))) << row.hover;
    EXPECT_TRUE(up.enabled) << row.hover;
    ASSERT_NE(up.actions, nullptr) << row.hover;
    EXPECT_EQ(up.actions[0].action, CrcStringConst("MOVE_ORDER"));
    EXPECT_EQ(up.actions[0].parameter, CrcStringConst("tight"));
    EXPECT_EQ(controller.default_direction, 0) << row.hover;
    const RadialDirectionState& right = controller.states[3];
    EXPECT_EQ(right.actions != nullptr, row.scout_shown) << row.hover;
    EXPECT_EQ(right.enabled != 0, row.scout_enabled) << row.hover;
    if (row.scout_shown) {
      EXPECT_EQ(Text(right.text), Text(GetLocalizedTextByName("code.radial.move.scout"))) << row.hover;
      EXPECT_EQ(right.actions[0].parameter, CrcStringConst("scout"));
    }
  }
  // The breach texts are the level's own words.
  EXPECT_EQ(Text(GetLocalizedTextByName("code.radial.move.breachtight")), u"Breach");
  cursor.hover_kind = 0;
  controller.ResetDirections();
  ReturnToShell();
  Quit();
}

TEST_F(RadialOrdersSampleLevelTest, CancellingTheMoveMenuLeavesTheHUDAndCursorWhileAChoiceEndsTheOrder) {
  Start();
  OpenCursor();
  CHUDStateMachine& states = CHUDStateMachine::Get();
  states.SetStateByName(CrcStringConst("HUDStateTeamMovementCursor"), true);
  Frame(33);
  CHUDState* cursor_state = states.Current();
  ASSERT_NE(cursor_state, nullptr);
  ASSERT_STREQ(cursor_state->Name(), "HUDStateTeamMovementCursor");
  CCommandCursor& cursor = CCommandCursor::Get();
  ASSERT_EQ(cursor.mode, kCursorActive);
  const Vector3 committed = cursor.committed_position;
  HUDMoveSelection& selection = GetMoveSelection();
  selection.team_handle = 0;
  selection.buddy = 7;

  CRadialMenuController& controller = CRadialMenuController::Get();
  ASSERT_TRUE(InputActionRadialMenu(0, 0, 0, CrcStringConst("TeamPickMove"), false, 0.0f));
  ASSERT_TRUE(IsRadialMenuOpen(CrcStringConst("TeamPickMove")));
  InputActionRadialCancel(0, 0, 0, 0, false, 0.0f);
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_EQ(states.Current(), cursor_state);
  EXPECT_EQ(cursor.mode, kCursorActive);
  EXPECT_EQ(cursor.committed_position.x, committed.x);
  EXPECT_EQ(cursor.committed_position.z, committed.z);
  EXPECT_EQ(selection.cancelled & 1, 0);
  CAISoldier* soldier = static_cast<CAISoldier*>(ControlledActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetTeam(), nullptr);
  EXPECT_EQ(selection.team_handle, static_cast<uint32_t>(CActorHandle::FromActor(soldier->GetTeam()->GetFireTeam())));
  EXPECT_EQ(selection.buddy, soldier->GetBuddyTeamIndex());

  // Chosen instead: the tight move ends the cursor's order, the HUD goes
  // inactive.
  ASSERT_TRUE(InputActionRadialMenu(0, 0, 0, CrcStringConst("TeamPickMove"), false, 0.0f));
  Frame(33);
  ASSERT_TRUE(controller.IsOpen());
  controller.SelectDirection(0);
  Frame(33);
  Frame(33);
  InputActionRadialSelect(0, 0, 0, CrcStringConst("Select"), false, 0.0f);
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_NE(states.Current(), cursor_state);
  EXPECT_STREQ(states.Current()->Name(), "HUDStateTeamInactive");
  EXPECT_NE(cursor.mode, kCursorActive);
  EXPECT_GE(Logged("InputActionTeamMoveOrder"), 1u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(RadialOrdersSampleLevelTest, TheGrenadeMenuSetsTheCursorsGrenadeTypeAndKeepsTheArc) {
  Start();
  CHUDStateMachine& states = CHUDStateMachine::Get();
  states.SetStateByName(CrcStringConst("HUDStateGrenade"), true);
  Frame(33);
  ASSERT_STREQ(states.Current()->Name(), "HUDStateGrenade");
  CGrenadeCursor& grenades = CGrenadeCursor::Get();
  ASSERT_EQ(grenades.grenade_type, CGrenadeCursor::kTypeFrag);
  CRadialMenuController& controller = CRadialMenuController::Get();
  ASSERT_TRUE(InputActionRadialMenu(0, 0, 0, CrcStringConst("GrenadePickTypeThrow"), false, 0.0f));
  Frame(33);
  ASSERT_TRUE(controller.IsOpen());
  // Frag is preselected (the cursor's type); Alpha's squad holds smoke.
  EXPECT_EQ(controller.current_direction, 0);
  EXPECT_TRUE(controller.states[1].enabled);
  controller.SelectDirection(1);
  Frame(33);
  Frame(33);
  EXPECT_EQ(controller.current_direction, 1);
  InputActionRadialSelect(0, 0, 0, CrcStringConst("Select"), false, 0.0f);
  EXPECT_FALSE(controller.IsOpen());
  EXPECT_EQ(grenades.grenade_type, CGrenadeCursor::kTypeSmoke);
  // The menu leaves the arc up: the throw is still to come.
  EXPECT_STREQ(states.Current()->Name(), "HUDStateGrenade");
  char line[80];
  std::snprintf(line, sizeof line, "InputActionSelectGrenadeType %08X: grenade type 1", CrcStringConst("smoke"));
  EXPECT_GE(Logged(line), 1u) << LogText();
  ReturnToShell();
  Quit();
}

// The move menu's toggle switches to the fire-team move menu in place: the
// same context, no exit; choosing Alpha there gives the move selection
// Alpha's fire team and a tight move, and its exit takes the selection from
// the controlled soldier again.
TEST_F(RadialOrdersSampleLevelTest, TheMoveMenusToggleGivesTheFireTeamMoveMenu) {
  Start();
  OpenCursor();
  CRadialMenuController& controller = CRadialMenuController::Get();
  ASSERT_TRUE(InputActionRadialMenu(0, 0, 0, CrcStringConst("TeamPickMove"), false, 0.0f));
  ASSERT_TRUE(InputActionRadialToggle(0, 0, 0, 0, false, 0.0f));
  EXPECT_TRUE(IsRadialMenuOpen(CrcStringConst("TeamPickMoveFireteams")));
  Frame(33);
  ASSERT_TRUE(controller.IsOpen());
  // Alpha holds the controlled soldier: preselected; Bravo may be moved.
  EXPECT_EQ(controller.current_direction, 0);
  EXPECT_TRUE(controller.states[3].enabled);
  InputActionRadialSelect(0, 0, 0, CrcStringConst("Select"), false, 0.0f);
  EXPECT_FALSE(controller.IsOpen());
  char line[96];
  std::snprintf(line, sizeof line, "radial action SWITCH_MOVE_TEAM parameter %08X", CrcStringConst("US_A"));
  EXPECT_GE(Logged(line), 1u) << LogText();
  std::snprintf(line, sizeof line, "InputActionTeamMoveOrder %08X", CrcStringConst("tight"));
  EXPECT_GE(Logged(line), 1u) << LogText();
  CAISoldier* soldier = static_cast<CAISoldier*>(ControlledActor()->AsSoldier());
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(GetMoveSelection().team_handle,
            static_cast<uint32_t>(CActorHandle::FromActor(soldier->GetTeam()->GetFireTeam())));
  ReturnToShell();
  Quit();
}

// The console lists the menus read with their directions, actions and bound
// callbacks, and opens a menu by name as a binding would.
TEST_F(RadialOrdersSampleLevelTest, TheConsoleListsTheMenusAndOpensOneByName) {
  Start();
  auto hex = [](const char* name) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
    return std::string(text);
  };
  ASSERT_TRUE(ExecuteConsoleCommand("Input.Radials"));
  EXPECT_GE(Logged("8 radial menus, 72 callbacks"), 1u) << LogText();
  EXPECT_GE(Logged(("menu " + hex("PickTeam") + ": hold, enter " + hex("DefaultEnterCallback") + ", exit " +
                    hex("DefaultExitCallback"))
                       .c_str()),
            1u)
      << LogText();
  EXPECT_GE(Logged(("  right \"faction.default.Team_2.short\": vis " + hex("PickFireTeamBravoVisibleCallback")).c_str()),
            1u)
      << LogText();
  EXPECT_GE(Logged(("    right action SWITCH_TEAM " + hex("US_B")).c_str()), 1u) << LogText();
  EXPECT_GE(Logged(("menu " + hex("GrenadePickTypeThrow") + ": toggle, enter " + hex("DefaultEnterCallback") +
                    ", exit " + hex("KeepStateExitCallback"))
                       .c_str()),
            1u)
      << LogText();

  ASSERT_TRUE(ExecuteConsoleCommand("Input.Radial NoSuchMenu"));
  EXPECT_GE(Logged("no radial menu NoSuchMenu"), 1u) << LogText();
  EXPECT_FALSE(CRadialMenuController::Get().IsOpen());
  ASSERT_TRUE(ExecuteConsoleCommand("Input.Radial TeamPickMove"));
  EXPECT_GE(Logged("radial menu TeamPickMove open"), 1u) << LogText();
  EXPECT_TRUE(IsRadialMenuOpen(CrcStringConst("TeamPickMove")));
  CloseRadialMenu();
  ReturnToShell();
  Quit();
}

}  // namespace
