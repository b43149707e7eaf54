/*
 * Picks a covered spot against a threat and brings a soldier to it. Setup keeps the present place
 * if that will do; otherwise FindCover ranks wall cells with ScoreCell, FindSpotOnCell steps along
 * them in that order, and PassesSpot judges the steps. If nothing passes, a fallback point is
 * used. The choice is left in cover_point, cover_cell, facing and the state bits, which Update
 * reads and SerializeOwn saves, so Setup or a load must come before Update. Update queues one path
 * action, watches for a wall in the way, and finishes once no child is running.
 */
#include "ai/actions/soldier_take_cover_action.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_list.h"
#include "core/debug/log.h"
#include "characters/human.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

using TakeCoverRequest = CAISoldierTakeCoverActionRequest;

constexpr float kCoverRegionSearch = 2.0f;
constexpr float kLowBelow = 1.1f;
constexpr float kTallFrom = 9.9f;
constexpr float kHighAbove = 1.0f;
constexpr float kLoneOffset = 0.9f;
constexpr float kGiveUpReach = 5.0f;
constexpr float kRangeFactor = 1.1f;
// PassesSpot compares this with squared distances, so the real margin shrinks further from the
// threat: at 5 away (25) the limit is 29, about 5.39, while at 20 away (400) it is 404, about
// 20.1.
constexpr float kSideMargin = 4.0f;

float LengthSquared(const Vector3& a) { return vec3::Dot(a, a); }
Vector3 CoverFlatUnit(const Vector3& a) { return vec3::Unit(Vector3{a.x, 0.0f, a.z}); }

float Tuning(AITuningKey key) { return CAITuning::Get().Float(key); }

// Both conditions must hold: the lost timer is exactly zero and flag bit 0 is clear. A null entry
// is not current, so GetPrimaryTarget() can be passed straight in.
bool IsCurrent(const CAIThreatEntry* entry) {
  return entry != nullptr && entry->lost_timer == 0.0f && (entry->flags & 0x1u) == 0;
}

// The exposure level of the point against the threat point; the cover
// segment that gives it goes to `segment` when one is asked for.
int32_t Exposure(const Vector3& point, const Vector3& threat, const CAIActor* soldier,
                 CCoverSegment** segment = nullptr) {
  const Vector4 p = vec3::Point(point);
  const Vector4 t = vec3::Point(threat);
  return EvaluatePointExposure(&p, CSideRelations::Get(), &t, soldier, segment, false, false);
}

}  // namespace

// The two height ranges overlap, so together they take in every low wall under 9.9: 0.9 passes by
// the first, 5.0 by the second, and 9.9 fails both. A window passes whatever its height.
bool AIIsUsableCover(const CNavCell* cell) {
  const uint16_t flags = cell->CellFlags();
  const float value = cell->HeightValue();
  if ((flags & nav_cell_flag::kLowWall) != 0 && (value < kLowBelow || (value > kHighAbove && value < kTallFrom)))
    return true;
  return (flags & nav_cell_flag::kWindow) != 0;
}

const CGroupMemberScript* CAISoldierTakeCoverAction::MemberScript() const {
  const CAISoldier* soldier = Soldier();
  return soldier != nullptr && soldier->core != nullptr ? soldier->core->GetGroupMemberScript() : nullptr;
}

CAISoldier* CAISoldierTakeCoverAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// Starts with both "must move" and "cover found" set and takes bits away as the cases are worked
// out. The return value mirrors kCoverFound except where a required line of fire is missing, and
// that path clears the bit as well.
bool CAISoldierTakeCoverAction::Setup() {
  countdown = 0.0f;
  cover_cell = nullptr;
  state = kMustMove | kCoverFound;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) {
    state &= ~kCoverFound;
    return false;
  }
  TakeCoverRequest& request = request_;
  // This must come before the fallback below reads the flag: a man on a mounted weapon gets no
  // success merely for falling back.
  if (soldier->IsOnMountedWeapon()) request.flags &= ~TakeCoverRequest::kFallbackIsSuccess;
  const Vector3 p = soldier->GetBodyPosition();
  const Vector3 g = soldier->GetPosition();
  const Vector3 f = request.Has(TakeCoverRequest::kFromGiven) ? request.from : p;
  const bool threat_given = request.Has(TakeCoverRequest::kThreatGiven);
  // Without a given threat or a primary target there is nothing to take cover from, so the search
  // is switched off and the fallback decides.
  if (!threat_given && soldier->threat_list.GetPrimaryTarget() == nullptr) request.flags |= TakeCoverRequest::kNoSearch;

  // Where the soldier stands now.
  int32_t level = 0;
  CCoverSegment* segment = nullptr;
  if (threat_given) {
    level = Exposure(p, request.threat, soldier, &segment);
  } else {
    level = GetSoldierCoverLevel(CSideRelations::Get(), soldier, nullptr, &segment, false);
  }
  // Higher levels mean better cover throughout this code; here 3 and up counts as covered, while 2
  // does not.
  bool covered = level > 2;
  // The wall cell that covers the soldier: the covering segment's cell
  // nearest to it.
  if (covered && segment != nullptr) {
    const Vector4 at = vec3::Point(p);
    cover_cell = segment->FindNearestEdge(&at);
  }
  bool fire_ok = true;
  // Being covered is not enough when the order is to fire: without a given threat point or a
  // covering cell the present place is turned down, and the search has to find one that allows the
  // shot.
  if (request.Has(TakeCoverRequest::kMustFire)) {
    fire_ok = threat_given && cover_cell != nullptr && CanFireFromCover(cover_cell, p, request.threat);
  }
  // The member's own constraints on where it may stand decide instead.
  if (const CGroupMemberScript* member = MemberScript(); member != nullptr && request.constraint_mask != 0)
    covered = member->IsPositionAllowed(p, request.constraint_mask);

  bool chosen = false;
  // Staying put needs all of this: cover here, a shot if one is demanded, no movement mode, the
  // present position inside the region round f, and no distance limit. Any mode or non-zero
  // max_distance therefore forces a search even for a well covered soldier.
  if (covered && fire_ok && request.mode == TakeCoverRequest::kModeNone && request.region.Contains(f, p) &&
      request.max_distance == 0.0f) {
    cover_point = g;
    state &= ~kMustMove;
    if (soldier->IsUnitReady()) soldier->flag_a |= kSoldierSelfPreservationAllowed;
    chosen = true;
  } else if (!request.Has(TakeCoverRequest::kNoSearch)) {
    const Vector3* from = request.Has(TakeCoverRequest::kFromGiven) ? &request.from : nullptr;
    const CList<Vector3>* spacing = request.spacing.IsEmpty() ? nullptr : &request.spacing;
    if (FindCover(from, spacing, request.Has(TakeCoverRequest::kChooseOnly), request.Has(TakeCoverRequest::kMustFire),
                  threat_given ? &request.threat : nullptr)) {
      chosen = true;
      // A choose-only request wants just cover_point and cover_cell, so the action ends here
      // before facing is worked out and no path is ever queued.
      if (request.Has(TakeCoverRequest::kChooseOnly)) {
        Finish(kFinishNormal);
        return (state & kCoverFound) != 0;
      }
    }
  }
  // The point is taken in the order fallback, from, present position. The soldier walks only if
  // one of the first two was given, and the result counts as found only with kFallbackIsSuccess.
  if (!chosen) {
    // The fallback.
    cover_point = request.Has(TakeCoverRequest::kFallbackGiven) ? request.fallback : request.Has(TakeCoverRequest::kFromGiven) ? request.from : g;
    state &= ~(kCoverFound | kMustMove);
    if (request.Has(TakeCoverRequest::kFallbackIsSuccess)) state |= kCoverFound;
    if (request.Has(TakeCoverRequest::kFallbackGiven) || request.Has(TakeCoverRequest::kFromGiven)) state |= kMustMove;
    // The line of fire is tested from where the soldier is now, and friends standing in it fail
    // the order just as a blocked line does.
    if (request.Has(TakeCoverRequest::kMustFire) && threat_given &&
        (!soldier->HasLineOfFire(request.threat) ||
         !soldier->IsFireLineClearOfFriends(request.threat, &g, nullptr, true))) {
      state &= ~kCoverFound;
      return false;
    }
    if (request.Has(TakeCoverRequest::kChooseOnly)) {
      Finish(kFinishNormal);
      return (state & kCoverFound) != 0;
    }
  }
  // A requested facing lasts only when there is neither a given threat nor a primary target;
  // either one overrides it with the flat direction from the chosen place. From (0, 0, 0) to a
  // threat at (3, 2, 4) that is (0.6, 0, 0.8).
  facing = request.Has(TakeCoverRequest::kFacingGiven) ? request.facing : soldier->aim_direction;
  if (threat_given) {
    facing = CoverFlatUnit(vec3::Sub(request.threat, cover_point));
  } else if (const CAIThreatEntry* primary = soldier->threat_list.GetPrimaryTarget()) {
    facing = CoverFlatUnit(vec3::Sub(primary->position, cover_point));
  }
  // Update reads this bit to let the soldier arrive standing, since kneeling is not needed behind
  // a tall cell.
  if (cover_cell != nullptr && !AIIsUsableCover(cover_cell)) state |= kTallCell;
  LOG_DEBUG("ai", "take cover: unit %u %s (%.2f, %.2f, %.2f)%s", CSerializable::GetId(owner_unit),
            (state & kMustMove) == 0 ? "stays at" : chosen ? "chose" : "falls back to", cover_point.x, cover_point.y,
            cover_point.z, cover_cell != nullptr ? " on a cover cell" : "");
  return (state & kCoverFound) != 0;
}

