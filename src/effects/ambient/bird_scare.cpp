/*
 * Forwards the frame's scarer collection and the three kinds of scare to CBirdEmitter, so callers
 * need not include the emitter's header.
 */
#include "effects/ambient/bird_scare.h"

#include "effects/ambient/bird_emitter.h"

void CollectBirdScarers() {
  CBirdEmitter::CollectScarers();
}
void ScareBirdsAtImpact(const Vector3& point) { CBirdEmitter::NoteScare(BirdScare::kImpact, point); }
void ScareBirdsAtExplosion(const Vector3& point) { CBirdEmitter::NoteScare(BirdScare::kExplosion, point); }
void ScareBirdsAtHit(const Vector3& point) { CBirdEmitter::NoteScare(BirdScare::kHit, point); }
