#include "shell/shell_flow.h"

#include "app/app_state.h"
#include "app/game_setup.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_kinds.h"

namespace {

// The widget whose children the player moves between: the page's first
// list, else the page.
CUIWidget* SelectionParent(const CUIWidget* page) {
  if (page == nullptr) return nullptr;
  if (CUIList* list = CUIWidget::FindListChild(page)) return list;
  return const_cast<CUIWidget*>(page);
}

bool IsSelectable(CUIWidget* child) {
  return child != nullptr && (child->Flags() & CUIWidget::kFlagSelectable) != 0 && child->IsVisible(0, true);
}

// The first of two codes whose press is taken.
bool TakeEither(uint32_t first, uint32_t second) { return LatchButtonPress(first) || LatchButtonPress(second); }

}  // namespace

CShellFlow& CShellFlow::Get() {
  static CShellFlow flow;
  return flow;
}

int32_t CShellFlow::FocusedPosition(const CUIWidget* page) {
  const CUIWidget* parent = SelectionParent(page);
  if (parent == nullptr) return 0;
  int32_t index = 0;
  for (const CUIWidget* child : parent->Children()) {
    if (child != nullptr && child->IsFocused()) return index;
    ++index;
  }
  return 0;
}

int32_t CShellFlow::MoveFocus(CUIWidget* page, int step) {
  CUIWidget* parent = SelectionParent(page);
  if (parent == nullptr) return -1;
  const int32_t count = parent->ChildCount();
  int32_t focused = -1;
  for (int32_t i = 0; i < count; ++i) {
    CUIWidget* child = CUIWidget::GetChild(parent, i);
    if (child != nullptr && child->IsFocused()) {
      focused = i;
      break;
    }
  }
  int32_t target = -1;
  if (focused < 0) {
    for (int32_t i = 0; i < count && target < 0; ++i)
      if (IsSelectable(CUIWidget::GetChild(parent, i))) target = i;
  } else {
    target = focused;
    for (int32_t i = focused + step; i >= 0 && i < count; i += step) {
      if (IsSelectable(CUIWidget::GetChild(parent, i))) {
        target = i;
        break;
      }
    }
  }
  if (target < 0) return -1;
  if (target != focused) CUIWidget::FocusChild(parent, target);
  return target;
}

void CShellFlow::HandleScreen(uint32_t screen, CUIWidget* page) {
  switch (screen) {
    case 4: {
      // The boot dispatcher: a start command goes straight to the level's
      // loading screen (choice 2), else the start-up screens follow.
      const CGameSetup* setup = CGameSetup::Get();
      choice = setup != nullptr && setup->HasStartCommand() ? 2 : 0;
      result = kUIEventSelect;
      return;
    }
    case 47:   // the free-space check before a level
    case 179:  // the free-space check at start-up
    case 185:  // the downloaded-campaign check
      choice = 0;
      result = kUIEventSelect;
      return;
    case 84:
      // Back in the front end after a level.
      if (CShellState::Get().IsActive()) {
        choice = 0;
        result = kUIEventSelect;
        return;
      }
      break;
    default:
      break;
  }
  if (page == nullptr) return;
  if (LatchButtonPress(kMenuUp)) MoveFocus(page, -1);
  if (LatchButtonPress(kMenuDown)) MoveFocus(page, 1);
  if (TakeEither(kMenuAction, kMenuStart)) {
    choice = static_cast<uint32_t>(FocusedPosition(page));
    result = kUIEventSelect;
  } else if (TakeEither(kMenuBack, kMenuBButton)) {
    result = kUIEventBack;
  }
}

void CShellFlow::Update(CUIWidget* page) {
  TraceCall("CShellFlow::Update");
  ++updates;
  result = 0;
  choice = 0;
  extra = 0;
  if (CButtonLatches* latches = CButtonLatches::Get()) latches->SetLocked(false);
  if (package_failed) {
    package_failed = false;
    CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
    return;
  }
  CUIManager& ui = CUIManager::Get();
  HandleScreen(ui.CurrentScreen(), page);
  if (result != 0)
    LOG_DEBUG(logcat::kUI, "event %u, value %u on screen %u", result, choice, ui.CurrentScreen());
  ui.Update(result, choice, extra);
}