// Settles the threat point first, then collects, sorts and tries the cells. The first spot that
// passes wins, so the order of the working list decides the result. cover_point and cover_cell
// change only on success, which leaves Setup's earlier cell in place after a failed search.
bool CAISoldierTakeCoverAction::FindCover(const Vector3* from, const CList<Vector3>* spacing, bool refresh,
                                          bool fire, const Vector3* threat) {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  // The refresh has to come before the primary target is read below, or the choice would rest on
  // the older list.
  if (refresh) soldier->threat_list.Update(0.0f, true, false);
  const CAIThreatEntry* t = nullptr;
  Vector3 tp{0.0f, 0.0f, 0.0f};
  if (threat != nullptr) {
    tp = *threat;
  } else {
    const CAIThreatEntry* primary = soldier->threat_list.GetPrimaryTarget();
    if (IsCurrent(primary)) {
      t = primary;
    } else if (CAIActor* team_actor = soldier->GetTeamActor()) {
      if (CAITeam* team = team_actor->AsTeam()) {
        // The walk over the members cannot be broken off, so the test of t makes the first able
        // team-mate with a current threat win and turns the remaining calls into no-ops.
        team->ForEachMemberSoldier([&](CAIActor* member) {
          if (t != nullptr || member == soldier || member->IsOutOfAction()) return;
          const CAIThreatEntry* entry = member->threat_list.GetPrimaryTarget();
          if (IsCurrent(entry)) t = entry;
        });
      }
    }
    if (t == nullptr) return false;
    // The search works against the place where the threat was last seen, not against its present
    // position.
    tp = t->last_seen;
  }
  const Vector3 p = soldier->GetBodyPosition();
  const Vector3 b = from != nullptr ? *from : p;
  CList<CNavCell*> candidates;
  if (!request_.region.CollectCells(b, candidates)) return false;
  const Vector3* base =
      request_.mode == TakeCoverRequest::kModeFromPosition && request_.Has(TakeCoverRequest::kFromGiven) ? &request_.from : nullptr;
  struct Scored {
    CNavCell* cell;
    float score;
  };
  CList<Scored> working;
  for (CNavCell* cell : candidates) {
    // Keeps the search on the soldier's own side of the indoor and outdoor divide. A soldier
    // without a nav region skips this test and may get cells of both kinds.
    if (soldier->nav_region != nullptr && cell->IsFlagged() != soldier->nav_region->IsIndoor()) continue;
    const float score = ScoreCell(cell, p, tp, request_.cover_kind, request_.mode, base);
    if (score == kUnusable) continue;
    // Behind every cell of equal or lower score.
    CListNode<Scored>* after = nullptr;
    // An insertion sort that keeps ties in the order collected: scores 4, 1, 4 give 1, 4, 4 with
    // the later 4 last. With no lower or equal score, after stays null and the cell goes to the
    // front.
    for (CListNode<Scored>* node = working.Head(); node != nullptr && node->value.score <= score; node = node->next)
      after = node;
    working.InsertAfter(after)->value = Scored{cell, score};
  }
  bool found = false;
  for (const Scored& entry : working) {
    // The spot is both input and output: it goes in holding the threat point, which FindSpotOnCell
    // uses if it has neither a threat nor an entry, and comes back as the chosen place.
    Vector3 spot = tp;
    if (FindSpotOnCell(entry.cell, t, spacing, b, fire, threat, spot)) {
      cover_point = spot;
      cover_cell = entry.cell;
      found = true;
      break;
    }
  }
  working.Clear();
  candidates.Clear();
  return found;
}

