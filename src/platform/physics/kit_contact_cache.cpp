/*
 * Copies the physics library's cached contact points into plain values and later fills the
 * library's manifolds from them, so the next solve starts from the same impulses. Placing first
 * notes and empties the manifolds that collision detection has made, then gives each saved pair
 * one of them to fill. No manifold is created here, so the pairs must have been found before
 * placing. A pair found with its bodies in the opposite order has its points mirrored on the way
 * in.
 */
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_contact_cache.h"
#include "platform/physics/kit_world_internal.h"

namespace kit {
namespace {

void ReadVector(const btVector3& v, float* out) {
  out[0] = v.x();
  out[1] = v.y();
  out[2] = v.z();
}

void WriteVector(const float* in, btVector3& v) {
  v.setValue(in[0], in[1], in[2]);
}

// Must stay in step with WritePoint, field for field: a value read here but not written there
// keeps whatever the library's slot held before.
void ReadPoint(const btManifoldPoint& p, ContactPointState& out) {
  using F = ContactPointState;
  ReadVector(p.m_localPointA, &out.floats[F::kLocalPointA]);
  ReadVector(p.m_localPointB, &out.floats[F::kLocalPointB]);
  ReadVector(p.m_positionWorldOnB, &out.floats[F::kPositionWorldOnB]);
  ReadVector(p.m_positionWorldOnA, &out.floats[F::kPositionWorldOnA]);
  ReadVector(p.m_normalWorldOnB, &out.floats[F::kNormalWorldOnB]);
  out.floats[F::kDistance] = p.m_distance1;
  out.floats[F::kCombinedFriction] = p.m_combinedFriction;
  out.floats[F::kCombinedRollingFriction] = p.m_combinedRollingFriction;
  out.floats[F::kCombinedSpinningFriction] = p.m_combinedSpinningFriction;
  out.floats[F::kCombinedRestitution] = p.m_combinedRestitution;
  out.floats[F::kAppliedImpulse] = p.m_appliedImpulse;
  out.floats[F::kPrevRhs] = p.m_prevRHS;
  out.floats[F::kAppliedImpulseLateral1] = p.m_appliedImpulseLateral1;
  out.floats[F::kAppliedImpulseLateral2] = p.m_appliedImpulseLateral2;
  out.floats[F::kContactMotion1] = p.m_contactMotion1;
  out.floats[F::kContactMotion2] = p.m_contactMotion2;
  out.floats[F::kContactCfm] = p.m_contactCFM;
  out.floats[F::kContactErp] = p.m_contactERP;
  out.floats[F::kFrictionCfm] = p.m_frictionCFM;
  ReadVector(p.m_lateralFrictionDir1, &out.floats[F::kLateralFrictionDir1]);
  ReadVector(p.m_lateralFrictionDir2, &out.floats[F::kLateralFrictionDir2]);
  out.ints[F::kPartId0] = p.m_partId0;
  out.ints[F::kPartId1] = p.m_partId1;
  out.ints[F::kIndex0] = p.m_index0;
  out.ints[F::kIndex1] = p.m_index1;
  out.ints[F::kFlags] = p.m_contactPointFlags;
  out.ints[F::kLifeTime] = p.m_lifeTime;
  // A pointer means nothing in a save, so only whether it was set is kept; WritePoint turns the
  // flag back into its caller's mark.
  out.reported = p.m_userPersistentData != nullptr;
}

void WritePoint(const ContactPointState& in, btManifoldPoint& p, void* reportedMark) {
  using F = ContactPointState;
  WriteVector(&in.floats[F::kLocalPointA], p.m_localPointA);
  WriteVector(&in.floats[F::kLocalPointB], p.m_localPointB);
  WriteVector(&in.floats[F::kPositionWorldOnB], p.m_positionWorldOnB);
  WriteVector(&in.floats[F::kPositionWorldOnA], p.m_positionWorldOnA);
  WriteVector(&in.floats[F::kNormalWorldOnB], p.m_normalWorldOnB);
  p.m_distance1 = in.floats[F::kDistance];
  p.m_combinedFriction = in.floats[F::kCombinedFriction];
  p.m_combinedRollingFriction = in.floats[F::kCombinedRollingFriction];
  p.m_combinedSpinningFriction = in.floats[F::kCombinedSpinningFriction];
  p.m_combinedRestitution = in.floats[F::kCombinedRestitution];
  p.m_appliedImpulse = in.floats[F::kAppliedImpulse];
  p.m_prevRHS = in.floats[F::kPrevRhs];
  p.m_appliedImpulseLateral1 = in.floats[F::kAppliedImpulseLateral1];
  p.m_appliedImpulseLateral2 = in.floats[F::kAppliedImpulseLateral2];
  p.m_contactMotion1 = in.floats[F::kContactMotion1];
  p.m_contactMotion2 = in.floats[F::kContactMotion2];
  p.m_contactCFM = in.floats[F::kContactCfm];
  p.m_contactERP = in.floats[F::kContactErp];
  p.m_frictionCFM = in.floats[F::kFrictionCfm];
  WriteVector(&in.floats[F::kLateralFrictionDir1], p.m_lateralFrictionDir1);
  WriteVector(&in.floats[F::kLateralFrictionDir2], p.m_lateralFrictionDir2);
  p.m_partId0 = in.ints[F::kPartId0];
  p.m_partId1 = in.ints[F::kPartId1];
  p.m_index0 = in.ints[F::kIndex0];
  p.m_index1 = in.ints[F::kIndex1];
  p.m_contactPointFlags = in.ints[F::kFlags];
  p.m_lifeTime = in.ints[F::kLifeTime];
  p.m_userPersistentData = in.reported ? reportedMark : nullptr;
}

// The same point seen from the other body of the pair.
ContactPointState Swapped(const ContactPointState& in) {
  using F = ContactPointState;
  // The full copy keeps what does not depend on the side, such as distance, friction and impulses;
  // only side-dependent fields are rewritten below.
  ContactPointState out = in;
  for (int i = 0; i < 3; ++i) {
    out.floats[F::kLocalPointA + i] = in.floats[F::kLocalPointB + i];
    out.floats[F::kLocalPointB + i] = in.floats[F::kLocalPointA + i];
    out.floats[F::kPositionWorldOnA + i] = in.floats[F::kPositionWorldOnB + i];
    out.floats[F::kPositionWorldOnB + i] = in.floats[F::kPositionWorldOnA + i];
  }
  // The normal points from B towards A, so it turns round with the sides: (0, 1, 0) becomes (0,
  // -1, 0). The lateral directions turn too, so the unchanged impulses along them still push each
  // body the same way.
  for (int i = 0; i < 3; ++i) {
    out.floats[F::kNormalWorldOnB + i] = -in.floats[F::kNormalWorldOnB + i];
    out.floats[F::kLateralFrictionDir1 + i] = -in.floats[F::kLateralFrictionDir1 + i];
    out.floats[F::kLateralFrictionDir2 + i] = -in.floats[F::kLateralFrictionDir2 + i];
  }
  out.ints[F::kPartId0] = in.ints[F::kPartId1];
  out.ints[F::kPartId1] = in.ints[F::kPartId0];
  out.ints[F::kIndex0] = in.ints[F::kIndex1];
  out.ints[F::kIndex1] = in.ints[F::kIndex0];
  return out;
}

// Which children of two compound bodies a pair's points lie on (-1 for a
// side that is not compound): a body pair meets once per child pair.
struct ChildKey {
  int a = -1;
  int b = -1;
  bool operator==(const ChildKey& o) const { return a == o.a && b == o.b; }
};

bool IsCompound(const btCollisionObject* object) {
  return object != nullptr && object->getCollisionShape() != nullptr && object->getCollisionShape()->isCompound();
}

// An index on a side that is not compound is ignored, so it cannot spoil a match: with only A
// compound, indices 3 and 7 give {3, -1}.
ChildKey KeyOfPoint(const btCollisionObject* a, const btCollisionObject* b, int indexA, int indexB) {
  return {IsCompound(a) ? indexA : -1, IsCompound(b) ? indexB : -1};
}

// One manifold during placing, with the children its points lay on before it was emptied. `used`
// keeps two saved pairs from filling the same manifold.
struct Target {
  btPersistentManifold* manifold;
  ChildKey key;
  bool known;  // the pair had a point at the bodies' places
  bool used;
};

}  // namespace

// Appends to `out` without clearing it. Manifolds with no points, or with a side that has no kit
// body, are left out.
void ReadContactCache(btDispatcher* dispatcher, std::vector<ContactManifoldState>& out) {
  const int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    RigidBody* a = BodyOf(m->getBody0());
    RigidBody* b = BodyOf(m->getBody1());
    if (a == nullptr || b == nullptr || m->getNumContacts() <= 0) continue;
    ContactManifoldState state;
    state.a = a;
    state.b = b;
    state.breakingThreshold = m->getContactBreakingThreshold();
    state.processingThreshold = m->getContactProcessingThreshold();
    state.count = std::min(m->getNumContacts(), kMaxContactCachePoints);
    for (int p = 0; p < state.count; ++p) ReadPoint(m->getContactPoint(p), state.points[p]);
    out.push_back(state);
  }
}

