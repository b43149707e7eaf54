// The multiplayer screens' callbacks: the online sign-in (95), the level
// check of the match settings (103), the match lists (104, 109), the join
// (107), the quick and custom match searches (108, 110), the match creation
// (112), the kick (124), the lobby (126) and the lobby's end (127); the
// session operations the screens and the front end share.
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "app/profile/shell_bank.h"
#include "core/debug/log.h"
#include "hud/hud_services.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/match_options.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kOnlineSignInMs = 30000;
// EventMatchJoining checks this limit itself, while the sign-in and search handlers below do not
// look at their timer.
constexpr uint32_t kJoinMs = 15000;
constexpr uint32_t kSearchMs = 30000;
// At most this many search answers are read in one frame.
constexpr int kAnswersPerFrame = 8;

// A found online match as the local list's record: its name, level and
// player counts (its host is reached through the online manager).
SessionListRecord RecordOfResult(const MatchResult& found) {
  // At most 31 characters of the name are copied below, so the last of the 32 places is not
  // written here.
  SessionListRecord record;
  for (uint32_t i = 0; i + 1 < 32 && found.name[i] != 0; ++i) record.name[i] = found.name[i];
  record.level_id = static_cast<uint32_t>(found.level);
  // Filled and open places add up to the maximum: 2 public and 1 private filled, with 4 public and
  // 1 private open, make 3 players of 8.
  record.players = found.filled_public + found.filled_private;
  record.maximum = record.players + found.open_public + found.open_private;
  return record;
}

}  // namespace

// The answer is meant to be stored as a screen result: missing when the level or its campaign is
// not listed, done when the campaign has no content name, downloadable otherwise. Only the
// downloadable case also selects the campaign; after a plain done the caller selects it where
// needed.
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

// Polled until the sign-in is decided. Back is looked at first, so it wins even when the sign-in
// has completed in the meantime.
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
  // The manager is only driven from here while not yet signed in. An update that leaves it signed
  // out ends the attempt; otherwise the result stays as it is and the next event tries again.
  online.Update();
  if (online.IsSignedOut()) result = kUIResultBack;
}

void CUIManager::EnterMatchSettings() {
  option_bits = static_cast<uint8_t>(option_bits & ~kOptionJoinWaitsForLevelCheck);
  result = kUIResultDone;
}

void CUIManager::EventMatchSettings(uint32_t event, uint32_t value, uintptr_t extra) {
  EventChoice(event, value, extra);
  // EventChoice has already turned the event into a result. Only an accepted choice goes on to the
  // level check, whose answer then replaces it; any other result passes through unchanged.
  if (result != kUIResultDone) return;
  result = CheckMatchLevel(selected_level);
  LOG_INFO(logcat::kUI, "match settings: level %08X checked, result %d", selected_level, result);
}

void CUIManager::EnterLanGames() {
  // The list, search and creation screens branch on this flag to use either the local link or the
  // online manager.
  lan_mode = 1;
  in_multiplayer = 1;
  kicked_by_host = 0;
  option_bits = static_cast<uint8_t>(option_bits & ~(kOptionJoinWaitsForLevelCheck | kOptionHostLost));
  // EventMatchList starts its search when this count stands at 1 and does nothing else until it
  // has reached 0.
  entry_countdown = kSearchCountdown;
  result = kUIResultDone;
}

void CUIManager::EnterMatchList() {
  // Only on the local link does the list screen start a search of its own, so only there is the
  // countdown set.
  if (lan_mode != 0) {
    option_bits = static_cast<uint8_t>(option_bits & ~(kOptionJoinWaitsForLevelCheck | kOptionHostLost));
    in_multiplayer = 1;
    entry_countdown = kSearchCountdown;
  }
  result = kUIResultDone;
}

