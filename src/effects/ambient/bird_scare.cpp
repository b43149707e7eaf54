// The ambient birds are not built yet: the scare points are counted and the
// collection step empties them, so a frame's points are those of its shots.
#include "effects/ambient/bird_scare.h"

#include "core/debug/stand_in.h"

namespace {
uint32_t PointsThisFrame = 0;
uint32_t Collections = 0;
}  // namespace

void CollectBirdScarers() {
  NoteStandIn("CollectBirdScarers");
  PointsThisFrame = 0;
  ++Collections;
}
void ScareBirdsAtImpact(const Vector3&) {
  NoteStandIn("ScareBirdsAtImpact");
  ++PointsThisFrame;
}
void ScareBirdsAtExplosion(const Vector3&) {
  NoteStandIn("ScareBirdsAtExplosion");
  ++PointsThisFrame;
}
void ScareBirdsAtHit(const Vector3&) {
  NoteStandIn("ScareBirdsAtHit");
  ++PointsThisFrame;
}
uint32_t BirdScarePointsThisFrame() { return PointsThisFrame; }
uint32_t BirdScareCollections() { return Collections; }
