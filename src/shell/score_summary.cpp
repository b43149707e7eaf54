/*
 * Turns the roster and the score keeper's results into one fixed table of counts and texts for the
 * score pages, and provides the rules for percentages, visible rows and the heading.
 * RebuildScoreSummary drives it: it gathers the roster, has the keeper award feats and fill its
 * line values, then lets CScoreSummary::Rebuild group the players by faction and FillPlayer work
 * out their scores. The order matters, because feats are counted after they are awarded and entry
 * 0 of the roster is taken as the local player. The result stays in a single shared object until
 * the next rebuild or Clear.
 */
#include "shell/score_summary.h"

#include <cstdio>
#include <cstring>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "app/static_tables.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "rules/rules_services.h"
#include "rules/score_ratings.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"

namespace {

constexpr char16_t kUnknown[] = u"Unknown";
constexpr int kHeadingChars = 128;

// Taking the array by reference lets only buffers of exactly kSummaryNameChars compile, so the
// size given to CopyRowText cannot be wrong.
void CopyName(char16_t (&out)[kSummaryNameChars], const char16_t* name) {
  CopyRowText(out, kSummaryNameChars, name, kSummaryNameChars - 1);
}

void FillPlayer(CScoreSummaryPlayer& player, const SummaryRosterEntry& entry, bool versus) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Slots are reused from one rebuild to the next, so the old player's values are wiped first. A
  // player without a keeper record then keeps scores of 0.
  player = CScoreSummaryPlayer{};
  player.player_id = entry.player_id;
  std::memcpy(player.user_id, entry.user_id, sizeof player.user_id);
  player.user_flags = entry.user_flags;
  CopyName(player.name, entry.name);
  if (const CScoreTarget* target = keeper.FindOrCreatePlayer(entry.player_id)) {
    player.kills = ComputeKillScore(target, keeper);
    player.command = ComputeCommandScore(target, keeper);
    player.cover = ComputeCoverScore(target, keeper);
    player.fire = ComputePrecisionScore(target, keeper);
    player.tactics = ComputeAmmoScore(target, keeper);
    player.collateral = ComputeGenevaScore(target, keeper);
    player.rating = ComputePlayerRating(target, keeper);
    for (int kind = 0; kind < 5; ++kind) player.feat_kinds[kind] = keeper.CountFeatsOfKind(*target, kind);
  }
  // The keeper's ribbon count is not tied to a player, so outside a flagged campaign every player
  // gets the same number; in one it is 0.
  player.ribbons = versus ? 0 : keeper.CountRibbonSlotsSet();
  // Formatted even when no record was found, so that the cells read "0%" and not blank. Only
  // collateral passes true, which shows it as a deduction.
  FormatScorePercent(player.rating_text, kSummaryTextChars, player.rating, false);
  FormatScorePercent(player.kills_text, kSummaryTextChars, player.kills, false);
  FormatScorePercent(player.command_text, kSummaryTextChars, player.command, false);
  FormatScorePercent(player.cover_text, kSummaryTextChars, player.cover, false);
  FormatScorePercent(player.fire_text, kSummaryTextChars, player.fire, false);
  FormatScorePercent(player.tactics_text, kSummaryTextChars, player.tactics, false);
  FormatScorePercent(player.collateral_text, kSummaryTextChars, player.collateral, true);
}

bool SummaryVersusCampaign() { return CCampaignList::Get().IsCurrentCampaignFlagged(); }

}  // namespace

CScoreSummary& CScoreSummary::Get() {
  static CScoreSummary summary;
  return summary;
}

const CScoreSummaryPlayer* CScoreSummary::Player(int faction, int player) const {
  // Indices are checked against the current counts, not the array sizes, because slots beyond the
  // counts can still hold players of an earlier rebuild.
  if (faction < 0 || faction >= faction_count) return nullptr;
  const CScoreSummaryFaction& f = factions[faction];
  return player >= 0 && player < f.player_count ? &f.players[player] : nullptr;
}