void CUIManager::EventMatchList(uint32_t event, uint32_t value, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  // The search begins one count before the handler starts to listen, so answers are only read for
  // a search that is already running.
  if (lan_mode != 0 && entry_countdown == 1) {
    SetSelectedCampaign(match_search_level);
    session.StartSearch(false);
  }
  if (entry_countdown > 0) return;
  // The hosts that answered are listed as they come.
  if (lan_mode != 0) session.ListenForHosts();
  // Set again on each event past the countdown, so the screen shows the list while hosts are still
  // being added.
  screen_context = &session.session_list;
  // Back counts only while nothing has been decided, so it cannot overwrite a choice already made.
  // The online session is left first, then the session is reset and the network started again for
  // the next search.
  if (event == kUIEventBack && result == kUIResultNothing) {
    if (lan_mode == 0) COnlineManager::Get().LeaveSession(false);
    session.Reset();
    session.StartNetwork();
    result = kUIResultBack;
    return;
  }
  if (event != kUIEventSelect) return;
  // The upper 16 bits hold the row, counted from 1: a value of 0x00030000 means row 3, which is
  // record 2.
  const uint32_t row = value >> 16;
  // With row 0 the value itself is the choice, moved up by 5: value 0 gives result 5, and value 11
  // wraps to 0.
  if (row == 0) {
    // Not a row of the list: the screen's own choices, wrapping at 16.
    result = static_cast<int32_t>((value + 5) % 16);
    return;
  }
  // The row comes with the event, so it is held against both the number of matches listed and the
  // size of the record array before it is used as an index.
  if (row > session.session_list.count || row > CSessionList::kRecords) {
    LOG_WARN(logcat::kUI, "match %u chosen of %u listed: ignored", row, session.session_list.count);
    return;
  }
  MatchResultRef ref;
  // Online, row n of the list is taken as result n - 1 of the custom search. On the local link the
  // reference keeps its default value.
  if (lan_mode == 0) ref = {CMatchSearch::kCustomMatch, static_cast<uint8_t>(row - 1)};
  ChooseFoundMatch(session.session_list.records[row - 1], ref);
  LOG_INFO(logcat::kUI, "match %u chosen (level %08X): result %d", row, chosen_match.LevelId(), result);
}

// Shared by the match list and the quick search. The chosen match is rebuilt from nothing, so no
// field of an earlier choice survives, and the level check then decides whether the join goes
// ahead, waits for downloadable content or is dropped.
void CUIManager::ChooseFoundMatch(const SessionListRecord& found, MatchResultRef ref) {
  chosen_match = ChosenMatch{};
  chosen_match.result = ref;
  for (uint32_t i = 0; i + 1 < kNameTextChars; ++i) chosen_match.name[i] = found.name[i];
  chosen_match.words[0] = found.level_id;
  chosen_match.words[1] = found.players;
  chosen_match.words[2] = found.maximum;
  chosen_match.words[3] = found.quality;
  chosen_match.bytes[0] = found.closed;
  result = CheckMatchLevel(found.level_id);
  // Online, the join starts right here. On the local link nothing is requested yet; the quick
  // search sends its own join request after this returns.
  if (result == kUIResultDone) {
    // The match's level is the one this console loads when it starts.
    SetSelectedCampaign(found.level_id);
    SetNameText(chosen_match.name);
    if (lan_mode == 0) COnlineManager::Get().JoinChosenMatch();
  } else if (result == kLevelDownloadable) {
    // The campaign was already selected by CheckMatchLevel; the flag records that the join is
    // still outstanding.
    option_bits |= kOptionJoinWaitsForLevelCheck;
  }
}

void CUIManager::EnterMatchJoining() {
  option_bits = static_cast<uint8_t>(option_bits & ~kOptionHostLost);
  result = kUIResultDone;
  // A join begins a new session, so the lobby and match counts start again and marks of an earlier
  // kick or lost host are removed.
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
    // Without the flag the level was checked before the join. With it, the level is taken from the
    // session and can only be checked now that this console is in it.
    if ((option_bits & kOptionFriendJoinWaitsForLevelCheck) == 0) {
      result = kUIResultDone;
      return;
    }
    // Cleared before the check, so the check runs once for each such join.
    option_bits = static_cast<uint8_t>(option_bits & ~kOptionFriendJoinWaitsForLevelCheck);
    result = CheckMatchLevel(session.selected_level);
    // A match whose level is missing is left at once. With a downloadable level the session is
    // kept and the result tells the screen flow.
    if (result == kLevelMissing) session.LeaveMatch();
    return;
  }
  // Idle means that the join has already ended, and the timer covers one that never gets an
  // answer. Both take the same way out, and only the timeout is logged.
  if (type == CNetSession::kModeIdle || timeout_timer.IsExpired()) {
    if (type != CNetSession::kModeIdle) LOG_WARN(logcat::kUI, "join not in session after %u ms: given up", kJoinMs);
    result = kUIResultBack;
    session.Reset();
    session.StartNetwork();
    return;
  }
  // Reached only while the join is undecided: neither in session, nor idle, nor out of time.
  session.Pump();
}

