#include "shell/replay_saving.h"

#include "app/game_status.h"
#include "app/profile/profile_manager.h"
#include "app/profile/replay_ui_state.h"
#include "core/debug/log.h"
#include "core/debug/ui_callback_registration.h"
#include "core/text/crc_string.h"

namespace {

unsigned char g_token;

bool RegisterReplaySaving() {
  RegisterUICallback(kUIKindUpdate, &g_token, CrcStringConst("ReplaySavingUpdate"), CUIValue(&ReplaySavingUpdate));
  return true;
}

[[maybe_unused]] const bool g_registered = RegisterReplaySaving();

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
