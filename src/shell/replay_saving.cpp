#include "shell/replay_saving.h"

#include "app/game_setup.h"
#include "app/game_status.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/replay_ui_state.h"
#include "ui/ui_callback_registration.h"

namespace {

unsigned char g_replay_saving_token;

bool RegisterReplaySaving() {
  RegisterUICallback(kUIKindUpdate, &g_replay_saving_token, CrcStringConst("ReplaySavingUpdate"), CUIValue(&ReplaySavingUpdate));
  RegisterUICallback(kUIKindUpdate, &g_replay_saving_token, CrcStringConst("SavingGameUpdate"), CUIValue(&SavingGameUpdate));
  return true;
}

[[maybe_unused]] const bool g_replay_saving_registered = RegisterReplaySaving();

}  // namespace

void ReplaySavingUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  // The flags are cleared when the page opens only: cleared on every update
  // they would hide the end of the save from the page's handler.
  if (count != 0) return;
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return;
  profiles->SetSaveDone(false);
  profiles->SetSaveOk(false);
  CGameStatus& status = CGameStatus::Get();
  if (!status.HasRecord()) {
    // Nothing to save: finished, without failure.
    profiles->SetSaveOk(true);
    profiles->SetSaveDone(true);
    LOG_INFO(logcat::kUI, "no recording to save as a replay");
    return;
  }
  if (!status.SaveRecordingAs(GetReplayNameText(), true)) {
    profiles->SetSaveDone(true);
    LOG_ERROR(logcat::kUI, "the replay name does not fit the recording: not saved");
    return;
  }
  LOG_INFO(logcat::kUI, "replay save requested");
}

void SavingGameUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  // As for the replay: the flags are cleared when the page opens, so that
  // the page's handler sees the save end.
  if (count != 0) return;
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles != nullptr) {
    profiles->SetSaveDone(false);
    profiles->SetSaveOk(false);
  }
  CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return;
  SaveIndicatorUpdate(false, false, *setup);
  LOG_INFO(logcat::kUI, "game save requested");
}
