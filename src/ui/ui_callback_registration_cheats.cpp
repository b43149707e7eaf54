// The cheat screen's names, bound to the cheat manager before main:
// "CurrentCheat" is the entry text, "CheatCodeSelectorUpdate" clears it on
// the first update after the page is shown, "ApplyCheat" tries it.
#include "app/cheat_codes.h"
#include "core/text/crc_string.h"
#include "ui/ui_callback_registration.h"

namespace {

unsigned char g_token;

void CheatSelectorUpdate(uint32_t, CUIWidget*, bool, uint32_t framesSinceShown) {
  if (framesSinceShown == 0) CCheatCodeManager::Get().ClearEntryText();
}

void ApplyCheatAction() { CCheatCodeManager::Get().ApplyCode(); }

[[maybe_unused]] const bool g_cheat_names_registered = (RegisterCheatScreenNames(), true);

}  // namespace

void RegisterCheatScreenNames() {
  RegisterUICallback(kUIKindTextVariable, &g_token, CrcStringConst("CurrentCheat"),
                     CUIValue(CCheatCodeManager::Get().GetEntryText(), kCheatEntryCapacity));
  RegisterUICallback(kUIKindUpdate, &g_token, CrcStringConst("CheatCodeSelectorUpdate"),
                     CUIValue(&CheatSelectorUpdate));
  RegisterUICallback(kUIKindTextEntryAction, &g_token, CrcStringConst("ApplyCheat"),
                     CUIValue(&ApplyCheatAction));
}