// The player to kick comes in the extra word, not in the value. A refused kick is only logged; the
// screen is done either way.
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
  // With an unlisted level the game set-up and the shell bank stay as they are, but the lobby
  // visit is still counted below.
  if (list.ContainsLevel(selected_level)) {
    const uint32_t campaign = list.FindCampaignOfLevel(selected_level);
    // The level the match loads when it starts (a joiner's is the host's).
    if (CGameSetup* setup = CGameSetup::Get()) {
      setup->SelectCampaign(campaign);
      setup->SetLevelId(selected_level);
    }
    // The bank is addressed by campaign and by the level's position within that campaign, so the
    // level id is converted first.
    ShellBankReload(list, campaign, static_cast<int32_t>(CCampaignList::GetLevelIndex(list.FindCampaign(campaign),
                                                                                       selected_level)),
                    0);
  }
  ++lobby_counter;
}

void CUIManager::NoteMatchStarted() {
  ++match_counter;
  // The number is taken at the start, so players who leave during the match do not change it.
  lobby_player_count = static_cast<uint32_t>(CNetSession::Get().slots.PlayerCount());
  LOG_INFO(logcat::kUI, "match %u started from the lobby with %u player(s)", match_counter, lobby_player_count);
}

// ---- The searches (108, 110) ----------------------------------------------

void CUIManager::EnterMatchSearch() {
  // Entry of both searches. No query goes out here; the event handlers start the search when the
  // countdown stands at 1.
  timeout_armed = 1;
  timeout_timer.Start(kSearchMs);
  option_bits = static_cast<uint8_t>(option_bits & ~(kOptionJoinWaitsForLevelCheck | kOptionHostLost));
  in_multiplayer = 1;
  kicked_by_host = 0;
  entry_countdown = kSearchCountdown;
  result = kUIResultDone;
}

// Runs the quick search in three steps: start it at count 1, look for a found match from count 0
// on, then choose that match and join it. Until one is found each event ends without touching the
// result.
void CUIManager::EventQuickMatchSearch(uint32_t event, uint32_t, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  COnlineManager& online = COnlineManager::Get();
  if (event == kUIEventBack && result == kUIResultNothing) {
    if (lan_mode == 0) online.CancelQuickMatch();
    session.Reset();
    session.StartNetwork();
    LOG_INFO(logcat::kUI, "quick match: search cancelled");
    result = 5;
    return;
  }
  if (entry_countdown == 1) {
    // On the local link the search looks for the match the list showed
    // when one was chosen there (its name is the name text), else for any.
    if (lan_mode != 0) {
      session.StartSearch(name_text[0] != 0);
      // The query is repeated each second while nothing answered.
      wait_timer.Start(kWaitMs);
    } else {
      online.StartQuickMatch();
    }
  }
  if (entry_countdown > 0) return;
  // The join request made on an earlier event shows up here as the session's mode, and that
  // finishes the screen.
  if (session.GameType() == CNetSession::kModeJoinRequested) {
    result = kUIResultDone;
    return;
  }
  // A found match is taken up only by an idle session, so a second join cannot start while the
  // session is busy with something else.
  if (session.GameType() != CNetSession::kModeIdle) return;
  const SessionListRecord* found = nullptr;
  // Declared outside the branches because found may point to it until the end of the function.
  SessionListRecord online_found;
  MatchResultRef ref;
  if (lan_mode != 0) {
    // Reading stops at the first usable answer, when nothing more has arrived, or after 8 answers,
    // so heavy traffic cannot hold up a frame.
    for (int i = 0; i < kAnswersPerFrame && session.session_found == 0 && session.session_list.count == 0; ++i)
      if (!session.ListenForHosts()) break;
    // A match the session reports as found goes before the first one listed, and the query is
    // repeated only when there is neither.
    if (session.session_found != 0)
      found = &session.found_session;
    else if (session.session_list.count > 0)
      found = &session.session_list.records[0];
    // A query each second until the search ends.
    else if (wait_timer.IsExpired()) {
      session.BroadcastSearchQuery();
      wait_timer.Start(kWaitMs);
    }
  } else {
    // The search is over once its update answers false: its results stay
    // listed while their hosts are measured again.
    const bool searching = online.UpdateQuickMatch();
    const CMatchSearch& search = online.GetQuickMatchResults();
    // Only the first result is used, and only after the update reports that the search is over.
    if (!searching && search.result_count > 0) {
      online_found = RecordOfResult(search.results[0]);
      ref = {CMatchSearch::kQuickMatch, 0};
      found = &online_found;
    }
  }
  if (found == nullptr) return;
  // Copied before ChooseFoundMatch runs, because found can point into the session's own data and
  // the join request below must still reach the same host.
  const platform::NetAddress4 host = found->host;
  ChooseFoundMatch(*found, ref);
  LOG_INFO(logcat::kUI, "quick match: match found (level %08X): result %d", chosen_match.LevelId(), result);
  // Only the local link needs a request here, since ChooseFoundMatch has already started an online
  // join. If the request fails, the session is reset and the screen goes back.
  if (result == kUIResultDone && lan_mode != 0 && !session.RequestJoin(host)) {
    session.Reset();
    session.StartNetwork();
    result = kUIResultBack;
  }
}

