#pragma once
// The console build of the UI manager, the one instance: the platform's
// system screens (sign-in, accounts, friends and recent players, messages,
// the network-error screen, invitations), the five platform queries, the
// handling of online errors, and the screen flow with its two stacks: the
// return stack through which sub-flows (options, battle drills, accounts,
// the match lobby) say where to continue, and the saved stack through which
// overlays bring the player back to wherever they were.
#include <cstdint>

#include "core/time/perf_timer.h"
#include "online/online_types.h"
#include "ui/ui_manager.h"

class CConsoleUIManager final : public CUIManager {
 public:
  // Both stacks hold four entries; a push onto a full stack is refused.
  static constexpr uint32_t kReturnEntries = 4;
  static constexpr uint32_t kSavedEntries = 4;
  static constexpr uint32_t kNoticeMs = 3000;
  static constexpr uint32_t kSignInTimeoutMs = 30000;
  // Status flags.
  static constexpr uint8_t kStatusNoticePending = 1u << 1;
  static constexpr uint8_t kStatusTitleUpdate = 1u << 2;
  static constexpr uint8_t kStatusEndsOnlineSession = 1u << 3;
  static constexpr uint8_t kStatusLevelPaused = 1u << 4;
  static constexpr uint8_t kStatusMenuOpen = 1u << 5;
  // The network-error screen holds a running level (bit 0, unused else).
  static constexpr uint8_t kStatusLevelHeld = 1u << 0;
  static constexpr uint8_t kStatusFriendChosen = 1u << 6;
  static constexpr uint8_t kStatusLeaveConfirmed = 1u << 7;
  // Handling flags.
  static constexpr uint8_t kHandlingError = 1u << 0;
  static constexpr uint8_t kHandlingInvitation = 1u << 1;
  static constexpr uint8_t kHandlingFriendsOpen = 1u << 2;
  static constexpr uint8_t kHandlingFriendsInUse = 1u << 3;

  struct ReturnEntry {
    int32_t continue_screen = -1;
    int32_t continue_state = -1;
    int32_t back_screen = -1;
    int32_t back_state = -1;
  };
  struct SavedEntry {
    int32_t screen = -1;
    int32_t state = -1;
  };

  CConsoleUIManager();

  bool IsTalkerRegistered(const OnlineUser& user) override;
  bool SetTalkerFlags(const OnlineUser& user, uint32_t flags) override;
  bool IsPresenceFlagSet() override;
  bool IsFriendFlagSet(uint32_t friend_index) override;
  bool IsFriendFlagSetByUser(const OnlineUser& user) override;
  // The talker flag SetTalkerFlags stores.
  static constexpr uint32_t kTalkerFlagMuted = 1u << 0;
  // An invitation's addressee, its two words (the attach mode, 2 for a game
  // invitation, and the value sent with it) and its text (at most 255
  // characters kept) go to the online manager's message to send.
  void SetInvitationDetails(const OnlineUser& user, uint32_t attach_mode, uint32_t value, const char16_t* text);
  // The console update (notices, progress), then the base update.
  void Update(uint32_t event, uint32_t value, uintptr_t extra) override;
  void RunScreenFlow(bool push, uint32_t value) override;
  void HandleOnlineError() override;

  // Leave the title: for the system dashboard with a 3072-byte record whose
  // first word is the reason (7 creates an account), for the downloader
  // title image with its record, or for the title update. Each logs its
  // record and ends the program through the state manager with its own exit
  // status; a hand-off the platform refuses is recorded as an online error.
  void LaunchDashboard(int32_t reason);
  void LaunchDownloader();
  void StartTitleUpdate();
  static constexpr const char* kDownloaderImage = "d:\\downloader.xbe";

  // Friend-list operations. An index below 0 addresses entry 0, one of 100
  // or more entry 99; nothing is done for an entry not below the count.
  static int32_t ClampFriendIndex(int32_t index);
  // Copies entry n into the chosen friend (status flag 6).
  bool ChooseFriend(int32_t index);
  // Whether every bit of `mask` is set in the entry's state word.
  bool FriendFlagsSet(int32_t index, uint32_t mask) const;
  // Invites the chosen friend into this game.
  bool InviteChosenFriend();
  // The 4 buttons entered on the passcode screen.
  void SetPasscodeEntry(const uint8_t (&entered)[4]);

