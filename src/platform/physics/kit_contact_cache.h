#pragma once
// The world's contact cache as plain values: for each pair of bodies that
// touch, the points the library keeps between steps and the impulses it
// starts the next step's solve from. A world read back from a save takes
// the same points again, so bodies resting on each other step on exactly as
// they would have.
#include <cstdint>
#include <vector>

namespace kit {

class RigidBody;
class World;

// The library keeps at most four points per touching pair.
inline constexpr int kMaxContactCachePoints = 4;

// One cached point, in the library's field order. Vectors are three floats
// (the library's fourth lane never reaches the first three).
struct ContactPointState {
  enum FloatField : int {
    kLocalPointA = 0,        // 3
    kLocalPointB = 3,        // 3
    kPositionWorldOnB = 6,   // 3
    kPositionWorldOnA = 9,   // 3
    kNormalWorldOnB = 12,    // 3
    kDistance = 15,
    kCombinedFriction,
    kCombinedRollingFriction,
    kCombinedSpinningFriction,
    kCombinedRestitution,
    kAppliedImpulse,
    kPrevRhs,
    kAppliedImpulseLateral1,
    kAppliedImpulseLateral2,
    kContactMotion1,
    kContactMotion2,
    kContactCfm,
    kContactErp,
    kFrictionCfm,
    kLateralFrictionDir1 = 29,  // 3
    kLateralFrictionDir2 = 32,  // 3
    kFloatCount = 35
  };
  enum IntField : int { kPartId0, kPartId1, kIndex0, kIndex1, kFlags, kLifeTime, kIntCount };
  float floats[kFloatCount] = {};
  int32_t ints[kIntCount] = {};
  // The point has been reported to the collision listeners.
  bool reported = false;
};

// The points cached for one pair, with the pair's two distances.
struct ContactManifoldState {
  RigidBody* a = nullptr;
  RigidBody* b = nullptr;
  float breakingThreshold = 0.0f;
  float processingThreshold = 0.0f;
  int count = 0;
  ContactPointState points[kMaxContactCachePoints];
};

// The world's contact cache: every touching pair with points, in the
// library's order (or, between a restore and the next step, what was
// restored).
void GetContactCache(const World* world, std::vector<ContactManifoldState>& out);
// Replaces the world's contact cache with `states` when its next step
// begins: the pairs are found at the bodies' places then, every cached point
// is dropped and each pair listed takes its points back. A listed pair whose
// bodies have left the world or no longer meet is passed over.
void RestoreContactCache(World* world, const std::vector<ContactManifoldState>& states);

}  // namespace kit
