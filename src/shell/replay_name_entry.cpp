/*
 * Links the replay name keyboard to two flags: a local one saying a name was just suggested, and
 * nameEntered in the shared replay state. The keyboard's first update uses up the suggestion and
 * clears nameEntered; accepting the name sets it for the page that waits on it.
 */
#include "shell/replay_name_entry.h"

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/replay_ui_state.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_replay_name_entry_token;
bool g_new_replay_name = false;

bool RegisterReplayNameEntry() {
  RegisterUICallback(kUIKindUpdate, &g_replay_name_entry_token, CrcStringConst("ReplayNameSelectorUpdate"),
                     CUIValue(&ReplayNameSelectorUpdate));
  RegisterUICallback(kUIKindTextEntryAction, &g_replay_name_entry_token, CrcStringConst("AddReplay"), CUIValue(&AddReplayAction));
  return true;
}

[[maybe_unused]] const bool g_replay_name_entry_registered = RegisterReplayNameEntry();

}  // namespace

void SetNewReplayNameFlag(bool on) { g_new_replay_name = on; }
bool NewReplayNameFlag() { return g_new_replay_name; }

// A record not yet made reads as not entered.
bool ReplayNameEntered() {
  const ReplayUiState* state = GetReplayUiState();
  return state != nullptr && state->nameEntered != 0;
}

// Clearing never creates the record, since its absence already means not entered.
void SetReplayNameEntered(bool on) {
  // The record is made on first use.
  if (ReplayUiState* state = on ? CreateReplayUiState() : GetReplayUiState()) state->nameEntered = on ? 1 : 0;
}

void ReplayNameSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count != 0) return;
  if (widget != nullptr && widget->Kind() == CUIWidget::kKindKeyboard) {
    auto* keyboard = static_cast<CUIKeyboard*>(widget);
    keyboard->SetTag(CrcString(0, kReplayKeyboardWord));
    if (g_new_replay_name) keyboard->SelectAcceptKey(true);
  }
  // Cleared even if the widget is no keyboard, so a suggestion affects one opening only.
  g_new_replay_name = false;
  SetReplayNameEntered(false);
}

void AddReplayAction() {
  SetReplayNameEntered(true);
  LOG_INFO(logcat::kUI, "replay name entered");
}