// Returns how many states were given a manifold. Manifolds that no state claims stay empty. The
// body pointers in each state are followed here, so they must still be valid, even for bodies that
// no longer meet.
size_t PlaceContactCache(btDispatcher* dispatcher, const ContactManifoldState* states, size_t stateCount,
                         void* reportedMark) {
  // Every pair as the library found it at the bodies' places, then emptied.
  std::vector<Target, KitAllocator<Target>> targets;
  const int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    Target target{m, {}, false, false};
    if (m->getNumContacts() > 0) {
      // The key has to be taken before the points are dropped below; the first point speaks for
      // the whole manifold.
      const btManifoldPoint& first = m->getContactPoint(0);
      target.key = KeyOfPoint(m->getBody0(), m->getBody1(), first.m_index0, first.m_index1);
      target.known = true;
    }
    // setNumContacts changes only the count and leaves the points in their slots, so the marks are
    // cleared first; otherwise an old mark would stay in a slot the library fills later.
    for (int p = 0; p < m->getNumContacts(); ++p) m->getContactPoint(p).m_userPersistentData = nullptr;
    m->setNumContacts(0);
    targets.push_back(target);
  }
  size_t placed = 0;
  for (size_t s = 0; s < stateCount; ++s) {
    const ContactManifoldState& state = states[s];
    // A count above the limit is refused, not cut, since it would index past the points array.
    if (state.count <= 0 || state.count > kMaxContactCachePoints || state.a == nullptr || state.b == nullptr)
      continue;
    const btCollisionObject* a = state.a->Impl()->body;
    const btCollisionObject* b = state.b->Impl()->body;
    const ContactPointState& first = state.points[0];
    const ChildKey key = KeyOfPoint(a, b, first.ints[ContactPointState::kIndex0],
                                    first.ints[ContactPointState::kIndex1]);
    // The pair's manifolds; with more than one, the one on the same children.
    Target* chosen = nullptr;
    // Counts only manifolds still free. A single one is taken whatever its children; with several,
    // the children must match. With free keys {0, -1} and {2, -1}, a state keyed {2, -1} takes the
    // second, while one keyed {1, -1} is skipped.
    int candidates = 0;
    Target* matched = nullptr;
    for (Target& t : targets) {
      if (t.used) continue;
      const bool same = t.manifold->getBody0() == a && t.manifold->getBody1() == b;
      const bool swapped = t.manifold->getBody0() == b && t.manifold->getBody1() == a;
      if (!same && !swapped) continue;
      ++candidates;
      if (chosen == nullptr) chosen = &t;
      // The saved key follows the state's body order, so a manifold holding the bodies the other
      // way is turned first: {-1, 2} is compared as {2, -1}.
      const ChildKey seen = swapped ? ChildKey{t.key.b, t.key.a} : t.key;
      if (matched == nullptr && t.known && seen == key) matched = &t;
    }
    if (candidates > 1) chosen = matched;
    if (chosen == nullptr) continue;
    chosen->used = true;
    btPersistentManifold* m = chosen->manifold;
    const bool swapped = m->getBody0() == b;
    m->setContactBreakingThreshold(state.breakingThreshold);
    m->setContactProcessingThreshold(state.processingThreshold);
    // The count is raised before the points are written because the library's getContactPoint
    // expects an index below it.
    m->setNumContacts(state.count);
    for (int p = 0; p < state.count; ++p)
      WritePoint(swapped ? Swapped(state.points[p]) : state.points[p], m->getContactPoint(p), reportedMark);
    ++placed;
  }
  return placed;
}

}  // namespace kit
