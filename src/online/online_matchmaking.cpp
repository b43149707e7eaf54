// The online manager's hosted session, match searches and statistics block
// as the game drives them.
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "online/online_error.h"
#include "online/online_manager.h"

// Works in two steps: hosted.Delete starts the deletion and, when that leaves the state at
// kDeleting, the wait on its task is followed by one hosted.Update, whose answer replaces the
// first one. The call therefore blocks the frame until the task answers or the deadline passes.
bool COnlineManager::DeleteHostedSession() {
  TraceCall("COnlineManager::DeleteHostedSession");
  int32_t answer = hosted.Delete();
  if (answer >= 0 && hosted.state == CHostedSession::kDeleting) {
    // The delete is waited for in place, up to the library's deadline.
    platform::OnlineLibrary::Get().WaitTask(hosted.task, [](int32_t a) { return a != 0; });
    answer = hosted.Update();
  }
  if (answer < 0) RecordOnlineError(static_cast<uint32_t>(answer));
  // From here on the outcome no longer matters: the local session, its id and the two presence
  // flags are dropped even when the service refused, and only the return value tells the caller.
  hosted.Reset();
  std::memset(hosted.session_id, 0, sizeof(hosted.session_id));
  SetPresenceFlag(kPresenceJoinable, false);
  SetPresenceFlag(kPresencePlaying, false);
  publish_pending = 0;
  LOG_INFO("online", "hosted session deleted%s", answer >= 0 ? "" : " (the service did not confirm)");
  return answer >= 0;
}

// The answer of DeleteHostedSession is dropped here, so leaving succeeds even when the service did
// not confirm the deletion.
bool COnlineManager::LeaveSession(bool delete_hosted) {
  TraceCall("COnlineManager::LeaveSession");
  if (delete_hosted) DeleteHostedSession();
  std::memset(hosted.session_id, 0, sizeof(hosted.session_id));
  // Reached with a live session mainly when delete_hosted is false: the session stays on the
  // service but is published as no longer joinable.
  if (hosted.IsReadyOrUpdating()) {
    hosted.SetAttribute(CHostedSession::kJoinable, 0);
    hosted.PublishUpdate();
  }
  SetPresenceFlag(kPresenceJoinable, false);
  SetPresenceFlag(kPresencePlaying, false);
  return true;
}

// The private-mode bit in the statistics block tells the hosted session which kind of slot the
// player takes; PlayerLeftHostedSession reads the same bit, so it must not change while players
// are in the match or the counts drift.
bool COnlineManager::PlayerJoinedHostedSession() {
  if (initialised == 0) return false;
  hosted.PlayerJoined((stats.flags & CStatsBoard::kPrivateMode) != 0);
  return hosted.PublishUpdate() >= 0;
}

bool COnlineManager::PlayerLeftHostedSession() {
  if (initialised == 0 || !IsSignedIn()) return false;
  hosted.PlayerLeft((stats.flags & CStatsBoard::kPrivateMode) != 0);
  return hosted.PublishUpdate() >= 0;
}

void COnlineManager::PublishHostQuality(bool voice) {
  std::memset(host_quality, 0, sizeof(host_quality));
  host_quality[16] = voice ? 0x01 : 0x00;
  host_quality[17] = static_cast<uint8_t>(host_quality[17] & 0x80);
  hosted.SetQosData(sizeof(host_quality), host_quality);
}

namespace {
// One step of a search as its screen drives it; `quick` goes on to the
// done-state tests in the same call.
bool UpdateSearch(COnlineManager& online, CMatchSearch& search, bool quick) {
  // The range test relies on the numeric order of the states, with kSearching first and kMeasuring
  // last among the running ones.
  if (search.state >= CMatchSearch::kSearching && search.state <= CMatchSearch::kMeasuring) {
    // Stepping the search also steps the sign-in, and the sign-in can end inside that call while
    // still answering true, which is why IsSignedIn is asked afterwards.
    if (!online.sign_in.Update() || search.cancelled != 0 || !online.IsSignedIn()) {
      search.cancelled = 0;
      search.Cancel();
      return false;
    }
    const int32_t answer = search.Update();
    // A negative answer is recorded only once the search has come to kDone.
    if (answer < 0 && search.state == CMatchSearch::kDone) RecordOnlineError(static_cast<uint32_t>(answer));
    // A custom search stops here after its step, so its finished state is looked at on the next
    // call; a quick search that has just finished falls through and is measured in this one.
    if (!quick) return true;
    if (search.state >= CMatchSearch::kSearching && search.state <= CMatchSearch::kMeasuring) return true;
  }
  if (search.result < 0) return true;
  if (search.result_count == 0) return false;
  search.Remeasure();
  return false;
}

// The flag outlasts this call: if the next UpdateSearch still finds the search running, it clears
// the flag, cancels again and answers false.
void CancelSearch(CMatchSearch& search) {
  search.Cancel();
  search.cancelled = 1;
}
}  // namespace

