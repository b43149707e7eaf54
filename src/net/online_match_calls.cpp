// The online manager's matchmaking and statistics calls that read the
// game: the match record, the campaign list, the UI manager, the network
// session and the score keeper.
#include <cstring>

#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "foundation/profile/profile_host.h"
#include "net/net_session.h"
#include "net/online_stats_row.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "rules/score_keeper.h"
#include "rules/score_ratings.h"
#include "rules/score_targets.h"
#include "shell/match_options.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {
// A search criterion: 1 asks for 1, 2 for 0, any other value for anything.
uint64_t Criterion(uint32_t choice) { return choice == 1 ? 1 : choice == 2 ? 0 : CMatchSearch::kAny; }
}  // namespace

// Boards are numbered from 1 in the order of the campaign list: the campaign at index 2 has board
// 3. Callers that need an index from 0 subtract 1, as RunLeaderboard does.
uint32_t COnlineManager::LeaderboardOfCampaign(uint32_t campaign_id) {
  const CCampaignList& list = CCampaignList::Get();
  for (uint32_t i = 0; i < list.GetCount(); ++i)
    if (list.GetEntry(i)->CampaignId() == campaign_id) return i + 1;
  // An unknown campaign falls back to board 1, which is also the first campaign's, so the result
  // does not tell the two cases apart.
  return 1;
}

// Fills in the hosted session's counts, name and attributes and then asks the service to create
// it. True means only that the creation was started.
bool COnlineManager::CreateHostedSession(uint32_t level_value) {
  if (initialised == 0 || !IsSignedIn()) return false;
  TraceCall("COnlineManager::CreateHostedSession");
  // Both searches end before hosting begins. The reset has to stand before the counts and
  // attributes below, which would otherwise be set on top of the previous session's data.
  quick_match.Cancel();
  custom_match.Cancel();
  hosted.Reset();
  const MatchOptions& options = ShellMatchOptions();
  const bool private_mode = CUIManager::Get().lan_mode == 0 && options.PrivateFlag();
  // The bit is written either way, so a public match after a private one clears it; the other
  // flags are kept.
  stats.flags = static_cast<uint8_t>(private_mode ? stats.flags | CStatsBoard::kPrivateMode
                                                  : stats.flags & ~CStatsBoard::kPrivateMode);
  // The floor of 1 protects the unsigned subtractions below: with 0 players wanted, `maximum - 1`
  // would wrap to 4294967295 open places.
  const uint32_t maximum = static_cast<uint32_t>(std::max(CNetSession::Get().players_wanted, 1));
  // The host counts as one filled private place in both modes; the remaining places are open on
  // one side only. With 4 players wanted, a private match has 3 private places open and a public
  // one 3 public places.
  hosted.counts[CHostedSession::kPrivateFilled] = 1;
  hosted.counts[CHostedSession::kPublicFilled] = 0;
  if (private_mode) {
    hosted.counts[CHostedSession::kPrivateOpen] = maximum - 1;
    hosted.counts[CHostedSession::kPublicOpen] = 0;
  } else {
    hosted.counts[CHostedSession::kPrivateOpen] = 0;
    hosted.counts[CHostedSession::kPublicOpen] = maximum - 1;
  }
  hosted.SetAttribute(CHostedSession::kLevel, level_value);
  hosted.SetAttribute(CHostedSession::kCampaignFlag, CCampaignList::Get().IsCurrentCampaignFlagged() ? 1 : 0);
  // Stands in for an empty game name: the account name, widened byte by byte. The extra zeroed
  // element keeps it terminated even when all kNameChars are used.
  char16_t name[CHostedSession::kNameChars + 1] = {};
  const char16_t* game_name = options.GameName();
  if (game_name[0] == 0)
    for (uint32_t i = 0; i < CHostedSession::kNameChars && sign_in.account.name[i] != 0; ++i)
      name[i] = static_cast<unsigned char>(sign_in.account.name[i]);
  hosted.SetName(game_name[0] != 0 ? game_name : name);
  hosted.SetAttribute(CHostedSession::kCampaignOptions, 0);
  // StartQuickMatch and StartCustomMatch pass the same tag as a criterion, so this value must stay
  // in step with theirs.
  hosted.SetAttribute(CHostedSession::kBuildTag, online_wire::kBuildTag);
  hosted.SetAttribute(CHostedSession::kSpectators, options.SpectatorsAllowed() ? 1 : 0);
  hosted.SetAttribute(CHostedSession::kManualSlots, options.ManualSlotSelection() ? 1 : 0);
  hosted.SetAttribute(CHostedSession::kRecycle, options.RecycleGame() ? 1 : 0);
  // The session begins as not joinable. Opening it is a step of its own after this call; RunHost
  // does it with SetJoinable(true).
  hosted.SetAttribute(CHostedSession::kJoinable, 0);
  PublishHostQuality((presence_flags & kPresenceVoice) != 0);
  const int32_t started = hosted.StartCreate();
  // Zero means started; any other value is the error code, recorded so that PendingOnlineError can
  // give the reason.
  if (started != 0) {
    RecordOnlineError(static_cast<uint32_t>(started));
    LOG_WARN("online", "the hosted session was refused (%08X)", static_cast<uint32_t>(started));
    return false;
  }
  // Set only once the creation is under way, so a refused one leaves no publishing to be done.
  publish_pending = 1;
  LOG_INFO("online", "hosted session of level %08X being created (%s, %u player(s))", level_value,
           private_mode ? "private" : "public", maximum);
  return true;
}

