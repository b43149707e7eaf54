// The cheat screen's names, bound to the cheat manager before main.
#include "core/debug/cheat_codes.h"
#include "core/debug/ui_callback_registration.h"
#include "core/text/crc_string.h"

namespace {

// What the cheat manager hands over, called from the widget forms below.
void (*g_clear_entry)() = nullptr;
bool (*g_apply_entry)() = nullptr;

unsigned char g_token;

void CheatSelectorUpdate(uint32_t, CUIWidget*, bool, uint32_t framesSinceShown) {
  // Only the first update after the page is shown starts a fresh entry.
  if (framesSinceShown == 0 && g_clear_entry) g_clear_entry();
}

void ApplyCheatAction() {
  if (g_apply_entry) g_apply_entry();
}

void RegisterTextVariable(const char* name, char16_t* text, int) {
  RegisterUICallback(kUIKindTextVariable, &g_token, CrcString(0, name), CUIValue(static_cast<void*>(text)));
}

void RegisterUpdate(const char* name, void (*callback)()) {
  g_clear_entry = callback;
  RegisterUICallback(kUIKindUpdate, &g_token, CrcString(0, name), CUIValue(&CheatSelectorUpdate));
}

void RegisterAction(const char* name, bool (*action)()) {
  g_apply_entry = action;
  RegisterUICallback(kUIKindTextEntryAction, &g_token, CrcString(0, name), CUIValue(&ApplyCheatAction));
}

[[maybe_unused]] const bool g_cheat_names_registered = (RegisterCheatScreenNames(), true);

}  // namespace

void RegisterCheatScreenNames() {
  CheatUiRegistry registry;
  registry.register_text_variable = &RegisterTextVariable;
  registry.register_update_callback = &RegisterUpdate;
  registry.register_text_entry_action = &RegisterAction;
  RegisterCheatCodeUi(registry);
}
