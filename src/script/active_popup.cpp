#include "script/active_popup.h"

#include "app/game_status.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "ui/ui_manager.h"

namespace {
CActivatePopup g_popup;
bool g_shown = false;
}  // namespace

CActivatePopup* GetActivePopup() { return g_shown ? &g_popup : nullptr; }

void SetActivePopup(const CActivatePopup* popup) {
  g_shown = popup != nullptr;
  g_popup = popup != nullptr ? *popup : CActivatePopup{};
  if (popup != nullptr) LOG_INFO("script", "hint popup shown: text key 0x%08X", popup->text_key);
}

int GetActivePopupImageCount() {
  const CActivatePopup* popup = GetActivePopup();
  if (popup == nullptr) return 0;
  int count = 0;
  while (count < 3 && popup->images[count] != kPopupNoImage) ++count;
  return count;
}

const char16_t* GetActivePopupText() {
  const CActivatePopup* popup = GetActivePopup();
  if (popup == nullptr || popup->text_key == 0) return nullptr;
  return GetLocalizedText(popup->text_key);
}

bool HintMayShow() {
  return GetActivePopup() != nullptr && !IsMultiplayerGame() && !CGameStatus::Get().HasPlayback();
}