int CScoreSummary::PlayerCount(int faction) const {
  return faction >= 0 && faction < faction_count ? factions[faction].player_count : 0;
}

const char16_t* CScoreSummary::PlayerName(int faction, int player) const {
  const CScoreSummaryPlayer* p = Player(faction, player);
  return p != nullptr ? p->name : kUnknown;
}

const char16_t* CScoreSummary::RatingText(int faction, int player) const {
  const CScoreSummaryPlayer* p = Player(faction, player);
  return p != nullptr ? p->rating_text : kUnknown;
}

void CScoreSummary::Clear() {
  // medal_columns is the one field left as it is.
  faction_count = 0;
  for (CScoreSummaryFaction& faction : factions) faction = CScoreSummaryFaction{};
  for (int32_t& count : local_medals) count = 0;
  local_reprimands = 0;
  local_ribbons = 0;
  local_name[0] = 0;
  has_local_record = false;
  local_player_id = -1;
}

void CScoreSummary::Rebuild(const SummaryRosterEntry* roster, int roster_count) {
  TraceCall("RebuildScoreSummary");
  CScoreKeeper& keeper = CScoreKeeper::Get();
  const bool versus = SummaryVersusCampaign();
  medal_columns = 4;
  faction_count = 0;
  for (const CFaction* faction : CFactionManager::Get().Factions()) {
    // Null factions are skipped, as are those beyond the eight slots.
    if (faction == nullptr || faction_count >= kSummaryFactions) continue;
    CScoreSummaryFaction& f = factions[faction_count];
    f.name = faction->name;
    f.display_key = faction->display_key;
    f.colour = faction->colour;
    f.player_count = 0;
    for (int i = 0; i < roster_count && f.player_count < kSummaryPlayers; ++i) {
      const SummaryRosterEntry& entry = roster[i];
      // Spectators are left out whether they are marked by the flag or by their faction.
      if (entry.faction != faction->name || entry.spectator || entry.faction == kSpectatorFactionHash) continue;
      FillPlayer(f.players[f.player_count++], entry, versus);
    }
    // A slot is kept only if a player went into it; otherwise the next faction overwrites it.
    // Factions with 2, 0 and 1 players end up as slot 0 with 2 and slot 1 with 1.
    if (f.player_count > 0) ++faction_count;
  }
  // The local player: the first of the entries.
  const CScoreTarget* local = roster_count > 0 ? keeper.FindOrCreatePlayer(roster[0].player_id) : nullptr;
  has_local_record = local != nullptr;
  if (local == nullptr) {
    local_name[0] = 0;
    return;
  }
  local_player_id = roster[0].player_id;
  for (int kind = 0; kind < 4; ++kind) local_medals[kind] = keeper.CountFeatsOfKind(*local, kind);
  local_reprimands = keeper.CountFeatsOfKind(*local, kFeatReprimand);
  CopyName(local_name, roster[0].name);
  local_ribbons = versus ? 0 : keeper.CountRibbonSlotsSet();
}

int GatherRosterPlayers(SummaryRosterEntry* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const CPlayerManager& roster = CPlayerManager::Get();
  const CPlayerRecord* local = roster.GetLocalPlayer();
  int count = 0;
  auto add = [&](const CPlayerRecord& record) {
    // Entries beyond the capacity are dropped without notice. The local player is added first and
    // so is not among them.
    if (count >= capacity) return;
    SummaryRosterEntry& entry = out[count++];
    entry = SummaryRosterEntry{};
    entry.player_id = record.player_id;
    std::memcpy(entry.user_id, record.user_id, sizeof entry.user_id);
    entry.user_flags = record.user_flags;
    entry.spectator = record.spectator != 0;
    entry.faction = record.faction;
    // The local player of a level whose faction the faction manager names
    // otherwise plays the manager's local faction.
    if (&record == local && CFactionManager::Get().FindFaction(entry.faction) == nullptr)
      entry.faction = GetLocalPlayerFactionHash();
    CopyName(entry.name, record.name);
  };
  // The local player first, then the others in roster order.
  if (local != nullptr) add(*local);
  // Compared by address, so the local player is not listed twice.
  for (const CPlayerRecord* record : roster.records)
    if (record != local) add(*record);
  return count;
}