// Returns a squared distance, which cannot be negative, so the -1 of kUnusable never clashes with
// a real score. The tests ahead of the distance throw out cells that no spot could redeem.
float CAISoldierTakeCoverAction::ScoreCell(const CNavCell* cell, const Vector3& p, const Vector3& tp,
                                           uint32_t cover_kind, uint32_t mode, const Vector3* base) const {
  const CNavRegion* owner = cell->GetRegion(nullptr);
  if ((cell->CellFlags() & nav_cell_flag::kLowWall) == 0) return kUnusable;
  if (owner != nullptr && (owner->Flags() & 0x100u) != 0) return kUnusable;
  if (AIIsOnAnimGate(cell)) return kUnusable;
  // When a move is asked for and the soldier is already fully covered, cells in the region he
  // stands in are dropped, so the search has to take him to another one. If no nearest cell is
  // found, this test drops nothing.
  if (mode != TakeCoverRequest::kModeNone && Exposure(p, tp, GetOwnerSoldier()) >= kCoverFull) {
    const Vector4 at = vec3::Point(p);
    CNavCell* near = nullptr;
    if (CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, &near,
                                    nullptr, nullptr, nullptr) &&
        near != nullptr && near->GetRegion(nullptr) == owner) {
      return kUnusable;
    }
  }
  const bool low = AIIsUsableCover(cell);
  if ((cover_kind == TakeCoverRequest::kTallCover && low) || (cover_kind == TakeCoverRequest::kLowCover && !low)) return kUnusable;
  // Spots are laid out on the side this direction points to, so that side must face away from the
  // threat. With side (0, 0, 1) and A at the origin, a threat at (0, 0, 5) gives 1 and drops the
  // cell; one at (0, 0, -5) gives -1 and keeps it.
  if (vec3::Dot(SegmentSideDirection(cell), vec3::Unit(vec3::Sub(tp, cell->A()))) > 0.0f) return kUnusable;
  const Vector3 from = base != nullptr ? *base : p;
  // Only the two ends are measured, not the nearest point between them. From the origin, ends at
  // (3, 0, 4) and (6, 0, 8) give 25 and 100, so the score is 25.
  const float a = LengthSquared(vec3::Sub(cell->A(), from));
  const float b = LengthSquared(vec3::Sub(cell->B(), from));
  return a < b ? a : b;
}

