#pragma once
// The online-services manager: the one object through which the game uses
// the online service. It holds the signed-in player's online state (the
// sign-in and presence, the friend list, messages and mute list, the hosted
// session and the match searches, statistics) and is pumped once a frame.
//
// It lives in static storage and holds nothing from the engine heap; the
// program shuts it down explicitly (Shutdown) before the network session
// and before exit, never from a static destructor.
#include <cstdint>

#include "core/time/perf_timer.h"
#include "online/friend_list.h"
#include "online/hosted_session.h"
#include "online/message_list.h"
#include "online/online_sign_in.h"
#include "online/online_types.h"
#include "online/stats_board.h"
#include "online/voice_chat.h"

// The game invitation accepted before the title started: the inviting
// friend's record, whose session id is the session to join.
struct AcceptedInvite {
  FriendRecord host;
};

class COnlineManager {
 public:
  // Sign-in states.
  static constexpr uint32_t kSignInIdle = COnlineSignIn::kSignedOut;
  static constexpr uint32_t kSignedIn = COnlineSignIn::kSignedIn;
  // The downloader's launch marker ("10ld" as a little-endian word).
  static constexpr uint32_t kDownloaderMarker = 0x646C3031u;

  static COnlineManager& Get();

  // Slot 0: the frame step.
  void Update();
  bool IsSignedIn() const { return sign_in.state == COnlineSignIn::kSignedIn; }
  bool IsSignedOut() const { return sign_in.state == COnlineSignIn::kSignedOut; }
  // Kept for the callers that ask whether nothing runs.
  bool IsIdle() const { return IsSignedOut(); }
  bool IsAvailable() const { return true; }
  void SignOut();
  void Shutdown();
  bool IsInitialised() const { return initialised != 0; }

  // Sign-in and presence.
  bool SignInAccount(const OnlineAccount& account);
  bool ResumeDownloaderSignIn();
  bool StartAutoSignIn(uint32_t port) { return sign_in.StartAutoSignIn(port); }
  bool SetPresenceFlag(uint32_t mask, bool on);
  void PublishVoicePresence(bool voice);
  void SetJoinable(bool joinable);
  uint32_t PresenceFlags() const { return presence_flags; }
  // The stored accounts (count and records); asks the library unless a
  // refresh without `force` comes within 1000 ms of the last.
  uint32_t RefreshStoredAccounts(bool force);
  const OnlineAccount* FindInvitedAccount();
  const char* GetInvitedAccountName();

  // Friends and game invitations.
  CFriendList& GetFriendsList();
  void GetFriendUser(OnlineUser& out, int32_t index) const;
  int32_t FindFriend(const OnlineUser& user) const;
  uint32_t GetFriendCount() const { return friend_list.count; }
  bool IsFriendOnline(int32_t index) const;
  bool IsFriend(const OnlineUser& user) const { return FindFriend(user) != -1; }
  bool SendFriendRequest(const OnlineUser& user);
  bool RemoveFriend(int32_t index);
  bool AcceptFriendRequest(int32_t index);
  bool DeclineFriendRequest(int32_t index, bool block);
  bool WithdrawFriendRequest(int32_t index);
  bool WithdrawFriendRequestByUser(const OnlineUser& user);
  bool InviteFriendToGame(int32_t index);
  bool AnswerGameInvite(int32_t index, uint32_t answer);
  bool RevokeGameInvites();
  bool JoinFriendSession(const FriendRecord& record);
  void StopMessagesAndFriends();

  // Messages, the mute list and feedback.
  CMessageList& GetMessageList() { return messages; }
  // The mute list, started when it is not yet.
  CMuteList& GetMuteList();
  // Feedback about a player: a complaint or a compliment of `kind`; false
  // (reported) when the service cannot take it. A running feedback task
  // is closed first.
  bool SendPlayerFeedback(uint32_t user, uint64_t user_id, uint32_t user_flags, uint32_t kind);
  void UpdateFeedback();

  // The hosted session and the searches (not built yet).
  bool LeaveSession(bool delete_hosted);
  void JoinChosenMatch();
  bool IsHosting() const { return hosted.IsReadyOrUpdating(); }
  // Statistics and leaderboards (not built yet).
  void StartLeaderboardRequest() { stats.StartLeaderboardRequest(); }
  bool IsLeaderboardRequestRunning() const { return stats.IsLeaderboardRequestRunning(); }
  void StartStatisticsUpload() { stats.StartStatisticsUpload(); }
  bool IsStatisticsUploadRunning() const { return stats.IsStatisticsUploadRunning(); }
  // The download in progress, in percent.
  uint32_t DownloadPercent() const { return 0; }

  // The user record of the signed-in player.
  OnlineUser SignedInUser() const;
  // A friend's index for its name, -1 when none.
  int32_t FindFriendByName(const char* name) const;

  uint32_t stored_count = 0;
  OnlineAccount stored[platform::kMaxStoredAccounts];
  CPerfTimer refresh_timer;
  uint64_t library_account_reads = 0;  // how often the library was asked
  uint8_t initialised = 0;
  COnlineSignIn sign_in;
  CFriendList friend_list;
  CMessageList messages;
  CMuteList mute_list;
  platform::OnlineTask feedback_task = 0;
  CHostedSession hosted;
  CMatchSearch quick_match;
  CMatchSearch opti_match;
  CStatsBoard stats;
  uint32_t user_index = 0;
  uint32_t presence_flags = 0;
  uint8_t publish_pending = 0;
  AcceptedInvite launch_invitation;
  uint8_t launch_invitation_present = 0;
  // Set when the title was started by accepting a game invitation.
  bool launched_by_invitation = false;

 private:
  COnlineManager();
  // Publishes the presence flags; true when the library accepted them.
  bool PublishPresence();
  // Reports a refused friend action and answers false, else pumps the list.
  bool AfterFriendAction(int32_t code);
};
