// The flow object's table, its shared handlers and the controller check.
#include "shell/shell_flow.h"

#include <gtest/gtest.h>

#include "input/controller_polling.h"

#include "app/game_state.h"
#include "core/time/clock.h"
#include "input/active_controller_port.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "platform/clock/clock.h"
#include "shell/menu_flow.h"
#include "ui/button_latches.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_kinds.h"

namespace {

// Calls the shared handlers directly on the one flow object, then checks its screen table and what
// happens when the chosen pad is missing. Press refills the latches and zeroes the last answer,
// the handler takes a press, and the test reads the result and choice it wrote. Several handlers
// answer differently once a page with a list is set, so ListPage only builds the page and the test
// assigns it to the flow itself. The flow, latches and managers outlive a test, which is why SetUp
// and TearDown put them into a known state.
class ShellFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    latches_ = CButtonLatches::Create();
    latches_->Reset();
    ClearActiveControllerPort();
    // No pad is plugged in, whatever an earlier test plugged.
    ResetDeviceMasks();
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
    flow_.result = flow_.choice = 0;
    flow_.extra = 0;
    // The flow may still hold the pointer to an earlier test's page, which was freed with that
    // test's fixture; the tests without a list need null here.
    flow_.page = nullptr;
  }
  void TearDown() override {
    latches_->Reset();
    ClearActiveControllerPort();
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
    CMenuFlow::ShutdownMenus();
    static_cast<CConsoleUIManager&>(CUIManager::Get()).ResetFlow();
    // The clock is a member of the fixture, so the platform must let go of it before the fixture
    // is destroyed.
    platform::SetClock(previous_clock_);
  }
  // Makes the given codes the only presses waiting: the reset drops those the previous case left
  // untaken. The page, screen and extra value are kept, so a test may set them before or after
  // this call.
  void Press(std::initializer_list<uint32_t> codes) {
    latches_->Reset();
    for (uint32_t code : codes) latches_->RecordPress(code);
    flow_.result = flow_.choice = 0;
  }
  // A page with a list of `items` rows, row `focused` focused.
  CUIWidget* ListPage(int items, int focused) {
    // This frees the previous page, so flow_.page must be given the new one before the next
    // handler runs.
    page_ = std::make_unique<CUIWidget>();
    auto* list = new CUIList;
    page_->AddChild(list);
    for (int i = 0; i < items; ++i) list->AddChild(new CUIWidget);
    // The rows are added first, since the focus is given by row index.
    CUIWidget::FocusChild(list, focused);
    return page_.get();
  }

  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
  CButtonLatches* latches_ = nullptr;
  CShellFlow& flow_ = CShellFlow::Get();
  // Owns the page that flow_.page points to and must keep it alive while a handler runs.
  std::unique_ptr<CUIWidget> page_;
};

TEST_F(ShellFlowTest, TheTableGivesEachScreenItsHandlerAndLegendKind) {
  const struct {
    uint32_t screen;
    int32_t legend;
    ShellHandler handler;
  } cases[] = {
      {20, 9, ShellHandler::kListChoice},     {121, 30, ShellHandler::kLobbyTabs},
      {9, 13, ShellHandler::kProfileOptions}, {174, 0, ShellHandler::kControllerLost},
      {2, 6, ShellHandler::kYesNoWithBack},   {19, 9, ShellHandler::kSelection},
      {58, 0, ShellHandler::kLevel},          {170, 0, ShellHandler::kStartUp},
      {0, 0, ShellHandler::kUnassigned},      {199, 0, ShellHandler::kUnassigned},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flow_.LegendKindOf(c.screen), c.legend) << c.screen;
    EXPECT_EQ(flow_.HandlerOf(c.screen), c.handler) << c.screen;
  }
  // Indices past the table have no kind and no handler.
  EXPECT_EQ(flow_.LegendKindOf(200), 0);
  EXPECT_EQ(flow_.HandlerOf(250), ShellHandler::kUnassigned);
  // Each comparison adds 0 or 1, so a screen that gains or loses its handler changes the total
  // even if the cases above don't name it.
  size_t assigned = 0;
  for (const ShellScreen& screen : kShellScreens) assigned += screen.handler != ShellHandler::kUnassigned;
  EXPECT_EQ(assigned, 182u);
  EXPECT_STREQ(kShellScreens[169].name, "ConsoleStartMenuUI");
}

