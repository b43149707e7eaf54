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
#include "online/match_search.h"
#include "online/message_list.h"
#include "online/online_sign_in.h"
#include "online/online_types.h"
#include "online/stats_board.h"
#include "online/voice_chat.h"
#include "platform/network/network.h"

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
  // Readies the message the sending screens send: to `recipient`, a game
  // invitation when `attach_mode` is 2 (the friend menu's invitation
  // through the attach screen), else a plain message; `text` is the summary
  // the player typed (at most 255 characters kept), `value` goes with it.
  void PrepareMessage(const OnlineUser& recipient, uint32_t attach_mode, const char16_t* text, uint32_t value);
  // The mute list, started when it is not yet.
  CMuteList& GetMuteList();
  // Feedback about a player: a complaint or a compliment of `kind`; false
  // (reported) when the service cannot take it. A running feedback task
  // is closed first.
  bool SendPlayerFeedback(uint32_t user, uint64_t user_id, uint32_t user_flags, uint32_t kind);
  void UpdateFeedback();

  // The hosted session and the match searches (online_matchmaking.cpp;
  // what reads the game's match record and the network session is in
  // net/online_match_calls.cpp).
  // Creates the hosted session of the match about to be hosted on
  // `level_value` (attribute 1); false when not signed in or refused.
  bool CreateHostedSession(uint32_t level_value);
  // Deletes the hosted session on the service, waiting (bounded) for it.
  bool DeleteHostedSession();
  bool LeaveSession(bool delete_hosted);
  bool IsHosting() const { return hosted.IsReadyOrUpdating(); }
  // A player joined or left the hosted match: the slot counts published.
  bool PlayerJoinedHostedSession();
  bool PlayerLeftHostedSession();
  // The host's 19-byte quality reply: byte 16 bit 0 voice on the host.
  void PublishHostQuality(bool voice);
  bool StartQuickMatch();
  bool UpdateQuickMatch();
  void CancelQuickMatch();
  const CMatchSearch& GetQuickMatchResults() const { return quick_match; }
  // CustomMatch on `level_value` (0: any level) with the search criteria of
  // the match record.
  bool StartCustomMatch(uint32_t level_value);
  bool UpdateCustomMatch();
  void CancelCustomMatch();
  const CMatchSearch& GetCustomMatchResults() const { return custom_match; }
  // The result named by search kind and index; nullptr when none.
  const MatchResult* FindMatchResult(MatchResultRef ref) const;
  // Asks the host of the result named by `ref` to take this console (the
  // network session's non-blocking join: its answer comes in the session's
  // Pump, over the joining screen's frames); false when none was asked.
  bool JoinMatchResult(MatchResultRef ref);
  // The UI manager's chosen match (its search result), joined.
  void JoinChosenMatch();
  // Joins the session `session_id` hosted at `host` (its level, when not
  // 0, must be `expected_level`): the searches end, the presence says
  // playing and joinable, and the network session asks the host; its answer
  // comes over the joining screen's frames. False when it could not ask.
  bool JoinSession(const uint8_t session_id[8], const platform::NetAddress4& host, uint32_t expected_level);
  // Statistics and leaderboards (stats_board.h; the upload's row is
  // composed from the score keeper in net/online_match_calls.cpp).
  void BeginStatsUpload();
  bool UpdateStatsUpload();
  bool IsStatisticsUploadRunning() const { return stats.owner == CStatsBoard::kUpload; }
  bool SelectLeaderboard(uint32_t campaign_number);
  bool UpdateLeaderboard();
  bool ReadFriendsStats();
  // Starts the look-up of `user`'s rank (the signed-in player when null) on
  // `board`; LookedUpRank answers once it came.
  bool LookUpUserRank(const OnlineUser* user, uint32_t board);
  int32_t GetRowFeatCount(uint32_t row, uint32_t feat) const { return stats.RowFeatCount(row, feat); }
  // The leaderboard of a campaign of the campaign list (its number + 1).
  static uint32_t LeaderboardOfCampaign(uint32_t campaign_id);
  // Logs the answered page (the console's and the screens' view).
  void LogLeaderboardPage() const;
  // Set by the console commands: the frame step runs the searches, the
  // page request and the upload they started.
  uint8_t pump_leaderboard = 0;
  uint8_t pump_upload = 0;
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
  CMatchSearch quick_match{CMatchSearch::kQuickMatch};
  CMatchSearch custom_match{CMatchSearch::kCustomMatch};
  // The host's quality reply.
  uint8_t host_quality[CHostedSession::kQualityReplyBytes] = {};
  CStatsBoard stats;
  uint32_t user_index = 0;
  uint32_t presence_flags = 0;
  uint8_t publish_pending = 0;
  // The session voice goes through the service's relay for, and this
  // console's game address in it, published with the presence while no
  // hosted session is (voice_relay_presence.cpp).
  uint8_t voice_session_id[8] = {};
  uint32_t voice_game_address = 0;
  // Publishes them when they changed; true when they are published.
  bool PublishVoiceSession(const uint8_t session_id[8], uint32_t game_address);
  AcceptedInvite launch_invitation;
  uint8_t launch_invitation_present = 0;
  // Set when the title was started by accepting a game invitation.
  bool launched_by_invitation = false;

 private:
  COnlineManager();
  // Publishes the presence flags; true when the library accepted them.
  bool PublishPresence();
  // The searches, page request and upload the console commands started.
  void UpdateMatchmakingPumps();
  // Reports a refused friend action and answers false, else pumps the list.
  bool AfterFriendAction(int32_t code);
};
