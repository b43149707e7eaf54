// The score summary rebuilt for a full table (8 factions of 8 players), and
// the roster's and lobby's free-slot distribution over 8 players.
#include <benchmark/benchmark.h>

#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "shell/lobby_slots.h"
#include "shell/score_summary.h"
#include "shell/shell_services.h"

namespace {

void BM_RebuildScoreSummary(benchmark::State& state) {
  CFactionManager& factions = CFactionManager::Get();
  factions.Reset();
  const uint32_t teams[kFireTeams] = {};
  SummaryRosterEntry roster[kSummaryFactions * kSummaryPlayers];
  for (int f = 0; f < kSummaryFactions; ++f) {
    // The ids start at 100 to match the faction written into the roster entries below.
    factions.CreateFaction(100u + f, CList<uint32_t>{}, 0, teams, 0, 0, 0, false);
    for (int p = 0; p < kSummaryPlayers; ++p) {
      SummaryRosterEntry& entry = roster[f * kSummaryPlayers + p];
      // Ids run on across factions, so each player's is unique: with eight players a faction,
      // player 3 of faction 2 is 2 * 8 + 3 = 19.
      entry.player_id = f * kSummaryPlayers + p;
      entry.faction = 100u + f;
      entry.name[0] = u'P';
    }
  }
  for (auto _ : state) {
    CScoreSummary::Get().Rebuild(roster, kSummaryFactions * kSummaryPlayers);
    benchmark::DoNotOptimize(CScoreSummary::Get().faction_count);
  }
  // The keeper and the faction manager are shared objects that outlive this function, so their
  // state is cleared for whatever runs next.
  CScoreKeeper::Get().Reset();
  factions.Reset();
}
BENCHMARK(BM_RebuildScoreSummary);

void BM_LobbyDistributeFreeSlots(benchmark::State& state) {
  CLobbySlots* lobby = CLobbySlots::Create();
  CLevelSlotList& list = CLevelSlotList::Get();
  list.count = CLevelSlotList::kMaxSlots;
  for (uint8_t i = 0; i < list.count; ++i) list.hashes[i] = 700u + i;
  for (auto _ : state) {
    // The rows are refilled in every iteration so that each distribution starts from the same
    // unassigned lobby; this refill is part of the measured time.
    lobby->count = CLobbySlots::kSlots;
    for (int r = 0; r < CLobbySlots::kSlots; ++r) {
      lobby->rows[r] = CLobbySlot{};
      // Preferences step by three and wrap at 32: row 7 asks for 7, 10, 13 and so on.
      for (int i = 0; i < CLobbySlot::kIndices; ++i) lobby->rows[r].preferred[i] = static_cast<uint8_t>((r + i * 3) % 32);
    }
    lobby->DistributeFreeSlots();
    benchmark::DoNotOptimize(lobby->rows[7].assigned[0]);
  }
  CLobbySlots::Create();
  list.Clear();
}
BENCHMARK(BM_LobbyDistributeFreeSlots);

}  // namespace
