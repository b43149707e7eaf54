/*
 * Rates how well a soldier or a point is sheltered from a threat. GetSoldierCoverLevel goes
 * through the hostile units that track the soldier and keeps the lowest level. EvaluateUnitCover
 * rates one threat, settling what it can from claims, rooms and posture before it hands the
 * position to EvaluatePointExposure. That one asks the query cache, then collects nearby segments
 * and keeps the best level EvaluateSegmentCover gives. Cover is thus the best wall against one
 * threat, but the worst threat over all. The thresholds come from the tuning block in the side
 * relations.
 */
#include "rules/cover_evaluation.h"

#include <cmath>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/nav/nav_world.h"
#include "app/cheat_codes.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "core/math/vector_ops.h"
#include "core/serial/serializable.h"
#include "effects/effects_services.h"
#include "physics/physics_manager.h"
#include "rules/cover_query_cache.h"
#include "rules/cover_segment.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Per axis on the ground plan: nearer than this, point and threat give no usable direction.
constexpr float kSamePlace = 0.01f;
// Depth test: a gap up to this between wall and sight line counts as the line cutting the wall.
constexpr float kCrossesWall = 0.01f;
// Side test: stricter than kCrossesWall, since here a gap means exposed at once.
constexpr float kMissesWall = 0.0001f;
// A soldier this near the point is the one who would stand there.
constexpr float kOwnPlace = 0.4f;

CoverEvaluationSwitches g_switches;

