/*
 * Swaps a dead soldier for a corpse and sends his core back to spawn, in that order. The retired
 * test, asked by name hash, ends the step early for a soldier already handled.
 */
#include "characters/corpse_removal.h"

#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "effects/impacts/corpse.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

constexpr float kSettledSeconds = 0.5f;
constexpr float kSettledDeadSeconds = 3.0f;
constexpr float kLatestDeadSeconds = 10.0f;

}  // namespace

void CheckCorpseRemoval(CSoldier& soldier) {
  if (soldier.HealthState() != kHealthDead) return;
  // Two seconds dead and still for one is too early; ten seconds dead is due even while he moves.
  const bool due = (soldier.SettleTimer() >= kSettledSeconds && soldier.DeathTimer() >= kSettledDeadSeconds) ||
                   soldier.DeathTimer() >= kLatestDeadSeconds;
  if (!due || CCorpse::IsRetired(soldier.NameHash())) return;
  LOG_DEBUG("anim", "soldier 0x%08X retired after %.2f s dead: a corpse takes his place", soldier.NameHash(),
            static_cast<double>(soldier.DeathTimer()));
  CCorpse::Create(&soldier);
  CSpawnManager::Get().AddCoreWithDelay(FindCoreOfActor(soldier.AISoldierOfUnit()), 1);
}
