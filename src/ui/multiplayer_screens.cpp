// The multiplayer screens' callbacks that the session and the online
// manager can run as they stand: the online sign-in (95), the level check
// of the match settings (103), the local-link match list (104, 109), the
// join (107), the kick (124) and the lobby's end (127).
#include "app/profile/campaign_list.h"
#include "app/profile/shell_bank.h"
#include "core/debug/log.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kOnlineSignInMs = 30000;
constexpr uint32_t kJoinMs = 15000;

}  // namespace

int32_t CUIManager::CheckMatchLevel(uint32_t level_id) {
  // The level is looked up in the campaign list only: a match's level id
  // never names a file.
  const CCampaignList& list = CCampaignList::Get();
  if (!list.ContainsLevel(level_id)) return kLevelMissing;
  const CampaignEntry* campaign = list.FindCampaign(list.FindCampaignOfLevel(level_id));
  if (campaign == nullptr) return kLevelMissing;
  if (campaign->ContentName() == nullptr) return kUIResultDone;
  // A downloaded campaign is listed only while its content is present.
  SetSelectedCampaign(level_id);
  return kLevelDownloadable;
}

void CUIManager::EnterOnlineSignIn() {
  result = kUIResultDone;
  timeout_armed = 1;
  timeout_timer.Start(kOnlineSignInMs);
}

void CUIManager::EventOnlineSignIn(uint32_t event, uint32_t, uintptr_t) {
  COnlineManager& online = COnlineManager::Get();
  if (event == kUIEventBack) {
    online.StopMessagesAndFriends();
    result = kUIResultLinkLost;
    return;
  }
  if (online.IsSignedIn()) {
    // The friend list (and its notices) starts with the sign-in.
    online.GetFriendsList();
    result = kUIResultDone;
    return;
  }
  online.Update();
  if (online.IsSignedOut()) result = kUIResultBack;
}

void CUIManager::EnterMatchSettings() {
  option_bits = static_cast<uint8_t>(option_bits & ~kOptionJoinWaitsForLevelCheck);
  result = kUIResultDone;
}

void CUIManager::EventMatchSettings(uint32_t event, uint32_t value, uintptr_t extra) {
  EventChoice(event, value, extra);
  if (result != kUIResultDone) return;
  result = CheckMatchLevel(selected_level);
  LOG_INFO(logcat::kUI, "match settings: level %08X checked, result %d", selected_level, result);
}

void CUIManager::EnterLanGames() {
  lan_mode = 1;
  in_multiplayer = 1;
  kicked_by_host = 0;
  option_bits = static_cast<uint8_t>(option_bits & ~(kOptionJoinWaitsForLevelCheck | kOptionHostLost));
  entry_countdown = kSearchCountdown;
  result = kUIResultDone;
}

void CUIManager::EnterMatchList() {
  if (lan_mode != 0) {
    option_bits = static_cast<uint8_t>(option_bits & ~(kOptionJoinWaitsForLevelCheck | kOptionHostLost));
    in_multiplayer = 1;
    entry_countdown = kSearchCountdown;
  }
  result = kUIResultDone;
}

void CUIManager::EventMatchList(uint32_t event, uint32_t value, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  if (lan_mode != 0 && entry_countdown == 1) {
    SetSelectedCampaign(match_search_level);
    session.StartSearch(false);
  }
  if (entry_countdown > 0) return;
  // The hosts that answered are listed as they come.
  if (lan_mode != 0) session.ListenForHosts();
  screen_context = &session.session_list;
  if (event == kUIEventBack && result == kUIResultNothing) {
    if (lan_mode == 0) COnlineManager::Get().LeaveSession(false);
    session.Reset();
    session.StartNetwork();
    result = kUIResultBack;
    return;
  }
  if (event != kUIEventSelect) return;
  const uint32_t row = value >> 16;
  if (row == 0) {
    // Not a row of the list: the screen's own choices, wrapping at 16.
    result = static_cast<int32_t>((value + 5) % 16);
    return;
  }
  if (row > session.session_list.count || row > CSessionList::kRecords) {
    LOG_WARN(logcat::kUI, "match %u chosen of %u listed: ignored", row, session.session_list.count);
    return;
  }
  const SessionListRecord& found = session.session_list.records[row - 1];
  chosen_match = ChosenMatch{};
  for (uint32_t i = 0; i + 1 < kNameTextChars; ++i) chosen_match.name[i] = found.name[i];
  chosen_match.words[0] = found.level_id;
  chosen_match.words[1] = found.players;
  chosen_match.words[2] = found.maximum;
  chosen_match.words[3] = found.quality;
  chosen_match.bytes[0] = found.closed;
  result = CheckMatchLevel(found.level_id);
  if (result == kUIResultDone) {
    SetNameText(chosen_match.name);
    if (lan_mode == 0) COnlineManager::Get().JoinChosenMatch();
  } else if (result == kLevelDownloadable) {
    option_bits |= kOptionJoinWaitsForLevelCheck;
  }
  LOG_INFO(logcat::kUI, "match %u chosen (level %08X): result %d", row, found.level_id, result);
}

void CUIManager::EnterMatchJoining() {
  option_bits = static_cast<uint8_t>(option_bits & ~kOptionHostLost);
  result = kUIResultDone;
  lobby_counter = 0;
  match_counter = 0;
  kicked_by_host = 0;
  timeout_armed = 1;
  timeout_timer.Start(kJoinMs);
}

void CUIManager::EventMatchJoining(uint32_t, uint32_t, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  const uint32_t type = session.GameType();
  if (type == CNetSession::kModeInSession) {
    if ((option_bits & kOptionFriendJoinWaitsForLevelCheck) == 0) {
      result = kUIResultDone;
      return;
    }
    option_bits = static_cast<uint8_t>(option_bits & ~kOptionFriendJoinWaitsForLevelCheck);
    result = CheckMatchLevel(session.selected_level);
    if (result == kLevelMissing) session.LeaveMatch();
    return;
  }
  if (type == CNetSession::kModeIdle || timeout_timer.IsExpired()) {
    if (type != CNetSession::kModeIdle) LOG_WARN(logcat::kUI, "join not in session after %u ms: given up", kJoinMs);
    result = kUIResultBack;
    session.Reset();
    session.StartNetwork();
    return;
  }
  session.Pump();
}

void CUIManager::EventKickPlayer(uint32_t event, uint32_t, uintptr_t extra) {
  if (event == kUIEventSelect) {
    const uint32_t player = static_cast<uint32_t>(extra);
    const bool kicked = CNetSession::Get().KickPlayer(player);
    LOG_INFO(logcat::kUI, "player %u kicked: %s", player, kicked ? "told" : "refused");
    result = kUIResultDone;
  }
  if (event == kUIEventBack) result = kUIResultBack;
}

void CUIManager::EnterLobbyEnd() {
  CNetSession::Get().end_of_match = 1;
  result = kUIResultDone;
  CCampaignList& list = CCampaignList::Get();
  if (list.ContainsLevel(selected_level)) {
    const uint32_t campaign = list.FindCampaignOfLevel(selected_level);
    ShellBankReload(list, campaign, static_cast<int32_t>(CCampaignList::GetLevelIndex(list.FindCampaign(campaign),
                                                                                       selected_level)),
                    0);
  }
  ++lobby_counter;
}

void CUIManager::NoteMatchStarted() {
  ++match_counter;
  lobby_player_count = static_cast<uint32_t>(CNetSession::Get().slots.PlayerCount());
  LOG_INFO(logcat::kUI, "match %u started from the lobby with %u player(s)", match_counter, lobby_player_count);
}