// The console has one quality port: one search measures at a time, so the
// start of one search ends the other.
bool COnlineManager::StartQuickMatch() {
  // Both searches are ended before the sign-in is checked, so a refused start also stops a search
  // that was running. The flag is cleared after Cancel so that the new search does not begin as a
  // cancelled one.
  custom_match.Cancel();
  quick_match.Cancel();
  quick_match.cancelled = 0;
  if (initialised == 0 || !IsSignedIn()) return false;
  // Passed as a plain 1 or 0, never as kAny, so the search always asks for one definite value.
  const uint64_t quick_bit = (CUIManager::Get().match_byte & CUIManager::kMatchByteQuickMatch) != 0 ? 1 : 0;
  const int32_t started = quick_match.Start({CMatchSearch::kAny, 1, online_wire::kBuildTag, quick_bit});
  if (started != 0) {
    RecordOnlineError(static_cast<uint32_t>(started));
    return false;
  }
  LOG_INFO("online", "QuickMatch started");
  return true;
}

bool COnlineManager::StartCustomMatch(uint32_t level_value) {
  quick_match.Cancel();
  custom_match.Cancel();
  custom_match.cancelled = 0;
  if (initialised == 0 || !IsSignedIn()) return false;
  const MatchOptions& options = ShellMatchOptions();
  // The choices go in from 6 down to 3, the order in which Start expects its criteria here. With
  // choices 3 to 6 set to 1, 2, 0, 1 the four values passed are 1, kAny, 0, 1. Level 0 becomes
  // kAny.
  const int32_t started = custom_match.Start({level_value != 0 ? level_value : CMatchSearch::kAny,
                                              Criterion(options.SearchChoice(6)), Criterion(options.SearchChoice(5)),
                                              Criterion(options.SearchChoice(4)), Criterion(options.SearchChoice(3)),
                                              online_wire::kBuildTag, CMatchSearch::kAny, 1});
  if (started != 0) {
    RecordOnlineError(static_cast<uint32_t>(started));
    return false;
  }
  LOG_INFO("online", "CustomMatch started (level %08X)", level_value);
  return true;
}