void CUIManager::EventCustomMatchSearch(uint32_t event, uint32_t, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  COnlineManager& online = COnlineManager::Get();
  if (event == kUIEventBack && result == kUIResultNothing) {
    if (lan_mode == 0) online.CancelCustomMatch();
    session.Reset();
    session.StartNetwork();
    result = kUIResultBack;
    return;
  }
  // The level searched for is selected first; the online search also gets it as its argument,
  // while the local one is started without it.
  if (entry_countdown == 1) {
    SetSelectedCampaign(match_search_level);
    if (lan_mode != 0)
      session.StartSearch(false);
    else
      online.StartCustomMatch(match_search_level);
  }
  if (entry_countdown > 0) return;
  uint32_t found = 0;
  if (lan_mode != 0) {
    // Unlike the quick search, this goes on reading after the first answer, up to 8 per frame,
    // because the player is to pick from a list.
    for (int i = 0; i < kAnswersPerFrame; ++i)
      if (!session.ListenForHosts()) break;
    found = session.session_list.count;
  } else {
    const bool searching = online.UpdateCustomMatch();
    // While the online search is still running found stays 0, so a partial set of results does not
    // end the screen.
    if (!searching) found = online.GetCustomMatchResults().result_count;
  }
  screen_context = &session.session_list;
  // With nothing found the result is left alone and the next event looks again.
  if (found > 0) {
    LOG_INFO(logcat::kUI, "custom match: %u match(es) found", found);
    result = kUIResultDone;
  }
}

// ---- The match creation (112) ---------------------------------------------

uint32_t CUIManager::MatchPlayerLimit(uint32_t level_id, bool spectators_allowed) {
  // Spectators may take any place, so the whole table is open and the level is not even looked up.
  if (spectators_allowed) return static_cast<uint32_t>(CNetSlotTable::kSlots);
  const CCampaignList& list = CCampaignList::Get();
  // 0 stands for a level that is not listed.
  if (!list.ContainsLevel(level_id)) return 0;
  const LevelRecord* level = CCampaignList::FindLevel(list.FindCampaign(list.FindCampaignOfLevel(level_id)), level_id);
  // The slots of every faction of the level, at most 8.
  return level != nullptr ? level->CountSlots() : 0;
}

// The three switches are spectators, manual slot selection and recycling, in that order.
void CUIManager::ApplyMatchSettings(CNetSlotTable& table, uint32_t limit, bool first, bool second, bool third,
                                    uint32_t mode) {
  const uint32_t most = static_cast<uint32_t>(CNetSlotTable::kSlots);
  // The limit is capped at the size of the slot table, so max_players cannot exceed the slots that
  // exist.
  table.max_players = static_cast<int>(limit > most ? most : limit);
  constexpr uint32_t kSettings = kSettingsManualSlots | kSettingsSpectators | kSettingsRecycle;
  // The three setting bits are cleared before they are set again, so a switch that is now off does
  // not keep its old value; the other option bits are kept.
  table.options = static_cast<uint8_t>((table.options & ~kSettings) | (first ? kSettingsSpectators : 0) |
                                       (second ? kSettingsManualSlots : 0) | (third ? kSettingsRecycle : 0));
  // Only two bits are stored: a mode of 5 would be kept as 1.
  table.extra_bits = static_cast<uint8_t>(mode & 0x3u);
}

