#include "input/input_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/move_selection.h"
#include "hud/unit_roster.h"
#include "input/controller_input.h"
#include "input/input_action_handlers.h"
#include "input/input_map_table.h"
#include "input/input_tag_tables.h"
#include "input/order_cursors.h"

namespace {

// A context on one map of a small controls file, fed through the pad of
// port 0 as the active controller.
class InputDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CInputSystem& input = CInputSystem::Get();
    if (!input.SlotsReady()) input.Init();
    input.SetActiveControllerSlot(0);
  }
  void TearDown() override {
    CInputSystem& input = CInputSystem::Get();
    input.Stacks().main.Remove(&context_);
    input.SetActiveControllerSlot(-1);
    input.ClearState();
    CInputMapTable::Get().Reset();
    HUDPauseMenuRequested() = 0;
    CHUDController::Get().report_cooldowns[0] = 0.0f;
    ResetMoveSelection();
  }
  void Start(const char* bindings, CInputContext::DigitalEventHandler digital = &GameplayDigitalInputHandler) {
    CInputMapTable& table = CInputMapTable::Get();
    table.Reset();
    LoadControlsText(std::string("[InputMap]\nName M\n") + bindings, "c.ini");
    block_.assign(static_cast<size_t>(table.GetPackedSize()), 0);
    ASSERT_TRUE(table.Build(block_.data(), block_.size()));
    context_.Init(CrcStringConst("M"), digital, nullptr, &GameplayAnalogInputHandler);
    CInputSystem::Get().Stacks().main.Push(&context_);
    Frame(0, 33);  // a context starts waiting for every button to be up
  }
  void Frame(uint8_t button_value, uint32_t ms, uint32_t button = kButtonRight) {
    CInputSystem& input = CInputSystem::Get();
    input.Record(0).digital.data[button] = button_value;
    ProcessInputContext(&context_, &input, ms);
  }
  void Press(uint32_t button = kButtonRight) {
    Frame(kDigitalDown, 33, button);
    Frame(0, 33, button);
  }
  CInputContext context_;
  std::vector<uint8_t> block_;
};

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
    TearDown();
    SetUp();
  }
}

TEST_F(InputDispatchTest, AnAxisRunsItsHandlerWithTheScaledValue) {
  Start("LSTICK_X CursorAction ANALOG MOVE_CURSOR_AXIS X_AXIS\n");
  CInputSystem& input = CInputSystem::Get();
  input.Record(0).analog.data[8] = 32767;
  ProcessInputContext(&context_, &input, 33);
  CCommandCursor& cursor = CCommandCursor::Get();
  EXPECT_FLOAT_EQ(cursor.stick_input[0], 1.0f);
  cursor.stick_input[0] = 0.0f;
}

TEST(InputActions, TagsShareHandlersAndDPadArmsPickRoles) {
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

}  // namespace
