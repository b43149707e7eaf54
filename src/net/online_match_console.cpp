// Debug console commands of matchmaking and the leaderboards:
// Online.Host, Online.QuickMatch, Online.CustomMatch, Online.Results,
// Online.Leaderboard, Online.Stats. The searches, the page request and the
// upload they start run on in the online manager's frame step.
#include <strings.h>

#include <algorithm>
#include <string>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "foundation/profile/profile_host.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/match_options.h"
#include "ui/ui_manager.h"

namespace {

// Blocks the caller until the sign-in is settled. It ends early when the manager is signed in or
// signed out, so a player who never started a logon gets the message at once.
bool MatchSignedIn(CConsole& console, const char* command) {
  COnlineManager& online = COnlineManager::Get();
  // A sign-in under way is waited for (about 10 s at most).
  for (int i = 0; i < 2000 && !online.IsSignedIn() && !online.IsSignedOut(); ++i) {
    // The wait has to step the manager itself, because the command holds up the frame that would
    // otherwise do so. 2000 rounds of Poll(5) make the limit of 10,000 ms.
    online.Update();
    platform::OnlineLibrary::Get().Poll(5);
  }
  if (online.IsSignedIn()) return true;
  console.Print("%s: nobody is signed in", command);
  LOG_INFO("online", "%s: nobody is signed in", command);
  return false;
}

// A level named by argument `arg` (its name in the campaign list, or a
// number); 0 for "any"; false when it names none.
bool LevelArgument(CConsole& console, int arg, uint32_t& level) {
  std::string text;
  if (console.GetArgCount() <= arg || !console.GetArgString(arg, text)) return false;
  // Level 0 with a true result means "any". RunHost turns it down, since a match needs one level;
  // RunCustomMatch passes it on as no restriction.
  level = 0;
  if (text == "any") return true;
  // A match is played on a multiplayer level: the versus campaigns' level of
  // that name first, then any campaign's.
  const CCampaignList& list = CCampaignList::Get();
  // Only entries marked separate are searched here, in list order, and the first match wins. The
  // name is compared without regard to case, and a record with id 0 is passed over because 0
  // already means "any".
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    const CampaignEntry* entry = list.GetEntry(i);
    if (entry == nullptr || !entry->IsSeparate()) continue;
    for (uint32_t l = 0; l < entry->LevelCount(); ++l) {
      const LevelRecord* record = entry->Level(l);
      if (record != nullptr && record->id != 0 && strcasecmp(record->name, text.c_str()) == 0) {
        level = record->id;
        return true;
      }
    }
  }
  // The lookup also reports the campaign, which is not needed here: RunHost finds it again from
  // the level.
  uint32_t campaign = 0;
  if (list.FindLevelByName(text.c_str(), &level, &campaign) && level != 0) return true;
  int number = 0;
  // Numbers come last, so a level whose name consists of digits is found by name first. Zero and
  // negative numbers are refused; a positive one is taken as it stands, without a check against
  // the campaign list.
  if (console.GetArgInt(arg, number) && number > 0) {
    level = static_cast<uint32_t>(number);
    return true;
  }
  return false;
}

