#include "rules/feat_rules.h"

#include <algorithm>

#include "ai/ai_actor.h"
#include "rules/rules_services.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

void CFeatRule::Award(const FeatTarget& target) const {
  if (target.record == nullptr || feat_ < 0) return;
  uint8_t& count = target.record->feat_counts[feat_ & 0xFF & (kFeatTableSize - 1)];
  count = static_cast<uint8_t>(count + 1);
}

CSingleSurvivorRule::CSingleSurvivorRule() : CFeatRule(16) {}

void CSingleSurvivorRule::Evaluate(const FeatTarget& target) const {
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  if (target.record == nullptr || keeper.mission_ended == 0 || keeper.winning_faction != target.faction) return;
  const CPlayerRecord* player = CPlayerManager::Get().FindPlayerById(target.record->player_id);
  if (player == nullptr) return;
  int standing = 0;
  for (const CCore* core : CSpawnManager::Get().cores) {
    const CAIActor* soldier = core != nullptr ? core->GetAISoldier() : nullptr;
    if (soldier == nullptr || soldier->IsOutOfAction()) continue;
    if (std::find(player->unit_ids.begin(), player->unit_ids.end(), core->entity_id) != player->unit_ids.end())
      ++standing;
  }
  if (standing == 1) Award(target);
}

std::vector<std::unique_ptr<CFeatRule>> BuildFeatRules() {
  // The rules over the score-action log (streaks, multi-kills, vehicle,
  // team, civilian and crushing kills, losses, kills and deaths) and over
  // the units' firing times join this list with them.
  std::vector<std::unique_ptr<CFeatRule>> rules;
  rules.push_back(std::make_unique<CSingleSurvivorRule>());
  return rules;
}