void CUIManager::EnterCreatingMatch() {
  option_bits = static_cast<uint8_t>(option_bits & ~kOptionHostLost);
  in_multiplayer = 1;
  kicked_by_host = 0;
  SetSelectedCampaign(selected_level);
  CNetSession& session = CNetSession::Get();
  const MatchOptions& options = ShellMatchOptions();
  const uint32_t limit = MatchPlayerLimit(selected_level, options.SpectatorsAllowed());
  // A failure is only noted here. EventCreatingMatch reads the flag and goes back, since the
  // result set on entry is done in either case.
  host_setup_failed = 0;
  if (!session.StartHosting(selected_level, static_cast<int>(limit))) {
    host_setup_failed = 1;
  } else {
    // The two-bit mode: a private match is mode 1.
    ApplyMatchSettings(session.slots, limit, options.SpectatorsAllowed(), options.ManualSlotSelection(),
                       options.RecycleGame(), options.PrivateFlag() ? 1 : 0);
    // Read back from the table after ApplyMatchSettings, so the session waits for the capped
    // number and not for the raw limit.
    session.players_wanted = session.slots.max_players;
    // The session is announced under the match's name.
    const char16_t* name = options.GameName();
    // The whole name is zeroed first, so a shorter name leaves no tail of the previous one. The
    // copy stops after 31 characters at the latest, which keeps a closing 0.
    for (char16_t& c : session.slots.session_name) c = 0;
    for (uint32_t i = 0; i < MatchOptions::kGameNameCharacters && i + 1 < 32 && name[i] != 0; ++i)
      session.slots.session_name[i] = name[i];
    session.lan_session = lan_mode;
    // The online session is created last, when the table already holds its settings and name.
    if (lan_mode == 0 && !COnlineManager::Get().CreateHostedSession(selected_level)) host_setup_failed = 1;
  }
  LOG_INFO(logcat::kUI, "creating match: level %08X, %u player(s), settings %02X%s", selected_level, limit,
           session.slots.options, host_setup_failed != 0 ? ", the host set-up failed" : "");
  lobby_counter = 0;
  // EventCreatingMatch waits for this timer as well, so the screen stays up for at least kWaitMs
  // even when hosting begins at once.
  wait_timer.Start(kWaitMs);
  result = kUIResultDone;
}

void CUIManager::EventCreatingMatch(uint32_t event, uint32_t, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  // Back is handled before the failure flag, so leaving also ends the online session and restarts
  // the network after a failed set-up.
  if (event == kUIEventBack) {
    // Either flag saying online is enough to leave the online session, in case the two disagree.
    if (session.lan_session == 0 || lan_mode == 0) COnlineManager::Get().LeaveSession(true);
    session.Reset();
    session.StartNetwork();
    result = kUIResultLinkLost;
    return;
  }
  if (host_setup_failed != 0) {
    result = kUIResultBack;
    return;
  }
  const uint32_t type = session.GameType();
  if ((type == CNetSession::kModeHosting || type == CNetSession::kModeInSession) && wait_timer.IsExpired())
    result = kUIResultDone;
}

// ---- The lobby (126) ----------------------------------------------------------

void CUIManager::EnterLobby() {
  CNetSession& session = CNetSession::Get();
  // Sends this player's state on entry, without waiting for a first event.
  session.SendLocalLobbyState();
  lobby_state = static_cast<uint32_t>(session.slots.PlayerCount());
  result = kUIResultDone;
}

