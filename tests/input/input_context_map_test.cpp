// A context's switch to another input map: a context on the main stack is
// pushed back on top with its input cleared; the map it has already changes
// nothing.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/game_setup.h"
#include "shell/menu_flow.h"
#include "shell/shell_state.h"

#include "core/input/input_tag_state.h"
#include "core/text/crc_string.h"
#include "input/controller_input.h"
#include "input/input_context.h"
#include "input/input_context_stack.h"
#include "input/input_map_table.h"

namespace {

class InputContextMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In a level, with the menus not holding the controller.
    if (CGameSetup* setup = CGameSetup::Get()) setup->ClearFrontEndRequests();
    if (CMenuSounds* menus = CMenuSounds::Get()) std::swap(grabbed_, menus->input_grabbed);
    if (CShellState::Get().IsActive()) GTEST_SKIP() << "the front end's state is still active";
    CInputMapTable::Get().Reset();
    LoadControlsText("[InputMap]\nName A\nACTION TeamAction DOWN MOVE_ORDER tight\n"
                     "[InputMap]\nName B\nX TeamAction DOWN FIRE_ORDER team\n",
                     "c.ini");
    block_.resize(static_cast<size_t>(CInputMapTable::Get().GetPackedSize()));
    ASSERT_TRUE(CInputMapTable::Get().Build(block_.data(), block_.size()));
    for (CInputContext* c : {&lower_, &upper_}) {
      c->SetDigitalStates(states_, 4);
      c->SetHandlers(nullptr, nullptr, nullptr);
    }
    lower_.BindInputMap(CInputMapTable::Find(CrcStringConst("A")));
  }
  void TearDown() override {
    stack().Remove(&upper_);
    stack().Remove(&lower_);
    CInputMapTable::Get().Reset();
    if (CMenuSounds* menus = CMenuSounds::Get()) std::swap(grabbed_, menus->input_grabbed);
  }
  static CInputContextStack& stack() { return CInputSystem::Get().Stacks().main; }

  uint8_t grabbed_ = 0;
  std::vector<uint8_t> block_;
  DigitalTagState states_[4];
  CInputContext lower_;
  CInputContext upper_;
};

TEST_F(InputContextMapTest, ANewMapPushesTheContextBackOnTop) {
  stack().Push(&lower_);
  stack().Push(&upper_);
  ASSERT_EQ(stack().Top(), &upper_);
  states_[1].flags = kTagDown;

  EXPECT_FALSE(lower_.SetInputMap(CrcStringConst("A")));  // its map already
  EXPECT_EQ(stack().Top(), &upper_);
  EXPECT_EQ(states_[1].flags, kTagDown);

  EXPECT_TRUE(lower_.SetInputMap(CrcStringConst("B")));
  EXPECT_EQ(lower_.GetInputMap(), CInputMapTable::Find(CrcStringConst("B")));
  EXPECT_EQ(stack().Top(), &lower_);
  EXPECT_TRUE(lower_.IsActive());
  EXPECT_FALSE(upper_.IsActive());
  // The activation cleared the input: a button still held waits for its release.
  EXPECT_EQ(states_[1].flags, kTagWaitForRelease);

  // A name with no map leaves the context without one, still on top.
  EXPECT_TRUE(lower_.SetInputMap(CrcStringConst("NONE")));
  EXPECT_EQ(lower_.GetInputMap(), nullptr);
  EXPECT_EQ(stack().Top(), &lower_);
}

TEST_F(InputContextMapTest, AContextOffTheStackIsOnlyRebound) {
  EXPECT_TRUE(lower_.SetInputMap(CrcStringConst("B")));
  EXPECT_EQ(lower_.GetInputMap(), CInputMapTable::Find(CrcStringConst("B")));
  EXPECT_FALSE(lower_.IsOnStack());
}

}  // namespace