// Walks spots spaced evenly along the cell, starting from the end nearer the soldier, and stops at
// the first that PassesSpot accepts. On failure tp is left untouched.
bool CAISoldierTakeCoverAction::FindSpotOnCell(const CNavCell* cell, const CAIThreatEntry* t,
                                               const CList<Vector3>* spacing, const Vector3& b, bool fire,
                                               const Vector3* threat, Vector3& tp) {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  const Vector3 th = threat != nullptr ? *threat : t != nullptr ? t->last_seen : tp;
  const Vector3 sp = soldier->GetBodyPosition();
  const float spacing_step = Tuning(kAITuningFormationLineFormationSpacing);
  const Vector3 e = vec3::Unit(vec3::Sub(cell->B(), cell->A()));
  Vector3 step = vec3::Scale(e, spacing_step);
  Vector3 out = vec3::Scale(SegmentSideDirection(cell), Tuning(kAITuningFormationEdgeSelectionSnapDistance));
  Vector3 start = cell->A();
  // Starting from B means walking backwards, so the step is turned round with it; changing only
  // one of the two would send the row off the cell.
  if (LengthSquared(vec3::Sub(cell->B(), sp)) <= LengthSquared(vec3::Sub(cell->A(), sp))) {
    start = cell->B();
    step = vec3::Scale(step, -1.0f);
  }
  CAIActor* team_actor = soldier->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  // Only a team that counts exactly one member is held to a single row. Every other case, a
  // soldier without a team included, gets a second row.
  const int rows = team != nullptr && team->CountMembers(true) == 1 ? 1 : 2;
  const Vector3 d = vec3::Sub(cell->B(), cell->A());
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // A cell with no horizontal extent gets a zero normal instead of a division by zero; its second
  // row then repeats the first.
  const Vector3 normal = flat > 0.0f ? Vector3{-d.z / flat, 0.0f, d.x / flat} : Vector3{0.0f, 0.0f, 0.0f};
  const float value = cell->HeightValue();
  const bool low_wall = (cell->CellFlags() & nav_cell_flag::kLowWall) != 0 &&
                        (value < kLowBelow || (value > kHighAbove && value < kTallFrom));
  const float offset = team == nullptr && low_wall ? kLoneOffset : 0.0f;
  for (int row = 0; row < rows; ++row) {
    Vector3 c = vec3::Add(vec3::Add(vec3::Add(start, vec3::Scale(step, 0.5f)), out), vec3::Scale(step, offset));
    // The first spot sits half a step in from the end. With no offset, a cell 10 long and a
    // spacing of 2 leave 9, 7, 5, 3 and 1, giving five spots at 1, 3, 5, 7 and 9. A cell no longer
    // than half the spacing gets none.
    float remaining = vec3::Length(d) - spacing_step * 0.5f - offset;
    while (remaining > 0.0f) {
      if (PassesSpot(cell, c, b, sp, fire, th, spacing)) {
        tp = c;
        return true;
      }
      c = vec3::Add(c, step);
      remaining -= spacing_step;
    }
    out = vec3::Add(out, vec3::Scale(normal, spacing_step));
  }
  return false;
}