bool COnlineManager::JoinMatchResult(MatchResultRef ref) {
  const MatchResult* found = FindMatchResult(ref);
  if (found == nullptr) {
    LOG_INFO("online", "no match result to join");
    return false;
  }
  // Copied because JoinSession cancels both searches before it copies the session id; a pointer
  // into a search's results might no longer hold this match by then.
  const MatchResult result = *found;
  platform::NetAddress4 address;
  std::memcpy(address.bytes, result.host, 4);
  // The match is joined on the level it advertised (its attribute 1).
  return JoinSession(result.session_id, address, static_cast<uint32_t>(result.level));
}

bool COnlineManager::JoinSession(const uint8_t session_id[8], const platform::NetAddress4& host,
                                 uint32_t expected_level) {
  // A session this console hosts ends before it joins another.
  if (hosted.state != CHostedSession::kIdle) DeleteHostedSession();
  // The searches give way to the join, and the joined session's id takes its place in `hosted`.
  // InviteFriendToGame sends that id, so invitations made from now on name the joined match.
  quick_match.Cancel();
  custom_match.Cancel();
  std::memcpy(hosted.session_id, session_id, sizeof(hosted.session_id));
  // Only the online flag depends on the appear-offline option; the other two are set in either
  // case.
  SetPresenceFlag(kPresenceOnline, (CUIManager::Get().option_bits & CUIManager::kOptionAppearOffline) == 0);
  SetPresenceFlag(kPresencePlaying, true);
  SetPresenceFlag(kPresenceJoinable, true);
  LOG_INFO("online", "joining the match at %u.%u.%u.%u", host.bytes[0], host.bytes[1], host.bytes[2], host.bytes[3]);
  // The join goes on over the joining screen's frames (the session's Pump).
  return CNetSession::Get().RequestJoin(host, expected_level);
}

void COnlineManager::JoinChosenMatch() { JoinMatchResult(CUIManager::Get().chosen_match.result); }

// Gives no result, so a caller that must know whether the upload began asks the manager
// afterwards, as RunStats does.
void COnlineManager::BeginStatsUpload() {
  if (!IsSignedIn()) return;
  const uint32_t board = LeaderboardOfCampaign(ProfileHost().SetupCampaignId());
  if (!stats.BeginUpload(SignedInUser(), board))
    LOG_INFO("online", "statistics upload not started: the statistics are busy");
}

// One step of the upload; true asks to be called again. Row 0 is filled in only when the board
// reaches its compose step, so the match is counted at that moment and not when the upload was
// requested.
bool COnlineManager::UpdateStatsUpload() {
  const int32_t step = stats.StepUpload();
  // Outside the compose step there is nothing to fill in: a busy board needs further calls, and
  // any other result ends the stepping.
  if (step != CStatsBoard::kUploadCompose) return step == CStatsBoard::kUploadBusy;
  const NetPlayerSlot* local = CNetSession::Get().slots.GetLocalSlot();
  if (local == nullptr) {
    // Nobody to count: nothing is written.
    LOG_INFO("online", "statistics upload ended: no local player in the session");
    // The upload has already begun and waits for its row, so it is given up explicitly before the
    // stepping ends.
    stats.Abandon();
    return false;
  }
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Runs before the counts below are taken, so that feats awarded now are part of the uploaded
  // row.
  keeper.AwardFeats();
  MatchStatistics match;
  const CScoreTarget* target = nullptr;
  if (const CPlayerRecord* player = CPlayerManager::Get().GetLocalPlayer())
    target = keeper.FindOrCreatePlayer(ScoreKeyOf(*player));
  if (target != nullptr) {
    for (int kind = 0; kind < 5; ++kind) match.feats_of_kind[kind] = keeper.CountFeatsOfKind(*target, kind);
    match.rating = ComputePlayerRating(target, keeper);
    for (int c = 0; c < 32; ++c) match.counters[c] = target->feat_counts[c];
  }
  // Without a score target the row is composed from a null match and the slot's name alone, rather
  // than from a match full of default values.
  ComposeStatsRow(stats.rows[0], target != nullptr ? &match : nullptr, local->name);
  return true;
}
