#include "shell/lobby_screens.h"

#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "online/online_error.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

NetworkErrorText NetworkErrorTextOf(uint32_t code) {
  static constexpr struct {
    uint32_t code;
    uint32_t key;
    int32_t legend;
  } kTable[] = {
      {0x80151000u, 0x8A688DCFu, 6}, {0x80151001u, 0x965C0509u, 6}, {0x80151002u, 0xE2605FEDu, 6},
      {0x80151003u, 0x31ADA3E6u, 3}, {0x80151004u, 0x98BEE1F9u, 6}, {0x80151005u, 0xDC68451Eu, 3},
      {0x80151006u, 0x47794F7Fu, 6}, {0x80151200u, 0x01506D57u, 6}, {0x001512F0u, 0x67A37965u, 6},
      {0xF0000001u, 0x4B89A036u, 3}, {0xF0000002u, 0xE948EB7Cu, 3},
  };
  for (const auto& row : kTable)
    if (row.code == code) return {row.key, row.legend};
  return {CrcStringConst("UI.NWErrors.Default"), -1};
}

bool CStartButtonBlink::Step(uint32_t elapsed_ms, uint32_t screen) {
  if (accumulated_ms > kFlipMs) {
    flag = flag != 0 ? 0 : 1;
    accumulated_ms = 0;
  }
  accumulated_ms += elapsed_ms;
  return flag != 0 && screen != kStartMenuScreen;
}

CStartButtonBlink& CStartButtonBlink::Get() {
  static CStartButtonBlink blink;
  return blink;
}

bool BriefingLineVisible(int32_t line, int32_t lines, int32_t selection) {
  if (line < 0 || line >= lines) return false;
  const int32_t s = selection == lines ? 0 : selection;
  if (s <= 7) return line <= 7;
  return s - 7 <= line && line <= s;
}

namespace {
char g_lobby_screens_token;
char16_t g_network_error[kShellMessageChars + 1] = {};

// Framework searches pass 0 as the elapsed time: only the widget's own
// evaluation moves the blink on.
bool StartButtonVisible(uint32_t elapsed_ms, CUIWidget*) {
  return CStartButtonBlink::Get().Step(elapsed_ms, CUIManager::Get().CurrentScreen());
}

void NetworkErrorUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  const NetworkErrorText text = NetworkErrorTextOf(PendingOnlineError());
  const char16_t* localised = GetLocalizedText(text.key_hash);
  uint32_t i = 0;
  for (; localised != nullptr && i < kShellMessageChars && localised[i] != 0; ++i) g_network_error[i] = localised[i];
  g_network_error[i] = 0;
  PublishShellText("NetworkError", g_network_error, kShellMessageChars + 1);
  if (text.legend_kind >= 0) CShellFlow::Get().SetLegendKind(text.legend_kind);
}

bool RegisterLobbyScreenNames() {
  RegisterUICallback(kUIKindVisible, &g_lobby_screens_token, CrcStringConst("StartButtonVisible"),
                     CUIValue(&StartButtonVisible));
  RegisterUICallback(kUIKindUpdate, &g_lobby_screens_token, CrcStringConst("NetworkErrorUpdate"),
                     CUIValue(&NetworkErrorUpdate));
  return true;
}
[[maybe_unused]] const bool g_lobby_screens_registered = RegisterLobbyScreenNames();
}  // namespace
