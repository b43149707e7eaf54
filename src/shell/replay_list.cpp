/*
 * Keeps the on-screen replay list in step with the profile's replays. Each update takes a delete
 * press where allowed, copies the replay names into the shared name table and corrects a selection
 * that has run past the end. The names are published from that table on the first update and after
 * a deletion. The visibility predicates ask the profile manager afresh at each call, so they
 * follow a deletion without further notice.
 */
#include "shell/replay_list.h"

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_record.h"
#include "input/input_map_table.h"
#include "shell/list_windows.h"
#include "shell/shell_data.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_replay_list_token;

// A missing manager counts as no replays, which shows the empty message and skips the row loop.
uint32_t ReplayCount() {
  const CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr ? profiles->GetReplayCount() : 0;
}

void PublishReplayNames() {
  PublishShellList("ReplayName%d", CShellData::Get().name_table.rows[0], kMaxReplays, kShellRowCapacity);
}

bool ReplayListVisible(uint32_t, CUIWidget*) { return ReplayCount() > 0; }
bool ReplayListNotVisible(uint32_t, CUIWidget*) { return ReplayCount() == 0; }
bool ReplaySpaceMaxedVisible(uint32_t, CUIWidget*) { return ReplayCount() < kMaxReplays; }
bool ReplayMaxReachedMsgVisible(uint32_t, CUIWidget*) { return ReplayCount() > kMaxReplays - 1; }

bool RegisterReplayList() {
  RegisterUICallback(kUIKindUpdate, &g_replay_list_token, CrcStringConst("ReplayListUpdate"), CUIValue(&ReplayListUpdate));
  RegisterUICallback(kUIKindVisible, &g_replay_list_token, CrcStringConst("ReplayListVisible"), CUIValue(&ReplayListVisible));
  RegisterUICallback(kUIKindVisible, &g_replay_list_token, CrcStringConst("ReplayListNotVisible"),
                     CUIValue(&ReplayListNotVisible));
  RegisterUICallback(kUIKindVisible, &g_replay_list_token, CrcStringConst("ReplaySpaceMaxedVisible"),
                     CUIValue(&ReplaySpaceMaxedVisible));
  RegisterUICallback(kUIKindVisible, &g_replay_list_token, CrcStringConst("ReplayMaxReachedMsgVisible"),
                     CUIValue(&ReplayMaxReachedMsgVisible));
  return true;
}
[[maybe_unused]] const bool g_replay_list_registered = RegisterReplayList();

}  // namespace

// The row is checked for being negative before the unsigned cast, which would turn -1 into a huge
// index.
bool DeleteReplayAtRow(int32_t row) {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr || row < 0 || static_cast<uint32_t>(row) >= profiles->GetReplayCount()) return false;
  const uint32_t before = profiles->GetReplayCount();
  // A deletion counts only if the call succeeds and the replay count has changed; otherwise the
  // caller does not publish again.
  if (!profiles->DeleteReplayByIndex(static_cast<uint32_t>(row)) || profiles->GetReplayCount() == before) {
    LOG_WARN(logcat::kUI, "replay %d could not be deleted; the list is kept", row);
    return false;
  }
  LOG_INFO(logcat::kUI, "replay %d deleted", row);
  return true;
}

void ReplayListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count == 0) {
    PublishReplayNames();
    LOG_INFO(logcat::kUI, "replay list: %u replay(s)", ReplayCount());
  }
  CUIList* list = ListOf(widget);
  ListLengths().replays = ReplayCount();
  // The screen is tested before LatchButtonPress, so on the front end's list the press is left for
  // the page's handler.
  if (CUIManager::Get().CurrentScreen() != kFrontEndReplayListScreen && LatchButtonPress(kMenuDelete) &&
      widget != nullptr) {
    // With no list the row is -1, which DeleteReplayAtRow refuses.
    if (DeleteReplayAtRow(list != nullptr ? list->GetSelection() : -1)) PublishReplayNames();
  }
  const CProfileManager* profiles = CProfileManager::Get();
  // Counted again because a deletion above may have shortened the list.
  const uint32_t replays = ReplayCount();
  CShellData& data = CShellData::Get();
  for (uint32_t i = 0; i < replays && i < kMaxReplays; ++i) {
    // profiles needs no null check here: without a manager replays is 0 and the loop does not run.
    const ReplayRecord* replay = profiles->GetReplayRecord(i);
    if (replay != nullptr) CopyRowText(data.name_table.rows[i], kShellRowCapacity, replay->name, kShellRowChars - 1);
  }
  if (replays == 0 || list == nullptr) return;
  const int32_t selected = list->GetSelection();
  // After the last of 3 replays is deleted, selection 2 is no longer below the count of 2, so the
  // focus moves to row 1.
  if (selected < 0 || selected >= static_cast<int32_t>(replays))
    CUIWidget::FocusChild(list, static_cast<int32_t>(replays) - 1);
}
