/*
 * Supplies the UI's message and invitation screens with their text, row visibility and marker
 * positions, through callbacks that a static initializer registers under hashed names. The typed
 * summary and the invitation texts are set up on the update whose count is 0, while the message
 * list and the moving voice marker are refreshed on later updates too. Those texts share the shell
 * data's one message buffer, so the screens overwrite one another's contents there. The title name
 * found by the disk warning stays in a file-level buffer for the insert-disc text to read
 * afterwards.
 */
#include "shell/message_screens.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/list_windows.h"
#include "shell/online_screen_stand_ins.h"
#include "shell/shell_data.h"
#include "shell/shell_state.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_message_screens_token;

constexpr float kVoiceMarkerLeft = 15.0f;
constexpr float kVoiceMarkerTrack = 98.0f;
// The screens whose enter step starts the UI manager's voice timer: the
// two playing a received message and the one recording a new one.
constexpr uint32_t kVoiceTimerScreens[] = {155, 157, 164};
// The cross-game screens' names are under 16 characters.
constexpr uint32_t kCrossInviteNameLimit = 16;

// Written by the disk warning's first update and read by the insert-disc text and
// CrossGameTitleName, so both give an empty name until that warning has run.
char16_t g_title_name[kTitleNameCapacity] = {};

bool MessageItemShown(uint32_t, CUIWidget*) { return true; }
bool MessageItemHidden(uint32_t, CUIWidget*) { return false; }

// The marker sits where a slider's knob would for the fraction.
void PlaceVoiceMarker(CUIWidget* widget, float fraction) {
  if (widget == nullptr) return;
  widget->SetPosition(VoiceMarkerX(fraction), 0.0f, 0.0f);
}

// A null name counts as 0. A result equal to the limit means no terminator was found within it,
// which the invitation text takes as too long.
uint32_t InviteNameLength(const char* name, uint32_t limit) {
  uint32_t n = 0;
  while (name != nullptr && n < limit && name[n] != 0) ++n;
  return n;
}

// Widens at most `limit` bytes of a narrow name into `out` (terminated).
void WidenInviteName(const char* name, uint32_t limit, char16_t* out) {
  const uint32_t n = InviteNameLength(name, limit);
  // Going through unsigned char keeps a byte such as 0xE9 as 0x00E9; where char is signed, a
  // direct cast would give 0xFFE9.
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
  out[n] = 0;
}

// The current friend of the friends screens in the friend list; null when
// it is no longer listed.
const FriendRecord* WarnedFriend() {
  const ShellFriend& current = CShellData::Get().current_friend;
  OnlineUser user;
  user.player_id = current.player_id;
  user.user_id = current.user_id;
  user.user_flags = current.user_flags;
  COnlineManager& online = COnlineManager::Get();
  const int32_t index = online.FindFriend(user);
  if (index < 0 || static_cast<uint32_t>(index) >= online.GetFriendCount() ||
      index >= static_cast<int32_t>(CFriendList::kCapacity))
    return nullptr;
  // The pointer refers into the online manager's list, so it is meant for use at once and not for
  // keeping.
  return &online.friend_list.At(index);
}

bool RegisterMessageNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_message_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_message_screens_token, CrcString(0, name), CUIValue(callback));
  };
  update("ConsoleMessageListUpdate", &ConsoleMessageListUpdate);
  update("ConsoleMsgSummaryUpdate", &ConsoleMsgSummaryUpdate);
  update("VoiceRecorderSliderUpdate", &VoiceRecorderSliderUpdate);
  update("VoiceRecordingSliderUpdate", &VoiceRecordingSliderUpdate);
  update("VoiceReplayerSliderUpdate", &VoiceReplayerSliderUpdate);
  update("ConsoleCrossGameInviteMsgUpdate", &ConsoleCrossGameInviteMsgUpdate);
  update("ConsoleCrossInviteDiskWarningUpdate", &ConsoleCrossInviteDiskWarningUpdate);
  update("ConsoleCrossInviteInsertMsgUpdate", &ConsoleCrossInviteInsertMsgUpdate);
  RegisterUICallback(kUIKindTextEntryAction, &g_message_screens_token, CrcStringConst("OnlineMessageSend"),
                     CUIValue(&OnlineMessageSend));
  visible("ConsoleMessageVisible", &ConsoleMessageVisible);
  visible("ConsoleFriendsMessageVisible", &MessageItemShown);
  visible("ReplayerPlayVisible", &MessageItemShown);
  visible("RecordReplayVisible", &MessageItemShown);
  visible("ReplayerPauseVisible", &MessageItemHidden);
  return true;
}

[[maybe_unused]] const bool g_message_screens_registered = RegisterMessageNames();

}  // namespace

// Fraction 0 gives 15, 0.5 gives 64 and 1 gives 113. The fraction is not clamped, so its range is
// up to the caller.
float VoiceMarkerX(float fraction) { return kVoiceMarkerLeft + kVoiceMarkerTrack * fraction; }

float VoiceProgressFraction() {
  const CUIManager& ui = CUIManager::Get();
  // The choice rests on the current screen's id, not on the timer's own state: screen 157 reads
  // the timer, a screen outside the table reads the stored progress.
  const bool timed = std::find(std::begin(kVoiceTimerScreens), std::end(kVoiceTimerScreens), ui.current_screen) !=
                     std::end(kVoiceTimerScreens);
  return timed ? ui.wait_timer.GetFraction() : ui.progress;
}

