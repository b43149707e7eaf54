#pragma once
// What frightens the ambient animals: the frame's units that scare them, and
// the notes of shots, hits and explosions that the bird emitters near them
// take (the animals react in their next update).
#include <cstdint>

#include "core/math/math_types.h"

// The frame's scarers (the environment frame update, before any effect is
// updated).
void CollectBirdScarers();
// A bullet or shrapnel impact: noted by emitters within 25 m of their box.
void ScareBirdsAtImpact(const Vector3& point);
// An explosion: noted within 35 m, whatever the height.
void ScareBirdsAtExplosion(const Vector3& point);
// A hit with its surface sound: noted within 15 m.
void ScareBirdsAtHit(const Vector3& point);