bool COnlineManager::UpdateQuickMatch() { return UpdateSearch(*this, quick_match, true); }
bool COnlineManager::UpdateCustomMatch() { return UpdateSearch(*this, custom_match, false); }
void COnlineManager::CancelQuickMatch() { CancelSearch(quick_match); }
void COnlineManager::CancelCustomMatch() { CancelSearch(custom_match); }

// The pointer leads into the search's own results, so it is good only until that search changes
// them. An index equal to the count is refused: with 3 results, index 3 gives nullptr.
const MatchResult* COnlineManager::FindMatchResult(MatchResultRef ref) const {
  const CMatchSearch* search = ref.kind == CMatchSearch::kQuickMatch    ? &quick_match
                               : ref.kind == CMatchSearch::kCustomMatch ? &custom_match
                                                                        : nullptr;
  if (search == nullptr || ref.index >= search->result_count) return nullptr;
  return &search->results[ref.index];
}

bool COnlineManager::SelectLeaderboard(uint32_t campaign_number) {
  const bool friends = (stats.flags & CStatsBoard::kFriendsMode) != 0;
  return stats.SelectBoard(campaign_number, SignedInUser(), friends ? &GetFriendsList() : nullptr);
}

bool COnlineManager::UpdateLeaderboard() { return stats.StepPage(); }

bool COnlineManager::ReadFriendsStats() {
  // Called before friend_list is read below, so whatever the accessor does to the list has been
  // done by then.
  GetFriendsList();
  return stats.ReadFriends(SignedInUser(), friend_list);
}

// Only starts the request; UpdateMatchmakingPumps steps it for as long as kLookUp owns the
// statistics block.
bool COnlineManager::LookUpUserRank(const OnlineUser* user, uint32_t board) {
  return stats.StartRankLookUp(user != nullptr ? *user : SignedInUser(), board);
}

void COnlineManager::LogLeaderboardPage() const {
  LOG_INFO("online", "leaderboard %u: %u row(s) of %u", stats.board, stats.rows_answered, stats.board_size);
  // Bounded by the row array as well as by the answered count.
  for (uint32_t i = 0; i < stats.rows_answered && i < CStatsBoard::kMaxRequests; ++i) {
    const CStatsBoard::Row& row = stats.rows[i];
    std::string name;
    // A name may fill all kNameChars without a terminating zero. Units from 0x80 up are logged as
    // a question mark, so 0xE9 becomes '?'.
    for (uint32_t c = 0; c < CStatsBoard::kNameChars && row.name[c] != 0; ++c)
      name += row.name[c] < 0x80 ? static_cast<char>(row.name[c]) : '?';
    LOG_INFO("online", "rank %d: %s, rating %lld, %lld match(es), medals %lld/%lld/%lld/%lld, reprimands %lld",
             row.Rank(), name.c_str(), static_cast<long long>(row.values[CStatsBoard::kRatingIndex]),
             static_cast<long long>(row.values[0]), static_cast<long long>(row.values[1]),
             static_cast<long long>(row.values[2]), static_cast<long long>(row.values[3]),
             static_cast<long long>(row.values[4]), static_cast<long long>(row.values[5]));
  }
}

void COnlineManager::UpdateMatchmakingPumps() {
  // A search runs until its hosts were measured once.
  for (CMatchSearch* search : {&quick_match, &custom_match}) {
    const bool running = search->state >= CMatchSearch::kSearching && search->state <= CMatchSearch::kMeasuring;
    // Finished with matches but no probes yet: one more update call takes UpdateSearch past its
    // running branch to Remeasure.
    const bool unmeasured =
        search->state == CMatchSearch::kDone && search->LastProbes() == 0 && search->result_count != 0;
    if (!running && !unmeasured) continue;
    // A measurement runs to its end (the search screen's update would start
    // the next one).
    if (search->state == CMatchSearch::kMeasuring)
      search->Update();
    else if (search == &quick_match)
      UpdateQuickMatch();
    else
      UpdateCustomMatch();
    // Both conditions hold only on the step that ends the measurement; on later frames the search
    // is neither running nor unmeasured and is skipped above, so the line is logged once.
    if (search->state == CMatchSearch::kDone && search->LastProbes() == platform::kLookupProbes)
      LOG_INFO("online", "%s: %u match(es) found and measured",
               search == &quick_match ? "QuickMatch" : "CustomMatch", search->result_count);
  }
  if (stats.owner == CStatsBoard::kLookUp) stats.StepPage();
  // False from the step means the page request is over, so the flag is cleared and the page logged
  // once.
  if (pump_leaderboard != 0 && !UpdateLeaderboard()) {
    pump_leaderboard = 0;
    LogLeaderboardPage();
  }
  if (pump_upload != 0 && !UpdateStatsUpload()) pump_upload = 0;
}