// Every test can only reject, so a spot must pass them all. b is the centre the region is measured
// from, sp is where the soldier is now, and th is the threat point.
bool CAISoldierTakeCoverAction::PassesSpot(const CNavCell* cell, const Vector3& c, const Vector3& b,
                                           const Vector3& sp, bool fire, const Vector3& th,
                                           const CList<Vector3>* spacing) const {
  CAISoldier* soldier = Soldier();
  const TakeCoverRequest& request = request_;
  if (!request.region.Contains(b, c)) return false;
  // The one limit works both ways: the spot must lie within it from the soldier and no closer than
  // it to the last seen place of a threat. With 10, a spot 12 away fails, and so does one 8 away
  // that has a threat 9 from it.
  if (request.max_distance != 0.0f) {
    if (vec3::Length(vec3::Sub(c, sp)) > request.max_distance) return false;
    for (const CAIThreatEntry& entry : soldier->threat_list.Entries()) {
      if ((entry.flags & 0xAu) != 0) continue;
      if (vec3::Length(vec3::Sub(c, entry.last_seen)) < request.max_distance) return false;
    }
  }
  if (fire) {
    if (!CanFireFromCover(cell, c, th)) return false;
    // Behind a tall cell the shot goes round a corner, so an enemy within 1.0 of the cell's A end
    // rules the spot out.
    if (!AIIsUsableCover(cell) && IsEnemyNear(cell->A(), 1.0f)) return false;
  }
  const float ds = LengthSquared(vec3::Sub(sp, th));
  const float dc = LengthSquared(vec3::Sub(c, th));
  // Seen from the threat, the spot must lie within 90 degrees of the soldier's own direction. This
  // stops the away and toward modes from leading him past the threat to its far side.
  const bool same_side = vec3::Dot(vec3::Unit(vec3::Sub(sp, th)), vec3::Unit(vec3::Sub(c, th))) >= 0.0f;
  switch (request.mode) {
    case TakeCoverRequest::kModeAway:
      if (!(ds < dc - kSideMargin && same_side)) return false;
      break;
    case TakeCoverRequest::kModeToward:
    case TakeCoverRequest::kModeToward2:
      if (!(dc + kSideMargin < ds && same_side)) return false;
      break;
    case TakeCoverRequest::kModeForward:
      // The axis is consulted for box regions only; with another kind of region the forward and
      // backward modes restrict nothing here. A spot exactly square to the axis passes both.
      if (request.region.kind == CAISearchRegion::kBox && vec3::Dot(request.region.GetAxis(), vec3::Unit(vec3::Sub(c, sp))) < 0.0f)
        return false;
      break;
    case TakeCoverRequest::kModeBackward:
      if (request.region.kind == CAISearchRegion::kBox && vec3::Dot(request.region.GetAxis(), vec3::Unit(vec3::Sub(c, sp))) > 0.0f)
        return false;
      break;
    default:
      break;
  }
  if (const CGroupMemberScript* member = MemberScript();
      member != nullptr && request.constraint_mask != 0 && !member->IsPositionAllowed(c, request.constraint_mask))
    return false;
  if (request.Has(TakeCoverRequest::kHidden) && !IsHiddenFromEnemies(c)) return false;
  // Keeps the spot from being too close to the threat: if range_ldr were 10, places within 11 of
  // it would be refused.
  if (AIIsWithinReach(c, th, kRangeFactor * CSideRelations::Get().rules.range_ldr)) return false;
  if (!IsPointClearOfList(spacing, c)) return false;
  if (Exposure(c, th, soldier) < kCoverPartial) return false;
  // Cover from the main threat is not enough: the other known threats with a positive value must
  // be screened off at least partly too.
  for (const CAIThreatEntry& entry : soldier->threat_list.Entries()) {
    if ((entry.flags & 0xAu) != 0 || !(entry.value > 0.0f)) continue;
    if (Exposure(c, entry.last_seen, soldier) < kCoverPartial) return false;
  }
  return true;
}

// The shot is tested from the firing origin rather than from the body's place. Over low cover the
// two are the same; for a tall cell AICornerFireOrigin supplies the origin, and if it finds none
// there is no shot.
bool CAISoldierTakeCoverAction::CanFireFromCover(const CNavCell* cell, const Vector3& c, const Vector3& th) const {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  // Over a wall low enough to fire over from where he stands; round its
  // corner otherwise.
  Vector3 origin = c;
  if (!AIIsUsableCover(cell) && !AICornerFireOrigin(cell, c, th, origin)) return false;
  return soldier->CanFireAt(th, origin, 0);
}

