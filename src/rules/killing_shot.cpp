/*
 * Draws at random whether a shot kills, with the steadiness as the chance, halved in cover
 * posture: 0.8 becomes 0.4.
 */
#include <cmath>

#include "ai/ai_actor.h"
#include "core/time/game_random.h"
#include "rules/side_relations.h"

bool CSideRelations::IsKillingShot(const CAIActor* target, const CAIActor* shooter, float steadiness) const {
  if (target == nullptr || shooter == nullptr) return false;
  float chance = std::isfinite(steadiness) ? steadiness : 0.0f;
  if (chance < 0.0f) chance = 0.0f;
  if (chance > 1.0f) chance = 1.0f;
  if (target->IsInCoverPosture()) chance *= 0.5f;
  // Drawn even at chance 0, so the generator advances alike.
  const float draw = CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat();
  return draw < chance;
}
