// The input handlers of the console's online screens: accounts and the
// passcode, the players, friends and recent-players lists with their action
// menus and confirmations, player feedback and the voice-message screens.
#include <cstring>

#include "app/profile/campaign_list.h"
#include "app/profile/shell_bank.h"
#include "core/debug/log.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "shell/friend_screens.h"
#include "shell/online_screen_stand_ins.h"
#include "shell/online_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

// Values of `screen` that HandleOnlineScreen answers itself; a number not handled there falls
// through to HandleOwnScreen.
constexpr uint32_t kCreateAccountConfirm = 90;
constexpr uint32_t kDownloadableContent = 91;
constexpr uint32_t kChooseAccounts = 92;
constexpr uint32_t kPasscodeEntry = 93;
constexpr uint32_t kPasscodeInvalid = 94;
constexpr uint32_t kPlayersList = 138;
constexpr uint32_t kFriendsList = 140;
constexpr uint32_t kFriendsAction = 142;
constexpr uint32_t kFriendsRemoveConfirm = 143;
constexpr uint32_t kFriendsBlockConfirm = 144;
constexpr uint32_t kCrossGameDiskWarning = 146;
constexpr uint32_t kRecentPlayersList = 148;
constexpr uint32_t kRecentPlayersAction = 149;
constexpr uint32_t kRecentPlayersFeedback = 150;
constexpr uint32_t kRecentFeedbackConfirm = 151;
constexpr uint32_t kVoiceRecordingFirst = 155;
constexpr uint32_t kMessageSummary = 156;
constexpr uint32_t kVoiceRecordingSecond = 157;
constexpr uint32_t kAttachMessage = 160;
constexpr uint32_t kVoiceRecorder = 161;
constexpr uint32_t kVoicePostRecording = 162;
constexpr uint32_t kVoiceReplayer = 163;
constexpr uint32_t kVoicePlayer = 164;
constexpr uint32_t kMessageFeedback = 165;
constexpr uint32_t kMessageFeedbackConfirm = 166;

// The online library's feedback kinds.
constexpr uint32_t kFeedbackKindOfChoice[] = {6, 5, 0, 4, 2, 1, 3};
// Sent as it stands by the message feedback confirmation; recent-player feedback takes its kind
// from the table above instead.
constexpr uint32_t kMessageFeedbackKind = 10;

// Set to 2 when the invite row of the friends action menu goes through the attach screen. That
// screen reads it to decide whether an invitation still has to be sent, and
// PrepareMessageToFriendCopy passes it on.
uint32_t g_attach_mode = 0;
// Kept at file scope because HandleOnlineScreen hands out its address in `extra`, which must stay
// valid after the handler returns. The next successful choice overwrites it.
OnlineAccount g_chosen_account;

// A friend index as the list takes it: -1 (not found) and 100 or more
// address the list's spare entry.
int32_t FriendSlot(int32_t index) {
  // The result stays within 0 to kCapacity, so callers can pass a failed lookup straight on
  // without testing for -1 first.
  return index < 0 || index >= static_cast<int32_t>(CFriendList::kCapacity) ? static_cast<int32_t>(CFriendList::kCapacity)
                                                                            : index;
}

// Rebuilds the lookup key from the fields the friends list screen stored for its focused row, so
// later screens can name the same friend without the list being on screen.
OnlineUser CurrentFriendUser() {
  const ShellFriend& current = CShellData::Get().current_friend;
  OnlineUser user;
  user.player_id = current.player_id;
  user.user_id = current.user_id;
  user.user_flags = current.user_flags;
  return user;
}

// Searches the list again on each call instead of trusting the remembered row, since the list may
// have changed between two screens. Callers that need a usable slot wrap the result in FriendSlot.
int32_t CurrentFriendIndex() { return COnlineManager::Get().FindFriend(CurrentFriendUser()); }

// Must run before PrepareMessageToFriendCopy, which reads its addressee from this copy. If the
// friend is no longer found, the spare entry is copied.
void CopyCurrentFriend() {
  COnlineManager& online = COnlineManager::Get();
  CUIManager::Get().friend_copy = online.friend_list.At(FriendSlot(CurrentFriendIndex()));
}

// Hands the message to the online manager: to the UI manager's friend copy,
// with the attach mode, the summary text and the value 1.
void PrepareMessageToFriendCopy(const char16_t* summary) {
  // Only the user id and flags are taken over; the player id keeps the default of OnlineUser.
  const FriendRecord& copy = CUIManager::Get().friend_copy;
  OnlineUser to;
  to.user_id = copy.user_id;
  to.user_flags = copy.user_flags;
  COnlineManager::Get().PrepareMessage(to, g_attach_mode, summary, 1);
}

