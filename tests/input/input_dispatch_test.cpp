/*
 * Drives small controls texts through the whole path from text to action. Start() loads and packs
 * the text and pushes a context on its map, Frame() writes a button byte into the record of port 0
 * and processes the context, and the handlers leave their effects in global objects such as the
 * move selection, the pause request and the lock indexes. Those objects outlive a test, so
 * TearDown() resets them, and tests with a table of cases call TearDown() and SetUp() between
 * cases. The tests without the fixture only look up tags, handlers and roles.
 */
#include "input/input_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/move_selection.h"
#include "hud/unit_roster.h"
#include "input/controller_input.h"
#include "input/input_action_gates.h"
#include "input/input_action_handlers.h"
#include "input/input_map_table.h"
#include "input/input_tag_tables.h"
#include "input/order_cursors.h"
#include "script/script_manager.h"

namespace {

// A context on one map of a small controls file, fed through the pad of
// port 0 as the active controller.
class InputDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CInputSystem& input = CInputSystem::Get();
    // The input system is shared by all tests of the program, so it is initialised only by the
    // first one that needs it.
    if (!input.SlotsReady()) input.Init();
    input.SetActiveControllerSlot(0);
    // No cursor is up, whatever an earlier test left.
    CCommandCursor::Get().ResetLevelState();
    CTargetCursor::Get().Reset();
    CGrenadeCursor::Get().active = 0;
  }
  void TearDown() override {
    CInputSystem& input = CInputSystem::Get();
    // The context leaves the shared stack before the table that holds its map is reset.
    input.Stacks().main.Remove(&context_);
    input.SetActiveControllerSlot(-1);
    input.ClearState();
    CInputMapTable::Get().Reset();
    HUDPauseMenuRequested() = 0;
    CHUDController::Get().report_cooldowns[0] = 0.0f;
    ResetMoveSelection();
    CScriptManager::Get().ResetLevelData();
  }
  // The order matters: the packed size is known only once the text is loaded, and the context
  // looks for map "M" by its hash, so the table has to be built before Init().
  void Start(const char* bindings,
             CInputContext::DigitalEventHandler digital = &GameplayDigitalInputHandler) {
    CInputMapTable& table = CInputMapTable::Get();
    table.Reset();
    LoadControlsText(std::string("[InputMap]\nName M\n") + bindings, "c.ini");
    block_.assign(static_cast<size_t>(table.GetPackedSize()), 0);
    ASSERT_TRUE(table.Build(block_.data(), block_.size()));
    context_.Init(CrcStringConst("M"), digital, nullptr, &GameplayAnalogInputHandler);
    CInputSystem::Get().Stacks().main.Push(&context_);
    Frame(0, 33);  // a context starts waiting for every button to be up
  }
  // The byte keeps its value until it is written again, so a button stays held over several frames
  // as long as each call passes kDigitalDown.
  void Frame(uint8_t button_value, uint32_t ms, uint32_t button = kButtonRight) {
    CInputSystem& input = CInputSystem::Get();
    input.Record(0).digital.data[button] = button_value;
    ProcessInputContext(&context_, &input, ms);
  }
  // Runs a frame with the button down and one with it up, so DOWN and UP bindings both get their
  // event.
  void Press(uint32_t button = kButtonRight) {
    Frame(kDigitalDown, 33, button);
    Frame(0, 33, button);
  }
  CInputContext context_;
  std::vector<uint8_t> block_;
};