// `limit` bounds the read for a name that fills its field without a terminator. Each UTF-16 unit
// from 0x80 up becomes one '?'.
std::string NarrowMatchText(const char16_t* text, uint32_t limit) {
  std::string out;
  for (uint32_t i = 0; i < limit && text[i] != 0; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}

void RunHost(CConsole& console, uint32_t) {
  if (!MatchSignedIn(console, "Online.Host")) return;
  uint32_t level = 0;
  // The second test rejects "any", for which LevelArgument returns true with level 0.
  if (!LevelArgument(console, 1, level) || level == 0) {
    console.Print("Online.Host: LEVEL");
    LOG_INFO("online", "Online.Host: no such level");
    return;
  }
  // As the multiplayer set-up and the match-creating screens do: the level
  // and its campaign are chosen, the network session hosts, and the service
  // lists the match.
  const uint32_t campaign = CCampaignList::Get().FindCampaignOfLevel(level);
  // Without a game setup this step is skipped and the hosting goes on. The campaign is selected
  // before the level that belongs to it.
  if (CGameSetup* setup = CGameSetup::Get()) {
    setup->SelectCampaign(campaign);
    setup->SetLevelId(level);
  }
  CUIManager::Get().SetSelectedCampaign(level);
  CNetSession& session = CNetSession::Get();
  // Asks for at least two players, so that there is room for someone besides the host. The network
  // session must be hosting before the match is listed, since players who find it connect to this
  // console.
  if (!session.StartHosting(level, std::max(session.players_wanted, 2))) {
    console.Print("Online.Host: the network session cannot host");
    LOG_INFO("online", "Online.Host: the network session cannot host");
    return;
  }
  COnlineManager& online = COnlineManager::Get();
  if (!online.CreateHostedSession(level)) {
    console.Print("Online.Host: refused");
    return;
  }
  // Has to follow CreateHostedSession, which resets the hosted session and marks it as not
  // joinable. The presence is changed only when the creation was started.
  online.SetJoinable(true);
  online.SetPresenceFlag(kPresencePlaying, true);
  console.Print("Online.Host: creating");
}

void RunQuickMatch(CConsole& console, uint32_t) {
  if (!MatchSignedIn(console, "Online.QuickMatch")) return;
  // As the multiplayer main menu's QuickMatch item: versus matches.
  CUIManager::Get().match_byte |= CUIManager::kMatchByteQuickMatch;
  const bool started = COnlineManager::Get().StartQuickMatch();
  console.Print("Online.QuickMatch: %s", started ? "searching" : "refused");
}

void RunCustomMatch(CConsole& console, uint32_t) {
  if (!MatchSignedIn(console, "Online.CustomMatch")) return;
  uint32_t level = 0;
  if (!LevelArgument(console, 1, level)) {
    console.Print("Online.CustomMatch: LEVEL|any [GAME-TYPE SPECTATORS MANUAL-SLOTS RECYCLE]");
    LOG_INFO("online", "Online.CustomMatch: no such level");
    return;
  }
  // Criteria 3 to 6: 1 yes, 2 no, any other value either.
  MatchOptions& options = ShellMatchOptions();
  // Arguments 2 to 5 go to choices 3 to 6. An argument that is absent or not a number leaves its
  // choice as it was, including a value from an earlier command: "Online.CustomMatch any 1 2" sets
  // choices 3 and 4 and keeps 5 and 6.
  for (int i = 0; i < 4; ++i) {
    int value = 0;
    if (console.GetArgCount() > 2 + i && console.GetArgInt(2 + i, value)) options.SetSearchChoice(3 + i, static_cast<uint32_t>(value));
  }
  const bool started = COnlineManager::Get().StartCustomMatch(level);
  console.Print("Online.CustomMatch: %s", started ? "searching" : "refused");
}

// May be called while a search is running. The "still searching" test is a range check, so it
// depends on the states from kSearching to kMeasuring being consecutive values.
void LogResults(const char* what, const CMatchSearch& search) {
  LOG_INFO("online", "%s: %u match(es)%s", what, search.result_count,
           search.state >= CMatchSearch::kSearching && search.state <= CMatchSearch::kMeasuring ? " (still searching)" : "");
  for (uint32_t i = 0; i < search.result_count; ++i) {
    const MatchResult& m = search.results[i];
    // A negative time means that the match has not been measured; 0 counts as a measured time.
    const int32_t rtt = search.RoundTripMs(i);
    // The second number of each pair is the total, filled plus open: 1 filled and 3 open public
    // places read "public 1/4".
    LOG_INFO("online", "%s %u: \"%s\" level %08llX at %u.%u.%u.%u, public %u/%u, private %u/%u, quality band %u%s",
             what, i, NarrowMatchText(m.name, MatchResult::kNameChars).c_str(), static_cast<unsigned long long>(m.level),
             m.host[0], m.host[1], m.host[2], m.host[3], m.filled_public, m.filled_public + m.open_public,
             m.filled_private, m.filled_private + m.open_private, search.QualityBand(i),
             rtt >= 0 ? (" (" + std::to_string(rtt) + " ms)").c_str() : " (not measured)");
  }
}

// Needs no sign-in, as it only reads what the two searches hold at the moment.
void RunResults(CConsole& console, uint32_t) {
  const COnlineManager& online = COnlineManager::Get();
  LogResults("QuickMatch", online.GetQuickMatchResults());
  LogResults("CustomMatch", online.GetCustomMatchResults());
  console.Print("Online.Results: %u and %u", online.GetQuickMatchResults().result_count,
                online.GetCustomMatchResults().result_count);
}

void RunLeaderboard(CConsole& console, uint32_t) {
  if (!MatchSignedIn(console, "Online.Leaderboard")) return;
  std::string mode;
  // The rank starts at 1, the top of the board, and is used by "top" alone.
  int rank = 1;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, mode) ||
      (mode != "top" && mode != "me" && mode != "friends")) {
    console.Print("Online.Leaderboard: top|me|friends [RANK]");
    return;
  }
  if (console.GetArgCount() > 2) console.GetArgInt(2, rank);
  COnlineManager& online = COnlineManager::Get();
  // Tested before anything is changed, because the page size, mode and start below belong to the
  // same object that a running request or upload is using.
  if (online.stats.IsBusy()) {
    console.Print("Online.Leaderboard: busy");
    LOG_INFO("online", "Online.Leaderboard: the statistics are busy");
    return;
  }
  online.stats.page_size = CStatsBoard::kPageRows;
  // Set on every request, so "top" or "me" after "friends" switches the friends mode off again.
  online.stats.SetFriendsMode(mode == "friends");
  if (mode == "top") online.stats.SetStartRank(rank);
  if (mode == "me") online.stats.SetPivot(online.SignedInUser());
  // LeaderboardOfCampaign counts from 1 and SelectLeaderboard takes an index from 0: the campaign
  // at index 2 has board 3 and is selected with 2.
  const uint32_t board = COnlineManager::LeaderboardOfCampaign(ProfileHost().SetupCampaignId());
  if (!online.SelectLeaderboard(board - 1)) {
    console.Print("Online.Leaderboard: refused");
    return;
  }
  // Raised only after the request was accepted; the manager's frame step then carries it on.
  online.pump_leaderboard = 1;
  LOG_INFO("online", "leaderboard %u requested (%s)", online.stats.board, mode.c_str());
  console.Print("Online.Leaderboard: requested");
}