void CUIManager::EventLobby(uint32_t event, uint32_t value, uintptr_t) {
  CNetSession& session = CNetSession::Get();
  // Refreshed on each event, so the count the screen sees follows players who join or leave.
  lobby_state = static_cast<uint32_t>(session.slots.PlayerCount());
  const bool host = session.host_flag != 0;
  // Only the host can start, only when everybody is ready, and only once: match_started stops a
  // second selection from starting the match again.
  if (host && event == kUIEventSelect && session.slots.AreAllPlayersReady() && session.match_started == 0) {
    // The choice is added to the done result, so value 0 gives done itself. A failure, a started
    // match or an ended session below replaces it.
    result = static_cast<int32_t>(value) + kUIResultDone;
    // The lobby state goes out first; when that fails StartMatch is not attempted.
    if (!session.SendLobbyState(true, false, false, true, nullptr) || !session.StartMatch()) {
      LOG_WARN(logcat::kUI, "lobby: the match could not be started");
      result = kUIResultBack;
      return;
    }
  } else if (event == kUIEventBack) {
    // The local player leaves the lobby's ready state; the host also leaves
    // the screen.
    session.SendLobbyState(false, false, false, false, nullptr);
    if (host) result = kUIResultBack;
  }
  // Checked on the host and on joiners alike, since all of them enter the match through this
  // signal.
  if (session.MatchStartSignalled()) {
    const bool entered = session.EnterStartedMatch();
    COnlineManager& online = COnlineManager::Get();
    if (online.IsSignedIn()) online.SetPresenceFlag(kPresencePlaying, true);
    LOG_INFO(logcat::kUI, "lobby: the match starts with %d player(s)%s", session.slots.PlayerCount(),
             entered ? "" : " (the table lacks a local or host slot)");
    // A table without the needed slots sends the screen back. Returning here keeps the check for
    // an ended session from overwriting the outcome.
    result = entered ? kUIResultDone : kUIResultBack;
    return;
  }
  // The session ended under the lobby: the host left or kicked this console.
  if (session.GameType() == CNetSession::kModeIdle || session.host_has_left != 0) {
    LOG_INFO(logcat::kUI, "lobby: the session ended");
    result = kUIResultBack;
  }
}

// ---- Session operations -----------------------------------------------------

void CUIManager::HandleHostLeft() {
  // The value tells the two kinds of session apart, 1 for the local link and 2 for online, and is
  // stored before the match is left.
  host_lost = lan_mode != 0 ? 1 : 2;
  LOG_INFO(logcat::kUI, "the host left (%s): the match is left", lan_mode != 0 ? "LAN" : "online");
  CNetSession::Get().LeaveMatch();
  HUDStateMachineSetInactive();
}

// True means that the host's slot was empty and the loss has already been handled, so a caller
// should not go on as if the session were unchanged.
bool CUIManager::CheckHostSlot() {
  if (CNetSession::Get().HostSlotInUse()) return false;
  HandleHostLost();
  return true;
}

bool CUIManager::SendChatText(const char16_t* text) {
  const uint32_t type = CNetSession::Get().GameType();
  const bool in_menus = in_multiplayer != 0 && IsFrontEndActive();
  // In the multiplayer menus text may be sent in any session mode; elsewhere only while hosting or
  // in session.
  if (!in_menus && type != CNetSession::kModeInSession && type != CNetSession::kModeHosting) return false;
  return CNetSession::Get().SendChatText(text);
}

bool CUIManager::IsLocalPlayerTalking() {
  // The local talker is the engine's talker of the user's port: registered
  // while the engine runs with a communicator there, talking while its
  // frames wait to be sent.
  CVoiceChat& chat = CNetSession::Get().voice_chat;
  CVoiceEngine& engine = chat.engine;
  // The engine's existence is tested before its talker count and port are looked at; without a
  // registered talker or a communicator the answer is false.
  if (!engine.Exists() || engine.local_talker_count == 0 || !engine.PortHasCommunicator(engine.user_port)) return false;
  return chat.notify.queued != 0;
}

// Statistics belong to online play: the local link is ruled out, and so are an idle session and
// one whose join is only requested.
bool CUIManager::CanUploadStatistics() const {
  const uint32_t type = CNetSession::Get().GameType();
  return in_multiplayer != 0 && lan_mode == 0 &&
         (type == CNetSession::kModeHosting || type == CNetSession::kModeJoining ||
          type == CNetSession::kModeInSession);
}

// Only the low four bits are returned: a limit of 8 reads as 8, while 16 would read as 0.
uint32_t CUIManager::SessionPlayerLimit() { return static_cast<uint32_t>(CNetSession::Get().slots.max_players) & 0x0Fu; }

// The same two bits that ApplyMatchSettings stores, so a private match created here reads as 1.
uint32_t CUIManager::SessionMatchMode() { return CNetSession::Get().slots.extra_bits & 0x03u; }

// The argument is a bit number, not a mask: with options 0x04, flag 2 is set and flag 4 is not.
// Numbers from 8 up answer false before the shift is made.
bool CUIManager::SessionSettingsFlag(uint32_t flag) {
  return flag < 8 && ((CNetSession::Get().slots.options >> flag) & 1u) != 0;
}

// The host and readiness conditions of EventLobby without its match_started test, so this can
// still be true after the match was started.
bool CUIManager::SessionHostMayStart() {
  const CNetSession& session = CNetSession::Get();
  return session.host_flag != 0 && session.slots.AreAllPlayersReady();
}