  // Back to the state at start-up: screen 0, state 0, result 4, both stacks
  // empty, no host lost, the first update still to come.
  void ResetFlow();

  const ReturnEntry& ReturnStackEntry(uint32_t index) const { return return_stack_[index % kReturnEntries]; }
  const SavedEntry& SavedStackEntry(uint32_t index) const { return saved_stack_[index % kSavedEntries]; }

  uint8_t status_flags = 0;
  uint8_t handling_flags = 0;
  CPerfTimer notice_timer{kNoticeMs};
  // The friends asking to be friends and the friends inviting to a game at
  // the last update: one more raises the friend-request notice (option bit
  // 2) or the invitation notice (option bit 3).
  uint32_t friend_requests_seen = 0;
  uint32_t game_invites_seen = 0;
  // Raises the notices of new friend requests and invitations in the online
  // manager's friend list; signed out, both counts start again from 0.
  void RaiseFriendNotices(bool signed_in);
  int32_t error_result = kUIResultDone;
  uint32_t host_lost_to_apply = 0;
  int32_t dashboard_reason = -1;
  // Set at start-up and cleared on the first entry of screen 173.
  uint8_t silent_login_first_visit = 1;
  FriendRecord chosen_friend;
  OnlineAccount chosen_account;
  uint8_t passcode_entry[4] = {};
  // A voice message plays or records for at most this long.
  static constexpr uint32_t kVoiceMessageMs = 15000;
  // The message list's entry the receiving screen opened (-1 none).
  int32_t chosen_message = -1;

 private:
  // Makes the screen current and moves to the state, logging the change.
  void Go(uint32_t screen, uint32_t state, uint32_t timeout_ms);
  void EmptyStacks();
  bool PopReturn(ReturnEntry* entry);
  bool PopSaved(SavedEntry* entry);

  // Console screens.
  void EnterNetworkError();
  // Gives a level the network-error screen paused its pause and menu back.
  void RestoreHeldLevel();
  void EnterChooseAccount();
  void EventChooseAccount(uint32_t event, uint32_t value, uintptr_t extra);
  void EventPasscode(uint32_t event, uint32_t value, uintptr_t extra);
  void EventNetworkError(uint32_t event, uint32_t value, uintptr_t extra);
  void EventCreateAccount(uint32_t event, uint32_t value, uintptr_t extra);
  void EventDownloadableContent(uint32_t event, uint32_t value, uintptr_t extra);
  // The lobby's faction screen (118): the presence of a player in a match.
  void EnterLobbyFaction();
  void EnterFriends();
  void EventFriends(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterFriendsClosed();
  void EventFriendsClosed(uint32_t event, uint32_t value, uintptr_t extra);
  void EventLeaveForFriend(uint32_t event, uint32_t value, uintptr_t extra);
  // The message screens: receiving the chosen friend's message (153),
  // playing (155, 164) and recording (157) a voice message, sending (158)
  // and the choice after a recording (162).
  void EnterMessageReceiving();
  void EventMessageReceiving(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterVoicePlayback();
  void EventVoicePlayback(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterVoiceRecording();
  void EventVoiceRecording(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterMessageSending();
  void EventMessageSending(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterSignedInDone();
  void EventRecordedChoice(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterJoinFriend();
  void EnterSilentLogin();
  void EventSilentLogin(uint32_t event, uint32_t value, uintptr_t extra);
  void EnterStartUpLogin();
  void EventStartUpLogin(uint32_t event, uint32_t value, uintptr_t extra);
  void EventInvitation(uint32_t event, uint32_t value, uintptr_t extra);

  ReturnEntry return_stack_[kReturnEntries];
  SavedEntry saved_stack_[kSavedEntries];
  uint8_t sign_in_started_ = 0;
  uint8_t resumed_from_downloader_ = 0;
};