void RunStats(CConsole& console, uint32_t) {
  if (!MatchSignedIn(console, "Online.Stats")) return;
  COnlineManager& online = COnlineManager::Get();
  online.BeginStatsUpload();
  // BeginStatsUpload returns nothing, so its success is read from the manager's state. The flag is
  // written either way, and a start that failed leaves nothing to be stepped.
  online.pump_upload = online.IsStatisticsUploadRunning() ? 1 : 0;
  console.Print("Online.Stats: %s", online.pump_upload != 0 ? "uploading" : "busy");
}

// As with the other console commands, the initialiser does the registering before main, and the
// constant itself carries no information.
const bool g_match_commands = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Online.Host", "hosts a match on the online service: LEVEL", console, &RunHost);
  CConsole::RegisterCommand("Online.QuickMatch", "searches any joinable match", console, &RunQuickMatch);
  CConsole::RegisterCommand("Online.CustomMatch", "searches matches by criteria: LEVEL|any [CRITERIA...]", console,
                            &RunCustomMatch);
  CConsole::RegisterCommand("Online.Results", "lists the matches found with their quality", console, &RunResults);
  CConsole::RegisterCommand("Online.Leaderboard", "asks for a leaderboard page: top|me|friends [RANK]", console,
                            &RunLeaderboard);
  CConsole::RegisterCommand("Online.Stats", "uploads the player's statistics of the match", console, &RunStats);
  return true;
}();

}  // namespace
