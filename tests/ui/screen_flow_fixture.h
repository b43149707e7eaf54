#pragma once
// The screen manager driven as the front end drives it: the console build's
// one manager, reset to its start, on a manual clock, with the session's
// frame work left out and the online service signed out.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/app_state.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "platform/clock/clock.h"
#include "shell/menu_flow.h"
#include "ui/console_ui_manager.h"

class ScreenFlowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    ui_ = &static_cast<CConsoleUIManager&>(CUIManager::Get());
    ui_->ResetFlow();
    // The session's frame work is not what these tests look at.
    ui_->session_frame = CAppStateManager::Get().Steps();
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
    ClearOnlineError();
  }
  void TearDown() override {
    ui_->ResetFlow();
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
    CMenuFlow::ShutdownMenus();
    platform::SetClock(previous_clock_);
  }
  // Puts the flow in a state at a screen, past the first update.
  void Place(uint32_t screen, uint32_t state, uint32_t timeout_ms = 0) {
    ui_->flow_state = state;
    ui_->SetScreen(screen, timeout_ms);
    ui_->first_update_done = 1;
  }
  void Expect(uint32_t screen, uint32_t state, int line = __builtin_LINE()) {
    EXPECT_EQ(ui_->CurrentScreen(), screen) << "line " << line;
    EXPECT_EQ(ui_->State(), state) << "line " << line;
  }

  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
  CConsoleUIManager* ui_ = nullptr;
};