// The recent player's user record: the first 16 bytes of its entry.
OnlineUser RecentPlayerUser(const CRecentPlayers& recent) {
  // With no valid selection the default user is returned, so the entry table is never read out of
  // range.
  OnlineUser user;
  if (recent.selected < 0 || recent.selected >= CRecentPlayers::kEntries) return user;
  const RecentPlayerRecord record = ReadRecentPlayer(recent, recent.selected);
  user.player_id = record.player_id;
  user.user_id = record.user_id;
  user.user_flags = record.user_flags;
  return user;
}

// Relies on the selection made on the recent-players list. Without a recent-players object nothing
// is sent.
void SendRecentFeedback(uint32_t kind) {
  const CRecentPlayers* recent = CRecentPlayers::Get();
  if (recent == nullptr) return;
  const OnlineUser user = RecentPlayerUser(*recent);
  COnlineManager::Get().SendPlayerFeedback(static_cast<uint32_t>(user.player_id), user.user_id, user.user_flags, kind);
  LOG_INFO(logcat::kUI, "feedback kind %u sent about a recent player", kind);
}

bool ListedFriends() { return COnlineManager::Get().GetFriendCount() != 0; }

}  // namespace

// Returns a reference, so a caller can change the mode as well as read it.
uint32_t& AttachMode() { return g_attach_mode; }
const OnlineAccount& ChosenAccountRecord() { return g_chosen_account; }

void CopyFriendName(char* out, const char* name) {
  // Clearing all 17 bytes first supplies the terminator: after a 16-character name the loop stops
  // and out[16] is still 0.
  std::memset(out, 0, kFriendNameChars + 1);
  for (uint32_t i = 0; name != nullptr && i < kFriendNameChars && name[i] != 0; ++i) out[i] = name[i];
}

bool ChooseStoredAccount(uint32_t row, const OnlineAccount* accounts, uint32_t count, OnlineAccount* out) {
  // Rows count from 1 because row 0 is not a stored account. With a count of 3, row 3 takes
  // accounts[2] and row 4 is refused. A focus of -1 arrives as 0xFFFFFFFF and is refused too, and
  // `out` is left as it was.
  if (row == 0 || accounts == nullptr || row - 1 >= count) return false;
  *out = accounts[row - 1];
  return true;
}