// A buddy of 1 means that the action ran, -1 that it did not. An action name or an unknown name in
// the gate's place stops the team switch but not the pause tag. A running report cooldown stops
// both under the gameplay handler, while the replay handler still lets the pause through.
TEST_F(InputDispatchTest, GatesDecideTheHandlerAndThePauseTagActsWhateverTheGate) {
  const struct {
    const char* binding;
    bool blocked;
    bool replay;
    int32_t buddy;
    uint32_t pause;
  } cases[] = {
      {"RIGHT CineractiveAction DOWN SWITCH_MOVE_TEAM BuddyTeam2\n", false, false, 1, 0},
      {"RIGHT InputActionSetInputMap DOWN SWITCH_MOVE_TEAM BuddyTeam2\n", false, false, -1, 0},  // an action
      {"RIGHT NoSuchGate DOWN SWITCH_MOVE_TEAM BuddyTeam2\n", false, false, -1, 0},
      {"RIGHT CineractiveAction UP SWITCH_MOVE_TEAM BuddyTeam2\n", false, false, 1, 0},  // on the release
      {"RIGHT CineractiveAction DOWN SWITCH_MOVE_TEAM BuddyTeam2\n", true, false, -1, 0},
      {"RIGHT CineractiveAction DOWN COMMON_PAUSE_MENU none\n", false, false, -1, 1},
      {"RIGHT InputActionSetInputMap DOWN COMMON_PAUSE_MENU none\n", false, false, -1, 1},
      {"RIGHT CineractiveAction DOWN COMMON_PAUSE_MENU none\n", true, false, -1, 0},
      {"RIGHT CineractiveAction DOWN COMMON_PAUSE_MENU none\n", true, true, -1, 1},
  };
  for (const auto& c : cases) {
    Start(c.binding, c.replay ? &ReplayDigitalInputHandler : &GameplayDigitalInputHandler);
    CHUDController::Get().report_cooldowns[0] = c.blocked ? 1.0f : 0.0f;
    Press();
    EXPECT_EQ(GetMoveSelection().buddy, c.buddy) << c.binding << c.blocked << c.replay;
    EXPECT_EQ(HUDPauseMenuRequested(), c.pause) << c.binding << c.blocked << c.replay;
    // Puts the selection and the pause request back, or the next case would read the result of
    // this one.
    TearDown();
    SetUp();
  }
}

TEST_F(InputDispatchTest, AnAxisRunsItsHandlerWithTheScaledValue) {
  Start("LSTICK_X CursorAction ANALOG MOVE_CURSOR_AXIS X_AXIS\n");
  CInputSystem& input = CInputSystem::Get();
  // Entry 8 is the LSTICK_X axis. Frame() writes only digital bytes, so the axis is set and
  // processed directly. The full deflection 32767 becomes 1.0.
  input.Record(0).analog.data[8] = 32767;
  ProcessInputContext(&context_, &input, 33);
  CCommandCursor& cursor = CCommandCursor::Get();
  EXPECT_FLOAT_EQ(cursor.stick_input[0], 1.0f);
  // TearDown() does not touch the cursor, so the deflection is taken back here.
  cursor.stick_input[0] = 0.0f;
}

TEST(InputActions, TagsShareHandlersAndDPadArmsPickRoles) {
  // Tags 64 and 73 are different names for one order. The second argument picks the analog tables,
  // where 8 is another tag than the digital 8.
  EXPECT_EQ(GetInputTagHandler(64, false, false), &InputActionTeamFireOrder);
  EXPECT_EQ(GetInputTagHandler(73, false, false), &InputActionTeamFireOrder);
  EXPECT_EQ(GetInputTagHandler(8, true, false), &InputActionTargetCursorAxis);
  // "up", "down", "left", "right" pick the members of roles 4, 1, 2, 3.
  const struct {
    int32_t arm;
    int32_t role;
  } arms[] = {{0, 4}, {2, 1}, {3, 2}, {1, 3}};
  for (const auto& a : arms) EXPECT_EQ(DPadArmToMemberSlot(a.arm), a.role) << a.arm;
}