Vector4 Flat(const Vector4& v) { return Vector4{v.x, 0.0f, v.z, 1.0f}; }
float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector4 Minus(const Vector4& a, const Vector4& b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
Vector4 FlatUnit(const Vector4& v) {
  Vector4 out;
  Vec3FlatUnitVector(&out, &v);
  return out;
}
float HorizontalDistance(const Vector4& a, const Vector4& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
// floor(scale x value) / scale, each step in single precision.
float Quantised(float value, float scale, float step) { return std::floor(scale * value) * step; }

// Null both for no actor and for an actor that is not a soldier, so callers need one test for the
// two cases.
const CAISoldier* SoldierOf(const CAIActor* actor) {
  return actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The depth belongs to the key because it changes the answer: it lengthens the depth test and sets
// the radius in which a soldier's own segments are collected.
CoverQuerySoldier CacheKey(const CAISoldier* soldier) {
  CoverQuerySoldier key;
  if (soldier != nullptr) {
    key.present = true;
    key.id = soldier->unique_id;
    key.depth = soldier->protection_depth;
  }
  return key;
}

uint32_t UnitId(const CGameObject* unit) { return unit != nullptr ? CSerializable::GetId(unit) : 0; }

void PostVOEvent(uint32_t event, const CGameObject* speaker) {
  VOEventPayload payload;
  payload.event = event;
  payload.subject = UnitId(speaker);
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

// A ray from `from` towards `to`, or smoke between `from` and the ray's hit
// (or `to`), stands between them.
bool RayOrSmokeBlocks(const Vector4& from, const Vector4& to) {
  RayHit hit;
  hit.request = 0x1;
  const bool struck = CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0);
  const Vector4 end = struck ? vec3::Point(hit.point) : to;
  Vector4 blocker;
  const bool smoke = CParticleEffectManager::Get().SegmentBlocked(&from, &end, &blocker);
  return struck || smoke;
}

bool Cheat(uint32_t mask) { return CCheatCodeManager::Get().IsCheatActive(mask); }

// The elevation of b seen from a.
float Elevation(const Vector4& a, const Vector4& b) {
  // Positive when b is the higher one: 2 up over 2 along gives about 0.785 radians. The tuning
  // limits it is compared with are radians too.
  return std::atan((b.y - a.y) / HorizontalDistance(a, b));
}

// The side test's corner: the sight line passes the threat-side end of the
// wall; whether the wall turns away there.
bool WallTurnsAway(const CNavCell* e, const Vector4& x2) {
  // Without an edge there is no wall to follow round the corner, so the caller answers exposed.
  if (e == nullptr) return true;
  const Vector4 a = vec3::Point(e->A()), b = vec3::Point(e->B());
  // True when the sight line passes nearer B than A; the step then goes to the wall beyond B,
  // otherwise to the one beyond A.
  const bool forward = HorizontalDistance(x2, Flat(a)) > HorizontalDistance(x2, Flat(b));
  CNavCell* next = CNavCell::StepEdge(CNavWorld::Get(), forward, e->Region(), const_cast<CNavCell*>(e));
  // A wall without a next wall along its region's boundary ends there.
  if (next == nullptr) return true;
  return e->AngleBetween(next, forward) > kPi;
}

// Last step of the side test: the wall stands in the way on the ground plan, and what remains is
// whether the threat is high enough to see over it.
int32_t ElevationTest(const Vector4* threat, const Vector4* point, const CSideRelations& rules,
                      const CNavCell* e, const CAISoldier* soldier, bool preview) {
  // Medium cover has its own angle limit. Other edges, and a missing edge, use the low one.
  const float limit = e != nullptr && e->HasMediumCover() ? rules.rules.cover_protection_verticalanglemed
                                                          : rules.rules.cover_protection_verticalanglelow;
  // The cheat exposes the point whatever the angle and even with the elevation switch off.
  const bool exposed = (Elevation(*point, *threat) > limit && g_switches.elevation) || Cheat(kCheatRulesA);
  if (!exposed) return kCoverFull;
  if (soldier != nullptr && !preview) PostVOEvent(kVOCoverOverlooked, soldier->GetUnit());
  return kCoverExposed;
}

}  // namespace

// Hands out the live switches: a change counts from the next evaluation that is not answered from
// the query cache.
CoverEvaluationSwitches& GetCoverEvaluationSwitches() { return g_switches; }

// Tall cover is judged by how close the sight line comes to the wall and at what angle. Other
// cover, and a tall wall the soldier looks out past, is judged by whether the line crosses the
// wall or passes its end, and then by elevation. The geometry before the elevation step is done
// with all heights at 0.
int32_t EvaluateSegmentCover(const Vector4* threat, const Vector4* point, const CSideRelations& rules,
                             const CCoverSegment* segment, const CAIActor* soldier_actor, bool preview) {
  if (std::fabs(threat->x - point->x) <= kSamePlace && std::fabs(threat->z - point->z) <= kSamePlace)
    return kCoverExposed;
  const CAISoldier* soldier = SoldierOf(soldier_actor);
  const Vector4 s = segment->Start(), e_end = segment->End();
  const Vector4 pf = Flat(*point), tf = Flat(*threat), sf = Flat(s), ef = Flat(e_end);
  const Vector4 m{(sf.x + ef.x) * 0.5f, 0.0f, (sf.z + ef.z) * 0.5f, 1.0f};
  // Runs from the threat to the point, so its dot product with the wall's left normal is largest
  // when the threat is straight across the wall from the point.
  const Vector4 u = FlatUnit(Minus(*point, *threat));
  Vector4 left;
  SegmentLeftNormal(&s, &e_end, &left);
  const CNavCell* e = segment->FindNearestEdge(point);

  bool depth_test = e != nullptr && e->HasTallCover();
  if (depth_test && soldier != nullptr && soldier->IsCharacterInStateSetA() &&
      (soldier->fire_sector.flags & AIFireSector::kSet) != 0) {
    // A soldier that looks out past its tall cover is judged at the wall's
    // ends.
    const Vector4 eye = vec3::Point(soldier->GetEyePoint(preview));
    Vector4 w;
    const Vector4 to_threat = Minus(*threat, eye);
    Vec3Normalize(&w, &to_threat);
    const Vector3 f = soldier->fire_sector.second;
    // The threat's direction must agree with the sector's second vector at least 0.99 times as
    // well as the sector's own direction does. If that one scores 0.8, the bound is 0.792, and a
    // threat scoring 0.79 sends the soldier to the side test.
    if (Dot(Vector3{w.x, w.y, w.z}, f) < 0.99f * Dot(soldier->fire_sector.direction, f)) depth_test = false;
  }

  Vector4 x1, x2;  // on the wall, on the sight line
  SegmentClosestPoints(&sf, &ef, &pf, &tf, &x2, &x1);
  if (depth_test) {
    // With a rule of 0.5 and a soldier's depth of 0.25 the limit is 0.75: a gap of 0.75 or more is
    // exposed, one up to 0.01 is full cover, and anything between is decided by the angle.
    float depth = rules.rules.cover_protection_depth;
    if (soldier != nullptr) depth += soldier->protection_depth;
    const float dist = Vec3Distance(&x1, &x2);
    if (dist >= depth) return kCoverExposed;
    if (dist <= kCrossesWall) return kCoverFull;
    // Rounded down to hundredths before the comparison: 0.479 counts as 0.47, so it fails a
    // threshold of 0.475.
    const float q = Quantised(Dot(left, u), 100.0f, 0.01f);
    return q >= rules.rules.cover_anglethreshold_dot ? kCoverFull : kCoverExposed;
  }

  // Side test.
  const float r = rules.rules.cover_protection_propcharrad - 0.2f;
  // Turned round to point at the threat. The wall end whose direction from the middle agrees
  // better with it is the threat-side end; on a tie the segment's end is taken.
  const Vector4 back{-u.x, -u.y, -u.z, 1.0f};
  const float toward_s = Dot(FlatUnit(Minus(sf, m)), back);
  const float toward_e = Dot(FlatUnit(Minus(ef, m)), back);
  const Vector4 x = toward_s > toward_e ? sf : ef;
  // Near that end the line need not cross the segment: a wall that carries on round the corner
  // still shelters the point. Farther from the end, the line has to meet the wall itself.
  if (Vec3Distance(&x2, &x) < r) {
    if (WallTurnsAway(e, x2)) return kCoverExposed;
  } else if (Vec3Distance(&x1, &x2) > kMissesWall) {
    return kCoverExposed;
  }
  return ElevationTest(threat, point, rules, e, soldier, preview);
}

// Asks the cache first and works the level out on a miss. The result starts at exposed, so a point
// with no segments near it gives 1 and not 0.
int32_t EvaluatePointExposure(const Vector4* point, const CSideRelations& rules, const Vector4* threat,
                              const CAIActor* soldier_actor, CCoverSegment** out, bool ray, bool preview) {
  if (out != nullptr) *out = nullptr;
  const CAISoldier* soldier = SoldierOf(soldier_actor);
  const CoverQuerySoldier key = CacheKey(soldier);
  CCoverQueryCache& cache = CCoverQueryCache::Get();
  CCoverSegment* cached_segment = nullptr;
  int32_t cached_level = kCoverExposed;
  if (cache.FindExposure(point, threat, key, ray, &cached_segment, &cached_level, preview)) {
    if (out != nullptr) *out = cached_segment;
    return cached_level;
  }
  int32_t best = kCoverExposed;
  CCoverSegment* best_segment = nullptr;
  CList<CCoverSegment*> segments;
  const Vector3 here{point->x, point->y, point->z};
  // A soldier already standing here is rated from its own cover position and protection depth. For
  // any other place the point itself is used, with a radius of 1.0 for a preview and 0 otherwise.
  if (soldier != nullptr && AIIsWithinReach(soldier->GetPosition(), here, kOwnPlace))
    CollectSoldierCoverSegments(soldier, rules, &segments, preview);
  else
    CollectCoverSegments(&segments, rules, point, preview ? 1.0f : 0.0f, false);
  // A blocked ray gives full cover with no segment behind it, so `out` stays null and the segments
  // are not looked at.
  if (ray && RayOrSmokeBlocks(*point, *threat)) {
    best = kCoverFull;
  } else {
    for (CCoverSegment* segment : segments) {
      int32_t level = EvaluateSegmentCover(threat, point, rules, segment, soldier, preview);
      // Cover whose owner is destroyed no longer counts, except where the edge nearest the point
      // has tall cover.
      if (level != kCoverExposed && segment->IsOwnerDestroyed()) {
        const CNavCell* e = segment->FindNearestEdge(point);
        if (e == nullptr || !e->HasTallCover()) level = kCoverExposed;
      }
      // Strictly greater, so the first segment that gives full cover is kept, and an exposed
      // result leaves the segment null.
      if (level > best) {
        best = level;
        best_segment = segment;
        if (out != nullptr) *out = segment;
      }
    }
  }
  // The key does not say that a query was a preview. Storing a level found with the wider radius
  // would hand it to later AI queries.
  if (!preview) cache.StoreExposure(point, threat, key, ray, best_segment, best);
  return best;
}

// Centres the search on the position plus the soldier's cover offset, with its protection depth as
// the radius. An actor that is not a soldier leaves the list as it was.
void CollectSoldierCoverSegments(const CAIActor* soldier_actor, const CSideRelations& rules,
                                 CList<CCoverSegment*>* out, bool no_store) {
  const CAISoldier* soldier = SoldierOf(soldier_actor);
  if (soldier == nullptr) return;
  const Vector3 at = soldier->GetPosition();
  const Vector4 point{at.x + soldier->cover_offset.x, at.y + soldier->cover_offset.y,
                      at.z + soldier->cover_offset.z, 1.0f};
  CollectCoverSegments(out, rules, &point, soldier->protection_depth, no_store);
}

// The order of the tests matters, as the first that applies settles the level: own claim, cheat,
// sight group, cover posture, ray, line of sight, and last the segments. `out` gets a segment in
// that last case alone.
int32_t EvaluateUnitCover(const CSideRelations& rules, const CAIActor* soldier_actor, const CAIActor* threat,
                          CCoverSegment** out, bool ray, bool preview) {
  if (out != nullptr) *out = nullptr;
  const CAISoldier* soldier = SoldierOf(soldier_actor);
  // Only soldiers take cover.
  if (soldier == nullptr) return kCoverNone;
  // The claim comes before the threat is looked at, so it holds even with no threat. It is also
  // the way partial cover gets out of here.
  if (soldier->cover_level_override != 0) return soldier->cover_level_override;
  if (threat == nullptr) return kCoverNone;
  if (!soldier->IsInSquadFaction() && Cheat(kCheatCover)) return kCoverExposed;

  // A soldier in a room of a sight group, seen from outside it.
  const CAISoldier* threat_soldier = SoldierOf(threat);
  const CNavRegion* region = soldier->nav_region;
  if (region != nullptr && !region->HasSightBlockFlag() && threat_soldier != nullptr &&
      threat_soldier->nav_region != nullptr && region->HasSightGroupFlag() &&
      !threat_soldier->nav_region->HasSightGroupFlag()) {
    // Outside posture 3 the room alone gives full cover. In posture 3 that holds unless the threat
    // lies on the far side of the soldier's cell, against its inward normal; then the ordinary
    // tests below decide.
    if (soldier->posture != 3) return kCoverFull;
    const Vector4 d = FlatUnit(Minus(vec3::Point(threat->GetSightOrigin()), vec3::Point(soldier->GetSightOrigin())));
    // Left at zero when the soldier has no cell: the dot product is then 0 and the answer full
    // cover.
    Vector4 n{0.0f, 0.0f, 0.0f, 1.0f};
    if (soldier->nav_cell != nullptr) soldier->nav_cell->InwardNormal(&n);
    if (Dot(n, d) >= 0.0f) return kCoverFull;
  }

  int32_t level = kCoverExposed;
  // In a cover posture the facing stands in for the wall: no segment is looked up, and cover holds
  // towards the front.
  if (soldier->IsInCoverPosture()) {
    const Vector4 t = vec3::Point(threat->GetEyePoint(preview));
    const Vector4 o = vec3::Point(soldier->GetSightOrigin());
    const Vector4 d = FlatUnit(Minus(o, t));
    const Vector3 f = soldier->GetFacing();
    // The cosine between the facing and the direction to the threat, rounded down to tenths: 0.57
    // counts as 0.5 and 0.49 as 0.4. It must be above the threshold, not equal to it.
    const float q = Quantised(-(d.x * f.x + d.y * f.y + d.z * f.z), 10.0f, 0.1f);
    if (q > rules.rules.cover_anglethreshold_dot) level = kCoverFull;
    // Height beats facing: a threat above the low angle limit exposes even a soldier turned
    // straight towards it.
    if (Elevation(o, t) > rules.rules.cover_protection_verticalanglelow && g_switches.elevation)
      return kCoverExposed;
    return level;
  }
  if (ray && RayOrSmokeBlocks(vec3::Point(soldier->GetEyePoint(preview)), vec3::Point(threat->GetEyePoint(preview))))
    return kCoverFull;
  const Vector4 position = vec3::Point(soldier->GetPosition());
  const Vector4 threat_position = vec3::Point(threat->GetPosition());
  // A true answer means exposed, whatever segments stand near.
  if (CheckLineOfSight(&position, rules, &threat_position)) return kCoverExposed;
  const Vector4 threat_eye = vec3::Point(threat->GetEyePoint(preview));
  CCoverSegment* local = nullptr;
  // The ray is passed as false because it has been dealt with above, between the two eye points
  // rather than from the soldier's position.
  level = EvaluatePointExposure(&position, rules, &threat_eye, soldier, &local, false, preview);
  if (out != nullptr) *out = local;
  return level;
}

// Keeps the worst level over the enemies. `out` is read before it is written and is not cleared
// here, so the caller must set it to null first.
int32_t GetSoldierCoverLevel(const CSideRelations& rules, const CAIActor* soldier_actor, const CAIActor* team,
                             CCoverSegment** out, bool preview) {
  const CAISoldier* soldier = SoldierOf(soldier_actor);
  if (soldier == nullptr) return kCoverNone;
  if (soldier->cover_level_override != 0) return soldier->cover_level_override;
  int32_t best = kCoverNone;
  CAIManager& manager = CAIManager::Get();
  for (const std::vector<CGameObject*>* units : {&manager.SoldierUnitArray(), &manager.VehicleUnitArray()}) {
    for (CGameObject* unit : *units) {
      CAIActor* tracker = unit != nullptr ? unit->GetAIActor() : nullptr;
      if (tracker == nullptr || !tracker->IsActive() || tracker->IsDown() || !soldier->IsEnemyOf(tracker))
        continue;
      const CAIThreatEntry* entry = tracker->threat_list.FindEntryForActor(soldier);
      // A zero entry or one marked lost does not count as tracking the soldier.
      if (entry == nullptr || entry->value == 0.0f || (entry->flags & kThreatLost) != 0) continue;
      // With a team given, actors that are not soldiers drop out along with soldiers of other
      // teams.
      if (team != nullptr && (tracker->AsSoldier() == nullptr || tracker->GetTeamActor() != team)) continue;
      CCoverSegment* local = nullptr;
      const int32_t level = EvaluateUnitCover(rules, soldier, tracker, &local, false, preview);
      // 0 stands for no enemy rated yet, so it must not count as the lowest. With levels 4, 1, 4
      // the first is taken, the second replaces it and the third is passed over.
      if (best != kCoverNone && level >= best) continue;
      best = level;
      // Of the segments met, the one whose owner is least whole is kept, the later one on a tie.
      // It may belong to an earlier enemy than the one that set the level.
      if (local != nullptr && out != nullptr &&
          (*out == nullptr || GetHealthFraction(local) <= GetHealthFraction(*out)))
        *out = local;
    }
  }
  return best;
}

// A soldier that is not holding cover may fire as soon as the fire value is 1. One that is must
// not have full cover against the target.
bool CanFireFromCover(const CAIActor* target, const CAIActor* soldier_actor, const CSideRelations& rules,
                      float fire_value) {
  const CAISoldier* soldier = SoldierOf(soldier_actor);
  if (soldier == nullptr) return fire_value == 1.0f;
  const CWeapon* weapon = target != nullptr ? target->GetCurrentWeapon() : nullptr;
  bool covered = false;
  // Against a target with this weapon the soldier is not treated as holding cover, so the cover
  // level is not asked for.
  if (weapon == nullptr || weapon->weaponId != CWeapon::kM82A1) {
    const int32_t state = soldier->movement_state;
    covered = soldier->IsCharacterInStateSetC() || soldier->HasAttachmentKind10() ||
              (soldier->posture == 3 && state != 0 && state != 1 && state != 41);
  }
  // With the cheat on, a target with the faction flag is handled like one met in the open.
  if (Cheat(kCheatRulesB) && target != nullptr && target->GetFactionFlag()) covered = false;
  if (fire_value != 1.0f) return false;
  if (!covered) return true;
  // A partial claim (3) allows the shot; full cover (4) holds it back.
  return EvaluateUnitCover(rules, soldier, target, nullptr, false, false) != kCoverFull;
}