bool CAISoldierTakeCoverAction::IsEnemyNear(const Vector3& point, float radius) const {
  CAISoldier* soldier = Soldier();
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  bool near = false;
  for (CGameObject* unit : units) {
    CAISoldier* other = GetUnitAISoldier(unit);
    if (other == nullptr || other == soldier || other->IsOutOfAction() || !other->IsHostileTo(soldier)) continue;
    if (AIIsWithinReach(other->GetPosition(), point, radius)) {
      near = true;
      break;
    }
  }
  units.Clear();
  return near;
}

// Stricter than the exposure tests in PassesSpot: full cover is demanded, from soldiers and
// vehicles alike, whether or not this soldier knows of them. One hostile against whom cover is
// less than full settles it.
bool CAISoldierTakeCoverAction::IsHiddenFromEnemies(const Vector3& c) const {
  CAISoldier* soldier = Soldier();
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  CAIManager::Get().CollectVehicleUnits(units);
  bool hidden = true;
  for (CGameObject* unit : units) {
    CAIActor* other = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (other == nullptr || (other->actor_flags & 0x2u) == 0 || other->IsOutOfAction() ||
        !other->IsHostileTo(soldier)) {
      continue;
    }
    const Vector4 p = vec3::Point(c);
    const Vector4 t = vec3::Point(other->GetPosition());
    if (EvaluatePointExposure(&p, CSideRelations::Get(), &t, soldier, nullptr, true, false) < kCoverFull) {
      hidden = false;
      break;
    }
  }
  units.Clear();
  return hidden;
}

bool CAISoldierTakeCoverAction::IsPointClearOfList(const CList<Vector3>* list, const Vector3& c) const {
  // The 0.1 of slack lets neighbouring places exactly one spacing apart both be used: with a
  // spacing of 2.0 the reach is 1.9.
  const float reach = Tuning(kAITuningFormationLineFormationSpacing) - 0.1f;
  if (list != nullptr) {
    for (const Vector3& point : *list) {
      if (AIIsWithinReach(point, c, reach)) return false;
    }
    return true;
  }
  // The squad's reservations are looked at only when the caller gave no list; a given list
  // replaces them. Without a squad every point is clear.
  CAISoldier* soldier = Soldier();
  CAISquad* squad = soldier != nullptr ? soldier->GetReservingSquad() : nullptr;
  if (squad == nullptr) return true;
  CList<Vector3> reserved;
  CAITeam::CollectReservedPositions(squad, reserved);
  bool clear = true;
  for (const Vector3& point : reserved) {
    if (AIIsWithinReach(point, c, reach)) {
      clear = false;
      break;
    }
  }
  reserved.Clear();
  return clear;
}

bool AITakeCoverGivesUp(bool wall_between, const Vector3& at, const Vector3& cover) {
  return wall_between && !AIIsWithinReach(at, cover, kGiveUpReach);
}

bool CAISoldierTakeCoverAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if ((state & kCoverFound) == 0) {
    Finish(kFinishNormal);
    return true;
  }
  // The waiting time must run below zero before work goes on: 0.2 left and a dt of 0.5 give -0.3,
  // which is reset to 0 and carries on in this same update.
  if (countdown > 0.0f) {
    countdown -= dt;
    if (countdown >= 0.0f) return true;
    countdown = 0.0f;
  }
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // A staying soldier queues no path, so after the turn he drops through to the check of the
  // children and the action ends there if none is running.
  if ((state & kMustMove) == 0) soldier->TurnToDirection(facing);
  // kPathQueued makes this a one-time step; without it each update would queue another path
  // action.
  if ((state & kMustMove) != 0 && (state & kPathQueued) == 0) {
    const auto* human = dynamic_cast<const CHuman*>(owner_unit);
    int32_t pose = kPoseKneelSight;
    if (human != nullptr && const_cast<CHuman*>(human)->AsCivilianHuman() != nullptr) {
      pose = kPoseKneel;
    } else if ((state & kTallCell) != 0 && request_.Has(TakeCoverRequest::kStandAtTall)) {
      pose = kPoseStandSight;
    }
    CAISoldierPathActionRequest path(soldier, cover_point, facing, 1, pose, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                     nullptr, 0.0f);
    const CAIActionHandle handle = CAISoldierPathAction::Queue(path);
    soldier->AddAction(handle, kChannelKindCode, this, false);
    state |= kPathQueued;
    return true;
  }
  if ((state & kPathQueued) != 0) {
    // The unit's core holds its script (a unit is not a core itself).
    const CCore* core = soldier->core;
    const CGroupMemberScript* member = core != nullptr ? core->GetGroupMemberScript() : nullptr;
    // Giving up is considered only while the soldier already has some cover where he is. One
    // caught in the open keeps going, wall or not.
    if (member != nullptr && member->GetAIState() == CGroupMemberScript::kAIStateNormal &&
        GetSoldierCoverLevel(CSideRelations::Get(), soldier, nullptr, nullptr, false) != kCoverExposed) {
      const Vector3 g = soldier->GetPosition();
      const Vector4 a = vec3::Point(g);
      const Vector4 b = vec3::Point(cover_point);
      CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &a, nullptr, kCoverRegionSearch);
      // Without a nav region within 2.0 of the soldier the trace is skipped and no wall is
      // assumed, so he carries on.
      const bool wall = region != nullptr && CNavWorld::Get()->TraceSegment(&a, &b, nullptr, false, nullptr, nullptr,
                                                                            nullptr, false, nullptr, nullptr, region);
      if (AITakeCoverGivesUp(wall, g, cover_point)) {
        LOG_DEBUG("ai", "take cover: unit %u gives up, a wall stands before its place",
                  CSerializable::GetId(owner_unit));
        // The cancel finishes this action too; its parent hears of it once.
        soldier->CancelActions(false, nullptr, false, 1, 1);
        if (!IsFinished()) Finish(kFinishNormal);
        return true;
      }
    }
  }
  // A handle that no longer finds its action counts as ended, so a path that vanished cannot keep
  // this action alive.
  bool child_left = false;
  for (const CAIActionHandle& handle : children) {
    CAIAction* child = CAIActionManager::Get().Find(handle);
    if (child != nullptr && !child->IsFinished()) child_left = true;
  }
  if (!child_left) Finish(kFinishNormal);
  return true;
}

bool CAISoldierTakeCoverAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    WritePoint(stream, facing);
    WritePoint(stream, cover_point);
    stream.WriteBits(cover_cell != nullptr ? cover_cell->Id() : 0u, 32);
    stream.WriteFloat(countdown);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    // Nine words: three each for facing and place, then cell id, countdown and state. The order
    // must match pass 4.
    if (StreamBitsLeft(stream) < 9 * 32) return false;
    const Vector3 read_facing = ReadPoint(stream);
    const Vector3 read_point = ReadPoint(stream);
    const uint32_t cell_id = stream.ReadBits(32);
    const float read_countdown = stream.ReadFloat();
    const uint32_t read_state = stream.ReadBits(32);
    // Checked before the members are assigned, so a refused read leaves the action as it was.
    // State bits outside 0x3C are refused: 0x1C is accepted, 0x42 is not.
    if (!std::isfinite(read_countdown) || !std::isfinite(read_point.x) || !std::isfinite(read_point.y) ||
        !std::isfinite(read_point.z) || (read_state & ~kAllState) != 0) {
      return false;
    }
    facing = read_facing;
    cover_point = read_point;
    cover_cell = CNavWorld::FindCellById(CNavWorld::Get(), cell_id);
    countdown = read_countdown;
    state = read_state;
  }
  return true;
}

void CAISoldierTakeCoverAction::OnFinish(int interrupted) {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  const Vector3 at = soldier->GetPosition();
  LOG_DEBUG("ai", "take cover: unit %u ends%s at (%.2f, %.2f, %.2f), %.2f from its place",
            CSerializable::GetId(owner_unit), interrupted != 0 ? " cut short" : "", at.x, at.y, at.z,
            vec3::Length(vec3::Sub(cover_point, at)));
}