const char* CrossGameWarningKey(bool front_end, uint32_t session_mode, bool hosting) {
  // The order of the tests decides: a front end whose mode is not hosting gets the plain heading
  // even with hosting set. The client heading needs the front end active, the hosting mode set and
  // hosting false.
  if (front_end && session_mode != CNetSession::kModeHosting) return "UI.Shell.CrossInviteDiskWarning.Heading";
  if (hosting) return "UI.Shell.CrossInviteDiskWarning.HeadingHost";
  if (front_end) return "UI.Shell.CrossInviteDiskWarning.HeadingClient";
  return "UI.Shell.CrossInviteDiskWarning.HeadingInGame";
}

const char16_t* CrossGameTitleName() { return g_title_name; }

void ConsoleMessageListUpdate(uint32_t, CUIWidget*, bool, uint32_t) {
  CShellData& data = CShellData::Get();
  PublishShellList("MessageName%d", data.name_table.rows[0], kMessageRows, kShellRowCapacity);
  const CMessageList& messages = COnlineManager::Get().GetMessageList();
  const uint32_t count = std::min(messages.Count(), CMessageList::kCapacity);
  // Two limits apply, the clamped message count and the rows of the name table. Rows past the
  // count are not written by this loop.
  for (uint32_t i = 0; i < count && i < kMessageRows; ++i) {
    char16_t line[kMessageLineCapacity] = {};
    CMessageList::FormatSummary(static_cast<int32_t>(i), messages.summaries, count, line, kMessageLineCapacity);
    CopyRowText(data.name_table.rows[i], kShellRowCapacity, line, kMessageLineCapacity - 1);
  }
}

void ConsoleMsgSummaryUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  // Later updates must leave the buffer alone, or they would wipe what the player is typing.
  if (count != 0) return;
  CShellData& data = CShellData::Get();
  // The invitation texts use this same buffer, so without the clearing an old one could appear as
  // the start of a new summary.
  std::memset(data.message_text, 0, 65 * sizeof(char16_t));
  PublishShellText("OnlineMessageSummary", data.message_text, kShellMessageChars + 1);
  // Lowered on entry and raised by OnlineMessageSend, so a set flag belongs to the text accepted
  // on this visit.
  data.SetFlag(kShellFlagMessageEntered, false);
  if (widget != nullptr && widget->Kind() == CUIWidget::kKindKeyboard)
    static_cast<CUIKeyboard*>(widget)->SelectAcceptKey(true);
}

void OnlineMessageSend() {
  CShellData::Get().SetFlag(kShellFlagMessageEntered, true);
  LOG_INFO(logcat::kUI, "message summary entered");
}

void VoiceRecorderSliderUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count == 0) PlaceVoiceMarker(widget, 0.0f);
}

void VoiceRecordingSliderUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  PlaceVoiceMarker(widget, VoiceProgressFraction());
}

void VoiceReplayerSliderUpdate(uint32_t elapsed, CUIWidget* widget, bool focused, uint32_t count) {
  VoiceRecordingSliderUpdate(elapsed, widget, focused, count);
}

void ConsoleCrossGameInviteMsgUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  COnlineManager& online = COnlineManager::Get();
  const OnlineAccount* account = online.FindInvitedAccount();
  // The host's name is taken from the invitation only when one is present; a null here keeps both
  // names empty.
  const char* inviter = online.launch_invitation_present != 0 ? online.launch_invitation.host.name : nullptr;
  char16_t account_name[kCrossInviteNameLimit + 1] = {};
  char16_t inviter_name[kCrossInviteNameLimit + 1] = {};
  // Both names must be shorter than 16 characters, else both are left out.
  if (account != nullptr && inviter != nullptr && InviteNameLength(account->name, kCrossInviteNameLimit) < kCrossInviteNameLimit &&
      InviteNameLength(inviter, kCrossInviteNameLimit) < kCrossInviteNameLimit) {
    WidenInviteName(account->name, kCrossInviteNameLimit, account_name);
    WidenInviteName(inviter, kCrossInviteNameLimit, inviter_name);
  }
  PublishFormattedMessage("CrossGameInviteAcceptMsg", CShellData::Get().message_text,
                          "UI.Shell.Console.CrossGameInviteWarning.Heading1", account_name, inviter_name);
}

void ConsoleCrossInviteDiskWarningUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count != 0) return;
  // Clearing first keeps an offline or unlisted friend from showing the title found for an earlier
  // one.
  std::memset(g_title_name, 0, sizeof g_title_name);
  const FriendRecord* record = WarnedFriend();
  if (record != nullptr && (record->state & kFriendOnline) != 0)
    OnlineTitleName(record->title_id, static_cast<uint32_t>(GetLanguage()), g_title_name, kTitleNameCapacity);
  const CNetSession& session = CNetSession::Get();
  const char* key =
      CrossGameWarningKey(CShellState::Get().IsActive(), session.GameType(), session.host_flag != 0);
  PublishFormattedMessage("CrossGameWarning", CShellData::Get().message_text, key, g_title_name, nullptr);
  LOG_INFO(logcat::kUI, "cross-game warning: %s", key);
  // The list is searched for from the widget's grandparent. If a link is missing, the text is
  // still published and the focus stays as it was.
  if (widget == nullptr || widget->Parent() == nullptr || widget->Parent()->Parent() == nullptr) return;
  if (CUIList* list = CUIWidget::FindListChild(widget->Parent()->Parent())) CUIWidget::FocusChild(list, 1);
}

void ConsoleCrossInviteInsertMsgUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  PublishFormattedMessage("CrossGameInsertMsg", CShellData::Get().message_text,
                          "UI.Shell.CrossInviteDiskInsertMsg.Heading", g_title_name, nullptr);
}

bool ConsoleMessageVisible(uint32_t, CUIWidget* row) {
  const CMessageList& messages = COnlineManager::Get().GetMessageList();
  // Takes the same clamped count as the list update, so the rows judged here agree with the rows
  // filled there.
  return ListRowVisible(row, static_cast<int32_t>(std::min(messages.Count(), CMessageList::kCapacity)));
}