// The timer starts again from zero at each firing and drops the excess. At 33 ms, 7 frames give
// 231 and 8 give 264, then 4 more give 132. At 50 ms, frame 5 stands at exactly 250 and does not
// fire, but frame 6 does; then 3 frames give 150. Carrying the excess over would fire at frame 8,
// not 9.
TEST_F(InputDispatchTest, AHeldBindingFiresOnThePressThenAfterTheDelayAndEveryInterval) {
  // The frames (from the press) in which the binding's action ran while the
  // button was held 17 frames: a "HOLD" binding repeats after more than
  // 250 ms, then after every further 125 ms; a "DOWN" binding only presses.
  const struct {
    const char* kind;
    uint32_t ms;
    std::vector<int> frames;
  } cases[] = {
      {"HOLD", 33, {0, 8, 12, 16}},
      {"HOLD", 50, {0, 6, 9, 12, 15}},
      {"DOWN", 33, {0}},
  };
  for (const auto& c : cases) {
    Start((std::string("RIGHT CineractiveAction ") + c.kind + " SWITCH_MOVE_TEAM BuddyTeam2\n").c_str());
    std::vector<int> fired;
    for (int frame = 0; frame < 17; ++frame) {
      // Cleared before every frame, so a buddy of 1 means that the action ran in this very frame
      // and not in an earlier one.
      ResetMoveSelection();
      Frame(kDigitalDown, c.ms);
      if (GetMoveSelection().buddy == 1) fired.push_back(frame);
    }
    EXPECT_EQ(fired, c.frames) << c.kind << " " << c.ms;
    TearDown();
    SetUp();
  }
}

// Asking an open lock leaves its number, 7, as the last index. A refusal moves the 7 to the saved
// index and puts kRefusedLockIndex in its place. Two zeros mean that no lock was asked.
TEST_F(InputDispatchTest, ConfirmActionsAskTheInterfaceLocksInTheirContext) {
  // No cursor is up, so the confirm action asks lock 7 in either context.
  const struct {
    const char* tag;
    CInputContext::DigitalEventHandler handler;
    bool locks_in_use;
    bool lock_7;
    uint32_t last_index;
    uint32_t saved_index;
  } cases[] = {
      {"MOVE_ORDER tight", &GameplayDigitalInputHandler, true, false, 7, 0},
      {"MOVE_ORDER tight", &GameplayDigitalInputHandler, true, true, CScriptManager::kRefusedLockIndex, 7},
      {"FIRE_ORDER team", &RadialDigitalInputHandler, true, true, CScriptManager::kRefusedLockIndex, 7},
      {"MOVE_ORDER tight", &ReplayDigitalInputHandler, true, true, 0, 0},  // replays are never locked
      {"MOVE_ORDER tight", &GameplayDigitalInputHandler, false, false, 0, 0},
      {"SWITCH_TEAM US_A", &GameplayDigitalInputHandler, true, true, 0, 0},  // no lock covers it
  };
  for (const auto& c : cases) {
    Start((std::string("RIGHT CineractiveAction DOWN ") + c.tag + "\n").c_str(), c.handler);
    CScriptManager& scripts = CScriptManager::Get();
    // Even setting the lock to false puts the locks in use: the first case then records the
    // question, while the fifth, without this call, records nothing.
    if (c.locks_in_use) scripts.SetUILock(7, c.lock_7);
    Press();
    EXPECT_EQ(scripts.LastLockIndex(), c.last_index) << c.tag << c.lock_7;
    EXPECT_EQ(scripts.SavedLockIndex(), c.saved_index) << c.tag << c.lock_7;
    TearDown();
    SetUp();
  }
}

TEST(InputActions, OnlyTheConfirmTagsHaveALockKind) {
  const struct {
    const char* tag;
    int kind;
  } cases[] = {{"MOVE_ORDER", 9},          {"FIRE_ORDER", 9},         {"GRENADE_THROW", 9},
               {"PRECISION_TAKE_SHOT", 9}, {"VEHICLE_MOVE_ORDER", 9}, {"SWITCH_TEAM", 0},
               {"CANCEL_ORDER", 0},        {"COMMON_PAUSE_MENU", 0}};
  for (const auto& c : cases) {
    bool debug = false;
    const int32_t tag = FindInputTagId(CrcString(0, c.tag), &debug);
    // Needed for the rows of kind 0: an unknown name gives -1, which as an unsigned number lies
    // beyond the table and would also yield kind 0, so a misspelt tag would pass.
    ASSERT_GE(tag, 0) << c.tag;
    EXPECT_EQ(InputActionLockKind(static_cast<uint32_t>(tag)), c.kind) << c.tag;
  }
  EXPECT_EQ(InputActionLockKind(100000), 0);
}

}  // namespace