// Looks at the latched buttons and the focused row for the current screen and leaves the answer in
// `result`, with `choice` and `extra` refining it. Most screens set `result` only on a press, so a
// call without input leaves it alone. What one screen stores, such as the current friend, the
// recent selection or the attach mode, is read by the later ones.
void CShellFlowBase::HandleOnlineScreen() {
  COnlineManager& online = COnlineManager::Get();
  CShellData& data = CShellData::Get();
  const int32_t item = FocusedMenuItem(page);
  // Called over a running screen: the screen flow keeps where the player
  // was on its saved stack (the friends button's call), or a screen to
  // return to.
  const bool in_call = CUIManager::Get().return_depth != 0 || CUIManager::Get().saved_depth != 0;
  switch (screen) {
    case kCreateAccountConfirm:
      if (TakeEither(kMenuAction, kMenuStart))
        result = kShellResultProceed;
      else if (TakeEither(kMenuBack, kMenuBButton))
        result = kShellResultBack;
      return;
    case kDownloadableContent:
      // Only row 1 gives the back result. Backing out with the buttons counts as proceeding, just
      // as row 0 does.
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (item == 0) result = kShellResultProceed;
        if (item == 1) result = kShellResultBack;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultProceed;
      }
      return;
    case kChooseAccounts:
      if (TakeEither(kMenuAction, kMenuStart)) {
        // Row 0 is the entry ahead of the stored accounts; choice 0 tells it apart from the 1 or 2
        // given for an account.
        if (item == 0) {
          choice = 0;
          result = kShellResultProceed;
          return;
        }
        // Only a row of the stored accounts listed now may be chosen.
        if (!ChooseStoredAccount(static_cast<uint32_t>(item), online.stored, online.stored_count, &g_chosen_account))
          return;
        // Packs the account at fixed offsets: user id at 0, flags at 8, name at 12, options at 28.
        // Clearing first keeps bytes of the previously chosen account from showing through where
        // the fields leave gaps.
        std::memset(data.chosen_account, 0, sizeof data.chosen_account);
        std::memcpy(data.chosen_account, &g_chosen_account.user_id, sizeof g_chosen_account.user_id);
        std::memcpy(data.chosen_account + 8, &g_chosen_account.user_flags, sizeof g_chosen_account.user_flags);
        std::memcpy(data.chosen_account + 12, g_chosen_account.name, sizeof g_chosen_account.name);
        std::memcpy(data.chosen_account + 28, &g_chosen_account.options, sizeof g_chosen_account.options);
        // Digits entered for an earlier account must not count toward this one, so both the digits
        // and their count start again.
        std::memset(data.passcode_digits, 0, sizeof data.passcode_digits);
        data.passcode_count = 0;
        SetSignedInBanner(g_chosen_account.name);
        // Passes the address of the file-scope record, not of a local, so the receiver can still
        // read it after this call.
        extra = reinterpret_cast<uintptr_t>(&g_chosen_account);
        // The lowest option bit selects the way on: options 3 gives choice 2, options 4 gives
        // choice 1.
        choice = (g_chosen_account.options & 1u) != 0 ? 2 : 1;
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kPasscodeEntry:
      if (TakeEither(kMenuStart, kMenuAction)) {
        // A press on a row other than 0 or 1 is taken but gives no result, so the screen stays.
        if (item == 0) {
          choice = 0;
          result = kShellResultProceed;
        } else if (item == 1) {
          result = kShellResultBack;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kPasscodeInvalid:
      // Set on each call while this screen is up, before the yes or no answer is looked at.
      SetSignInFailedBanner(true);
      HandleYesNo();
      return;
    case kPlayersList:
      // These four buttons all leave with the same result and do not touch `choice`; the left and
      // right presses below set it.
      if (LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuBButton) || LatchButtonPress(kMenuStart) ||
          LatchButtonPress(kMenuAction)) {
        result = kShellResultProceed;
      } else if (in_call) {
        // Left and right switch away only when the screens were opened over a running screen;
        // elsewhere these presses are not looked at.
        if (LatchButtonPress(kMenuLeft)) {
          choice = 3;
          result = kShellResultProceed;
        } else if (LatchButtonPress(kMenuRight)) {
          choice = 2;
          result = kShellResultProceed;
        }
      }
      return;
    case kFriendsList: {
      const bool any = ListedFriends();
      // Done on every call, not just on a press, so the remembered row, name and friend follow the
      // focus. The later friend screens work from these values.
      if (any) {
        const FriendRecord& focused = online.friend_list.At(FriendSlot(item));
        data.remembered_list_position = static_cast<uint32_t>(item);
        CopyFriendName(data.remembered_friend_name, focused.name);
        // The player id field receives the list row here; the user id and flags come from the
        // record itself.
        data.current_friend.player_id = item;
        data.current_friend.user_id = focused.user_id;
        data.current_friend.user_flags = focused.user_flags;
      }
      if (TakeEither(kMenuAction, kMenuStart)) {
        // With friends listed, the record is copied for the UI manager before moving on. An empty
        // list has nothing to act on, so the same press goes back.
        if (any) {
          CopyCurrentFriend();
          result = kShellResultProceed;
        } else {
          result = kShellResultBack;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (in_call && LatchButtonPress(kMenuLeftTrigger)) {
        // Choice 3 needs both the left trigger and a call over a running screen; the
        // recent-players list uses the right trigger and choice 2.
        choice = 3;
        result = kShellResultProceed;
      }
      return;
    }
    case kFriendsAction: {
      const int32_t index = CurrentFriendIndex();
      // The friend may have left the list while this menu was open. The menu then closes without a
      // press. A press in the same call is still handled below, with the spare entry as its slot.
      if (index == -1) {
        choice = 0;
        result = kShellResultProceed;
      }
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t slot = FriendSlot(index);
        const FriendRecord& record = online.friend_list.At(slot);
        // A title id of 0 is not treated as another game. A nonzero id counts as one when it
        // differs from this game's own.
        const bool other_title = record.title_id != 0 && record.title_id != OwnTitleId();
        // Multiplayer counts as a running match only while the front end is neither running nor
        // requested.
        const bool in_match = CUIManager::Get().in_multiplayer != 0 && !FrontEndRunningOrRequested();
        // Set ahead of the switch so that each known row only has to fill in `choice`; the default
        // case takes it back for an unknown row.
        result = kShellResultProceed;
        switch (item) {
          case 0:
            online.WithdrawFriendRequest(slot);
            choice = 0;
            break;
          case 1:
            online.AcceptFriendRequest(slot);
            choice = 0;
            break;
          case 2:
            // The false here marks a plain refusal; the block confirmation makes the same call
            // with true.
            online.DeclineFriendRequest(slot, false);
            choice = 0;
            break;
          case 3:
            choice = 8;
            break;
          case 4:
            // For a friend in another title nothing is answered or joined from this row, and
            // choice 3 is given. Otherwise the invitation is accepted first and the session joined
            // after it, with choice 2 from inside a match and 6 from outside.
            if (other_title) {
              choice = 3;
            } else {
              online.AnswerGameInvite(slot, 1);
              online.JoinFriendSession(record);
              choice = in_match ? 2 : 6;
            }
            break;
          case 5:
            online.AnswerGameInvite(slot, 0);
            choice = 0;
            break;
          case 6:
            // When a voice message can be recorded, the invitation is put off: mode 2 makes the
            // attach screen responsible for it. Without voice it goes out at once and the menu
            // closes with choice 0.
            if (UIVoiceCheck()) {
              g_attach_mode = 2;
              choice = 4;
            } else {
              online.InviteFriendToGame(slot);
              choice = 0;
            }
            break;
          case 7:
            online.RevokeGameInvites();
            choice = 0;
            break;
          case 8:
            choice = 7;
            break;
          case 9:
            // The shell bank is reloaded only when the front end is running or requested, so a
            // match in progress is left alone.
            if (FrontEndRunningOrRequested()) ShellBankReload(CCampaignList::Get(), 0, -1, 0);
            choice = other_title ? 3 : (in_match ? 2 : 6);
            break;
          case 10:
            // Uses the name the friends list stored for its focused row, not the record looked up
            // here.
            PublishFirstFriendName(data.remembered_friend_name);
            choice = 5;
            break;
          default:
            // An unknown row cancels the preset result and keeps the menu open, unless the friend
            // was not found, in which case the menu must still close.
            result = index == -1 ? kShellResultProceed : kShellResultNothing;
            break;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        choice = 0;
        result = kShellResultProceed;
      }
      return;
    }
    case kFriendsRemoveConfirm:
    case kFriendsBlockConfirm:
      if (TakeEither(kMenuAction, kMenuStart)) {
        // Row 0 declines and row 1 carries the action out, so the first row changes nothing.
        if (item == 0) {
          result = kShellResultBack;
        } else if (item == 1) {
          // Looked up at the moment of the press, so the action hits the same friend even if the
          // row has moved since the list was shown.
          const int32_t slot = FriendSlot(CurrentFriendIndex());
          if (screen == kFriendsRemoveConfirm)
            online.RemoveFriend(slot);
          else
            online.DeclineFriendRequest(slot, true);
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kCrossGameDiskWarning:
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (item == 0) {
          // The record is fetched again for the join; only row 0 joins, and the other rows go
          // back.
          const FriendRecord& record = online.friend_list.At(FriendSlot(CurrentFriendIndex()));
          online.JoinFriendSession(record);
          result = kShellResultProceed;
        } else {
          result = kShellResultBack;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kRecentPlayersList: {
      CRecentPlayers* recent = CRecentPlayers::Get();
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (recent != nullptr && recent->count != 0) {
          // The action menu and the feedback screens find their player through this row, so it is
          // set before proceeding. With no entries the press goes back instead.
          recent->selected = item;
          result = kShellResultProceed;
        } else {
          result = kShellResultBack;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (in_call && LatchButtonPress(kMenuRightTrigger)) {
        choice = 2;
        result = kShellResultProceed;
      }
      return;
    }
    case kRecentPlayersAction: {
      if (page == nullptr) return;
      CRecentPlayers* recent = CRecentPlayers::Get();
      if (TakeEither(kMenuAction, kMenuStart)) {
        // Without a recent-players object the rows work on a default user, which keeps the calls
        // below free of null checks.
        const OnlineUser user = recent != nullptr ? RecentPlayerUser(*recent) : OnlineUser();
        switch (item) {
          case 0:
            // Rows 0 to 2 act without setting a result, so the menu stays open after them. Only
            // row 3, with choice 1, leaves it.
            online.SendFriendRequest(user);
            break;
          case 1:
            online.WithdrawFriendRequestByUser(user);
            break;
          case 2:
            // Reads the present state and stores its opposite, so the one row both mutes and
            // unmutes.
            online.GetMuteList().SetMuted(user, !online.GetMuteList().IsMuted(user));
            break;
          case 3:
            choice = 1;
            result = kShellResultProceed;
            break;
          default:
            break;
        }
      } else if (LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuBButton)) {
        result = kShellResultProceed;
      }
      return;
    }
    case kRecentPlayersFeedback: {
      if (page == nullptr) return;
      CRecentPlayers* recent = CRecentPlayers::Get();
      if (TakeEither(kMenuAction, kMenuStart)) {
        // Stored before leaving because the confirmation screen reads it to find the feedback
        // kind.
        if (recent != nullptr) recent->feedback_choice = static_cast<uint32_t>(item);
        // Rows 0 and 1 are sent at once, as kinds 6 and 5, and give choice 0. The other rows send
        // nothing yet and give choice 1; their feedback goes out from the confirmation screen.
        if (item == 0 || item == 1) {
          SendRecentFeedback(kFeedbackKindOfChoice[item]);
          choice = 0;
        } else {
          choice = 1;
        }
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuBButton)) {
        result = kShellResultProceed;
      }
      return;
    }
    case kRecentFeedbackConfirm:
    case kMessageFeedbackConfirm:
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (item == 0) {
          result = kShellResultBack;
        } else if (item == 1) {
          // Two screens share this answer. The message one reports the current friend with the
          // fixed kind. The recent-player one maps the stored choice through the table, so choice
          // 2 sends kind 0 and choice 6 sends kind 3. The range check keeps the index inside the
          // table's seven entries and leaves out choices 0 and 1, which were sent already.
          if (screen == kMessageFeedbackConfirm) {
            const OnlineUser user = CurrentFriendUser();
            online.SendPlayerFeedback(static_cast<uint32_t>(user.player_id), user.user_id, user.user_flags,
                                      kMessageFeedbackKind);
          } else if (const CRecentPlayers* recent = CRecentPlayers::Get()) {
            if (recent->feedback_choice >= 2 && recent->feedback_choice <= 6)
              SendRecentFeedback(kFeedbackKindOfChoice[recent->feedback_choice]);
          }
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kMessageFeedback:
      if (TakeEither(kMenuStart, kMenuAction)) {
        // Other rows take the press without a result, so the screen stays.
        if (item == 0) result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kMessageSummary:
      // A finished text is handled before any button. The flag is cleared first so that one entry
      // prepares one message, and the friend is copied before the message because the message is
      // addressed from that copy.
      if (data.Flag(kShellFlagMessageEntered)) {
        data.SetFlag(kShellFlagMessageEntered, false);
        CopyCurrentFriend();
        PrepareMessageToFriendCopy(data.message_text);
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (LatchButtonPress(kMenuDelete)) {
        choice = 1;
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuYButton)) {
        choice = 2;
        result = kShellResultProceed;
      }
      return;
    case kVoiceReplayer:
    case kVoicePlayer:
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (item == 0 || item == 1) {
          // The choice is simply the row, 0 or 1; other rows are ignored.
          choice = static_cast<uint32_t>(item);
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kVoiceRecordingFirst:
    case kVoiceRecordingSecond:
    case kAttachMessage:
    case kVoiceRecorder:
    case kVoicePostRecording:
      // Checked on every call, so these five screens go back without a press as soon as voice
      // recording is not available.
      if (!UIVoiceCheck()) {
        result = kShellResultBack;
        return;
      }
      if (screen == kVoiceRecordingFirst) {
        HandleYesNo();
        return;
      }
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (screen == kAttachMessage) {
          if (item == 1) {
            // Row 1 goes on without a voice message. A pending invitation was put off by the
            // friends action menu, so it has to be sent here or it would be lost.
            if (g_attach_mode == 2) online.InviteFriendToGame(FriendSlot(CurrentFriendIndex()));
            result = kShellResultBack;
          } else {
            if (g_attach_mode == 2) PublishFirstFriendName(data.remembered_friend_name);
            choice = 0;
            result = kShellResultProceed;
          }
        } else if (screen == kVoicePostRecording) {
          if (item == 0 || item == 1) {
            // Shifted by one, so rows 0 and 1 give choices 1 and 2. Choice 0 is left for row 2,
            // which prepares the message.
            choice = static_cast<uint32_t>(item) + 1;
            result = kShellResultProceed;
          } else if (item == 2) {
            choice = 0;
            // Same order as on the summary screen: copy the friend, then prepare. The summary text
            // is empty here.
            CopyCurrentFriend();
            PrepareMessageToFriendCopy(u"");
            result = kShellResultProceed;
          } else if (item == 3) {
            result = kShellResultBack;
          }
        } else if (item == 0) {
          // Reached by the second recording screen and the recorder, where only row 0 does
          // anything.
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    default:
      // Screens not listed above are left to the flow's own handler.
      HandleOwnScreen();
      return;
  }
}