TEST_F(ShellFlowTest, YesNoWithoutAListTakesAcceptBeforeBack) {
  // Both answers are waiting at once; the accept press has to win.
  Press({kMenuAction, kMenuBack});
  flow_.HandleYesNo();
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
  EXPECT_EQ(flow_.extra, 0u);
  Press({kMenuBButton});
  flow_.HandleYesNo();
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(ShellFlowTest, YesNoWithAListAnswersByTheFocusedRowAndIgnoresBack) {
  // Row 0 proceeds (2), row 1 goes back (3) and row 2 does nothing (0). The back button gives 0
  // even on row 0, because with a list only the focused row answers.
  const struct {
    int focused;
    uint32_t press;
    uint32_t result;
  } cases[] = {
      {0, kMenuAction, 2}, {1, kMenuAction, 3}, {2, kMenuAction, 0}, {0, kMenuBack, 0}, {1, kMenuStart, 3}};
  for (const auto& c : cases) {
    flow_.page = ListPage(3, c.focused);
    Press({c.press});
    flow_.HandleYesNo();
    EXPECT_EQ(flow_.result, c.result) << c.focused << " " << c.press;
  }
}

TEST_F(ShellFlowTest, ConfirmOnAListReactsOnlyOnTheFirstRow) {
  // Row 1 is focused, so the action press must leave the result at 0.
  flow_.page = ListPage(2, 1);
  Press({kMenuAction});
  flow_.HandleConfirm();
  EXPECT_EQ(flow_.result, 0u);
  flow_.page = ListPage(2, 0);
  Press({kMenuStart});
  flow_.HandleConfirm();
  EXPECT_EQ(flow_.result, kShellResultProceed);
}

TEST_F(ShellFlowTest, TheFriendsButtonCallsTheFriendsScreensOnlyWhileSignedIn) {
  Press({kMenuYButton});
  flow_.HandleBackOrFriends();
  EXPECT_EQ(flow_.result, 0u);
  COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedIn;
  // Row 2 is focused so that the choice of 4 below can only come from the friends call, not from
  // the row.
  flow_.page = ListPage(3, 2);
  Press({kMenuYButton});
  flow_.HandleListChoice();
  EXPECT_EQ(flow_.result, kShellResultCall);
  EXPECT_EQ(flow_.choice, 4u);
}

TEST_F(ShellFlowTest, ListChoiceTakesTheFocusedRow) {
  flow_.page = ListPage(4, 2);
  Press({kMenuAction});
  flow_.HandleListChoice();
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
}

TEST_F(ShellFlowTest, LobbyTabsChooseByScreenAndTrigger) {
  const struct {
    uint32_t screen;
    uint32_t press;
    uint32_t result;
    uint32_t choice;
  } cases[] = {
      {118, kMenuLeftTrigger, 2, 6},  {119, kMenuRightTrigger, 2, 4}, {120, kMenuRightTrigger, 2, 6},
      {120, kMenuBack, 0, 0},         {121, kMenuLeftTrigger, 2, 4},  {122, kMenuLeftTrigger, 2, 4},
      {122, kMenuRightTrigger, 2, 3}, {118, kMenuBack, 3, 0},
  };
  for (const auto& c : cases) {
    // The handler serves several screens and tells them apart by this number: the right trigger
    // gives choice 4 on 119, 6 on 120 and 3 on 122. Back is ignored on 120 but returns 3 on 118.
    flow_.screen = c.screen;
    Press({c.press});
    flow_.HandleLobbyTabs();
    EXPECT_EQ(flow_.result, c.result) << c.screen << " " << c.press;
    EXPECT_EQ(flow_.choice, c.choice) << c.screen << " " << c.press;
  }
}

TEST_F(ShellFlowTest, APulledPadCallsTheControllerLostScreenExceptOnExemptScreens) {
  // No port chosen yet: nothing happens.
  flow_.screen = 19;
  EXPECT_FALSE(flow_.CheckControllerLoss());
  // The chosen port is not connected (no pad is plugged in).
  SetActiveControllerPort(0);
  // Port 0 is lost from here on, yet screen 59 gets no call; the same check on screen 19 does, so
  // the screen number alone makes the difference.
  flow_.screen = 59;
  flow_.result = flow_.choice = 0;
  EXPECT_FALSE(flow_.CheckControllerLoss());
  EXPECT_EQ(flow_.result, 0u);
  flow_.screen = 19;
  EXPECT_TRUE(flow_.CheckControllerLoss());
  EXPECT_EQ(flow_.result, kShellResultCall);
  EXPECT_EQ(flow_.choice, 1u);
  for (uint32_t exempt : {174u, 84u, 83u, 58u, 60u, 89u, 6u, 7u, 0u, 112u})
    EXPECT_TRUE(IsControllerLossExempt(exempt));
  EXPECT_FALSE(IsControllerLossExempt(19));
}

TEST_F(ShellFlowTest, TheControllerLostMenuOpensWithKindSevenInALevel) {
  // The menu object must exist first, as the check opens it instead of calling a screen. TearDown
  // shuts it down.
  CMenuSounds* menu = CMenuSounds::StartMenus();
  ASSERT_NE(menu, nullptr);
  SetActiveControllerPort(1);
  // The level's loading screen opens the menu whether or not the front end
  // still runs.
  CUIManager::Get().current_screen = 84;
  flow_.screen = 62;
  EXPECT_TRUE(flow_.CheckControllerLoss());
  EXPECT_EQ(menu->kind, kMenuKindControllerLost);
  EXPECT_EQ(menu->open, 1);
  EXPECT_EQ(menu->was_open_at_controller_loss, 0);
  CUIManager::Get().current_screen = 0;
  // TearDown doesn't touch the game state, so the test itself makes sure no pause reaches later
  // tests.
  CGameState::Get().SetPaused(false);
}

TEST_F(ShellFlowTest, AnyButtonAndBackOnlyTakeTheirButtons) {
  Press({kMenuStart});
  flow_.HandleAnyButton();
  EXPECT_EQ(flow_.result, kShellResultProceed);
  // The action button isn't a back button, so the result stays 0 until B is pressed.
  Press({kMenuAction});
  flow_.HandleBackOnly();
  EXPECT_EQ(flow_.result, 0u);
  Press({kMenuBButton});
  flow_.HandleBackOnly();
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(ShellFlowTest, OneTakePerFrame) {
  Press({kMenuAction});
  // The first call uses up the press, so the second finds nothing though the latches weren't
  // reset. This keeps one press from answering two handlers in a frame.
  EXPECT_TRUE(CShellFlowBase::TakeEither(kMenuAction, kMenuStart));
  EXPECT_FALSE(CShellFlowBase::TakeEither(kMenuAction, kMenuStart));
}

}  // namespace