void RebuildScoreSummary() {
  // Room for a full summary: 8 factions of 8 players, 64 entries.
  SummaryRosterEntry roster[kSummaryFactions * kSummaryPlayers];
  const int count = GatherRosterPlayers(roster, kSummaryFactions * kSummaryPlayers);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Must come before Rebuild, which counts the feats awarded here.
  keeper.AwardFeats();
  // The score lines show the local player's faction.
  keeper.FillLineValues(count > 0 ? roster[0].faction : GetLocalPlayerFactionHash());
  CScoreSummary& summary = CScoreSummary::Get();
  summary.Rebuild(roster, count);
  LOG_INFO(logcat::kUI, "score summary: %d faction(s), local medals %d %d %d %d, reprimands %d, ribbons %d",
           summary.faction_count, summary.local_medals[0], summary.local_medals[1], summary.local_medals[2],
           summary.local_medals[3], summary.local_reprimands, summary.local_ribbons);
}

void FormatScorePercent(char16_t* out, int capacity, int32_t value, bool collateral) {
  if (out == nullptr || capacity <= 0) return;
  char narrow[24];
  // A collateral of 15 gives "-15%", while 0 gives "0%" and never "-0%".
  std::snprintf(narrow, sizeof narrow, collateral && value != 0 ? "-%d%%" : "%d%%", static_cast<int>(value));
  int i = 0;
  // The text is plain ASCII, so each character widens directly. One place is held back, and the
  // loop below fills the rest with zeros, which also ends the string.
  for (; i < capacity - 1 && narrow[i] != '\0'; ++i) out[i] = static_cast<char16_t>(narrow[i]);
  for (; i < capacity; ++i) out[i] = 0;
}

bool ScoreRowVisible(int32_t index, int32_t count, int32_t selected, int32_t window) {
  if (index < 0 || index >= count) return false;
  // Until the selection passes the window the top rows stay put; after that the selected row is
  // the last one shown. With a window of 6, selection 4 shows rows 0 to 6 and selection 9 shows
  // rows 3 to 9.
  if (selected <= window) return index <= window;
  return index >= selected - window && index <= selected;
}

void BuildScoreHeading(char16_t* out, int capacity) {
  if (out == nullptr || capacity <= 0) return;
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  const CFactionManager& factions = CFactionManager::Get();
  const bool versus = SummaryVersusCampaign();
  const CFaction* faction = nullptr;
  // A flagged campaign names the winner. Otherwise the heading names the local player's faction,
  // or "FirstFaction" when that one is not known.
  if (versus) {
    faction = factions.FindFaction(keeper.winning_faction);
  } else {
    faction = factions.FindFaction(GetLocalPlayerFactionHash());
    if (faction == nullptr) faction = factions.FindFaction(CrcStringConst("FirstFaction"));
  }
  // With no faction to name the heading is empty, never the last match's.
  out[0] = 0;
  if (faction == nullptr) return;
  const bool won = faction->name == keeper.winning_faction;
  // The heading also stays empty before the mission has ended and for spectators, who neither win
  // nor lose.
  if (keeper.mission_ended == 0 || faction->name == kSpectatorFactionHash) return;
  // In a flagged campaign the faction is the winner itself, so the text is always victory.
  const char* key = versus || won ? "UI.Score.General.OverViewTAB.Victory" : "UI.Score.General.OverViewTAB.Defeat";
  const char16_t* arguments[1] = {GetLocalizedText(faction->display_key)};
  char16_t text[kHeadingChars + 1] = {};
  FormatWideString(text, kHeadingChars + 1, GetLocalizedTextByName(key), arguments, 1);
  // The text is formatted in a local buffer first, so the copy into the caller's buffer can be
  // held to its capacity.
  CopyRowText(out, static_cast<uint32_t>(capacity), text, kHeadingChars - 1);
}
