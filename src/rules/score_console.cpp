/*
 * Adds four console commands that print the score keeper's state: faction statistics, the action
 * log, feats by target, and the ratings with the times behind them. RegisterScoreConsoleCommands
 * ties each name to a handler, and the handler fetches the keeper when it runs, so the output
 * shows that moment's state. Stats, Log and Ratings hold the keeper as const, while Feats has it
 * award feats before listing them.
 */
#include "rules/score_console.h"

#include "core/debug/console.h"
#include "core/text/fixed_string.h"
#include "rules/feats.h"
#include "rules/score_keeper.h"
#include "rules/score_ratings.h"
#include "world/core.h"

namespace {

void Stats(CConsole& console, uint32_t) {
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  for (int row = 0; row < keeper.faction_count; ++row) {
    const CFactionScore& record = keeper.factions[row];
    console.Print("Score.Stats: faction 0x%08X total %d", record.faction, record.total);
    // Zero statistics are left out, so a faction with none set prints only its total line.
    for (int k = 0; k < CScoreKeeper::kFactionStatCount; ++k)
      if (record.statistics[k] != 0)
        console.Print("Score.Stats:   %s %d", CScoreKeeper::StatisticName(k), record.statistics[k]);
  }
  // These two counters are asked of the keeper and not of a faction record, so they are printed
  // once, after the loop, even when no faction is listed.
  console.Print("Score.Stats: %s %d, %s %d", CScoreKeeper::StatisticName(kStatPlayerNumberOfMoves),
                keeper.GetGameCounter(0), CScoreKeeper::StatisticName(kStatPlayerMissionTime), keeper.GetGameCounter(1));
}

void Log(CConsole& console, uint32_t) {
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  // Printed before the loop, so an empty log still answers with a line saying 0.
  console.Print("Score.Log: %zu action(s)", keeper.Actions().size());
  CFixedString<256> text;
  for (const auto& action : keeper.Actions()) {
    action->Describe(text);
    console.Print("Score.Log:   %s", text.Text());
  }
}

void Feats(CConsole& console, uint32_t) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Must come before the loop, so that the counts printed include what this call awards. It is
  // also why the keeper is not const here.
  keeper.AwardFeats();
  CFixedString<256> text;
  for (const auto& target : keeper.Targets()) {
    target->Describe(text);
    console.Print("Score.Feats: target %d (%s): %d feat(s)", target->id, text.Text(), target->SumFeatCounts());
    // The index serves both as the place in the target's counts and as the number FeatName turns
    // into a name; feats with a count of 0 are skipped.
    for (int feat = 0; feat < kFeatTableSize; ++feat)
      if (target->feat_counts[feat] != 0)
        console.Print("Score.Feats:   feat %d %s x%u", feat, FeatName(feat),
                      static_cast<unsigned>(target->feat_counts[feat]));
  }
}

// Each score target's summed score times and the ratings they give.
void Ratings(CConsole& console, uint32_t) {
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  for (const auto& target : keeper.Targets()) {
    const CScoreTarget* t = target.get();
    // Binds the current target, so each time below needs only its kind. The cast gives the double
    // that %.2f expects.
    const auto seconds = [t](int which) { return static_cast<double>(SumScoreTime(t, which)); };
    console.Print("Score.Ratings: target %d unit %.2f s, action %.2f s, cover %.2f s lost %.2f s, ammo %.2f s lost "
                  "%.2f s, length factor %.4f",
                  t->id, seconds(CCore::kUnitTime), seconds(CCore::kActionTime), seconds(CCore::kCoverTime),
                  seconds(CCore::kCoverLostTime), seconds(CCore::kAmmoTime), seconds(CCore::kAmmoLostTime),
                  static_cast<double>(keeper.GetMissionLengthFactor()));
    // The overall rating comes first, then six separate scores. They are computed for this
    // printout from the target and the keeper, and this handler stores none of them.
    console.Print("Score.Ratings: target %d rating %d: kill %d, command %d, cover %d, precision %d, ammo %d, geneva %d",
                  t->id, ComputePlayerRating(t, keeper), ComputeKillScore(t, keeper), ComputeCommandScore(t, keeper),
                  ComputeCoverScore(t, keeper), ComputePrecisionScore(t, keeper), ComputeAmmoScore(t, keeper),
                  ComputeGenevaScore(t, keeper));
  }
}

}  // namespace

// The handlers are local to this file, so this call is what makes them reachable; the console
// passed in is handed on with each registration.
void RegisterScoreConsoleCommands(CConsole& console) {
  CConsole::RegisterCommand("Score.Stats", "the score keeper's statistics and totals", console, Stats);
  CConsole::RegisterCommand("Score.Log", "the score-action log", console, Log);
  CConsole::RegisterCommand("Score.Feats", "awards the feats and lists them by score target", console, Feats);
  CConsole::RegisterCommand("Score.Ratings", "the score targets' score times and ratings", console, Ratings);
}
