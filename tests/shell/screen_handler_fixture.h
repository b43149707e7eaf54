#pragma once
// A fixture for the screens' own handlers: the flow object with menu
// latches, pages with a list, and every value the handlers touch put back
// after each test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "input/active_controller_port.h"
#include "online/online_manager.h"
#include "platform/clock/clock.h"
#include "platform/system/system_library.h"
#include "rules/rules_services.h"
#include "shell/menu_flow.h"
#include "shell/selection_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_screens.h"
#include "shell/startup_screens.h"
#include "ui/button_latches.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

// `Base` is the fixture set up first and torn down last (for example one
// that gives the handlers a profile manager over temporary drives).
template <class Base>
class ScreenHandlerTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    previous_clock_ = platform::SetClock(&clock_);
    latches_ = CButtonLatches::Create();
    latches_->Reset();
    ClearActiveControllerPort();
    // Earlier tests may have played a level through the front end.
    CShellData::Get().Reset();
    CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
    CShellData::Get().SetFlag(kShellFlagLoadFailed, false);
    static_cast<CConsoleUIManager&>(CUIManager::Get()).ResetFlow();
    setup_ = CGameSetup::Create();
    Clear();
  }
  void TearDown() override {
    latches_->Reset();
    ClearActiveControllerPort();
    COnlineManager::Get().launched_by_invitation = false;
    CShellData::Get().Reset();
    CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
    CShellData::Get().SetFlag(kShellFlagLoadFailed, false);
    CScoreKeeper::Get().Reset();
    ResetStartUpScreens();
    ResetSelectionScreens();
    platform::ResetConfigValues();
    for (uint32_t i = 0; i < kShellScreenCount; ++i) flow_.SetLegendKindOf(i, kShellScreens[i].legend_kind);
    CMenuFlow::ShutdownMenus();
    static_cast<CConsoleUIManager&>(CUIManager::Get()).ResetFlow();
    CAppStateManager::Get().ResetForTest();
    CCampaignList::Get().Clear();
    CGameSetup::Release();
    platform::SetClock(previous_clock_);
    Base::TearDown();
  }
  void Clear() {
    flow_.result = flow_.choice = 0;
    flow_.extra = 0;
    flow_.page = nullptr;
  }
  // Runs the screen's handler once with these presses taken this frame.
  void Run(uint32_t screen, std::initializer_list<uint32_t> presses = {}) {
    latches_->Reset();
    for (uint32_t code : presses) latches_->RecordPress(code);
    CUIWidget* page = flow_.page;
    Clear();
    flow_.page = page;
    flow_.screen = screen;
    const CShellFlowBase::Entry& entry = flow_.handlers[screen];
    (entry.object->*entry.handler)();
  }
  // A page with a list of `items` rows, row `focused` focused.
  CUIWidget* ListPage(int items, int focused) {
    page_ = std::make_unique<CUIWidget>();
    auto* list = new CUIList;
    page_->AddChild(list);
    for (int i = 0; i < items; ++i) list->AddChild(new CUIWidget);
    CUIWidget::FocusChild(list, focused);
    flow_.page = page_.get();
    return page_.get();
  }

  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
  CButtonLatches* latches_ = nullptr;
  CGameSetup* setup_ = nullptr;
  CShellFlow& flow_ = CShellFlow::Get();
  std::unique_ptr<CUIWidget> page_;
};

using ScreenHandlerTest = ScreenHandlerTestOn<::testing::Test>;
