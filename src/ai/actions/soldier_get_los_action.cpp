/*
 * Finds a place from which one soldier can see a target, and puts him there with a stance and
 * facing to fire from. Setup resets the action; Update holds until a partner action, if there is
 * one, has reported, then runs Decide once. Decide tries where he stands, then spots on a circle
 * round the target, then a place near his anchor; Evaluate judges the first two kinds. Report
 * hands the result to the team action named by handle1, and Evaluate reads the teammates' reports
 * back, so the order in which members decide affects who gets which spot.
 */
#include "ai/actions/soldier_get_los_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/team_get_los_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_list.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"
#include "rules/threat_regions.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// The cover level of a soldier in full cover.
constexpr int32_t kSightFullCover = 4;
// The region search round a spot.
constexpr float kSightRegionSearch = 2.0f;
// The gap the spot keeps to the nearest wall: the snap distance less this.
constexpr float kSightWallSlack = 0.1f;
// Members keep the spacing less this between them.
constexpr float kSightMemberSlack = 0.15f;
// Height within which the soldier counts as at the anchor point.
constexpr float kSightAnchorHeight = 1.5f;
// The fallback walk's movement word when no line tests are made: run.
constexpr int32_t kSightRunWord = 1;
// The supporting fire: the rules' sector, no positioning of its own, ends
// in position, and option bit 29 as the callers of the fire set it.
constexpr float kSupportSector = -1.5f;
// What the destination notice before the fallback walk passes.
constexpr int32_t kSightNoticeKind = 4;
constexpr uint32_t kSupportFireBit29 = 1u << 29;

// Exposure levels from this one up mean something stands between the point
// and the target.
constexpr int32_t kSightCovered = 3;
// A window's sill: a low wall higher than the floor mark and lower than the
// tall-cover mark.
constexpr float kSillFloor = 1.0f;
constexpr float kSillTop = 9.9f;

// The team line-of-sight action the handle names, or null.
CAITeamGetLOSAction* SightTeamAction(const CAIActionHandle& handle) {
  // The action is looked up by handle on each call instead of being kept as a pointer, so callers
  // must expect null once the team action is gone. The AsTeamGetLOS test has to pass before the
  // static_cast is valid.
  CAIAction* action = CAIActionManager::Get().Find(handle);
  return action != nullptr && action->AsTeamGetLOS() != nullptr ? static_cast<CAITeamGetLOSAction*>(action)
                                                                 : nullptr;
}

// A live, unfinished action under the handle.
bool IsSightChildRunning(const CAIActionHandle& handle) {
  // A handle that finds no action counts as not running, so an unset child handle never holds the
  // parent back.
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  return action != nullptr && !action->IsFinished();
}

Vector3 SightEye(const Vector3& p, float height) { return Vector3{p.x, p.y + height, p.z}; }

Vector4 SightPoint(const Vector3& p) { return Vector4{p.x, p.y, p.z, 1.0f}; }

}  // namespace

// With with_low_sills any low wall counts, whatever its height. Without it the height must lie
// strictly between the two marks: a low wall of 2.5 is a window, one of exactly 1.0 is not.
// Evaluate uses the strict form to pick a pose, HoldsCover the loose one.
bool AIIsSightWindow(const CNavCell* region, bool with_low_sills) {
  if (region == nullptr) return false;
  if (with_low_sills) return region->IsLowWall();
  const float h = region->HeightValue();
  return (region->CellFlags() & nav_cell_flag::kLowWall) != 0 && h > kSillFloor && h < kSillTop;
}

namespace {

// Every other soldier of the soldier's fire team, buddy teams included.
template <class Visit>
void ForEachSightTeammate(CAISoldier* soldier, Visit visit) {
  // Without a team or a fire team nobody is visited, so the spacing and line-of-fire tests built
  // on this pass by default. The walk cannot be cut short, which is why the visitors in Evaluate
  // return at once when their refused flag is set.
  CAITeam* team = soldier->GetTeam();
  CAITeam* fire = team != nullptr ? team->GetFireTeam() : nullptr;
  if (fire == nullptr) return;
  const auto each = [&](CAIActor* member) {
    if (member != soldier) visit(static_cast<CAISoldier*>(member));
  };
  fire->ForEachMemberSoldier(each);
  for (CAIBuddyTeam* buddy : fire->buddy_teams) {
    if (buddy != nullptr) buddy->ForEachMemberSoldier(each);
  }
}

}  // namespace

// Turns a stance code into the class scale the team reports use: 2 for upper, 1 for lower, 0 for
// any other code. Evaluate compares these with a teammate's GetStanceClass, so both must stay on
// the same scale.
uint32_t AIStanceClassOf(uint32_t stance_code) {
  if (stance_code == CAISoldierGetLOSAction::kStanceUpper) return 2;
  if (stance_code == CAISoldierGetLOSAction::kStanceLower) return 1;
  return 0;
}

CAISoldier* CAISoldierGetLOSAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierGetLOSAction::Setup() {
  state = 0;
  phase = kWaiting;
  stance_code = kStanceLower;
  facing = Vector3{0.0f, 0.0f, 0.0f};
  walk_action = CAIActionHandle::None();
  move_action = CAIActionHandle::None();
  CAISoldier* soldier = Soldier();
  // Update counts this down before a soldier who keeps his place takes up his stance.
  delay = soldier != nullptr ? soldier->GetStaggerDelay() : 0.0f;
  const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  // With this option Decide records the current movement state in place of the stance Evaluate
  // found, and Update leaves out RefreshMoveState, so a soldier on a mounted weapon is not made to
  // change posture.
  if (weapon != nullptr && weapon->IsMounted()) request_.options |= kKeepMovementState;
  return true;
}

// Stores the chosen point even when there is no team action to tell. The last argument marks
// whether this soldier tests lines; Evaluate reads it back through GetReportFixed and keeps others
// out of the fire of marked members only.
void CAISoldierGetLOSAction::Report(CAISoldier* soldier, const Vector3& at, const Vector3& face, uint32_t stance) {
  chosen = at;
  CAITeamGetLOSAction* team_action = SightTeamAction(request_.handle1);
  if (team_action == nullptr) return;
  team_action->SetReport(soldier, at, face, AIStanceClassOf(stance), (request_.options & kNoLineTests) == 0);
}

// The rejected argument is the answer given when sight, spacing or a line of fire speaks against
// the spot; Decide passes true for a soldier who holds cover, so he keeps his place despite these.
// Anchor reach, navigation region and wall distance return false regardless. The stance is
// meaningful only when the result is true, and the call itself may finish the action, so callers
// test IsFinished afterwards.
bool CAISoldierGetLOSAction::Evaluate(const Vector3& spot, bool facing_test, bool rejected, uint32_t& stance) {
  CAISoldier* soldier = Soldier();
  const CAISoldierGetLOSActionRequest& request = request_;
  const bool line_tests = (request.options & kNoLineTests) == 0;
  const Vector3& target = request.position;
  // 1, 2.
  stance = kStanceLower;
  if (request.object != nullptr && AIDistance(spot, request.point_b) > kAnchorReach) return false;
  // 3. The upper eye; a target well below it counts as seen.
  const Vector3 upper = SightEye(spot, kUpperEye);
  bool sight = soldier->IsShotClear(target, &upper, (request.options & kNoTestOption) != 0);
  // Only the height difference counts here, not the distance, so a blocked upper line is overruled
  // for a target far enough below the eye.
  if (!sight && upper.y > target.y + kSeenBelow) sight = true;
  // 5. The lower eye.
  if (line_tests && stance == kStanceLower) {
  // 4. Covered toward the target: he stands to fire over a window's sill
  // and kneels behind anything else.
  const CSideRelations& rules = CSideRelations::Get();
  // Both eye tests feed the stance. If the upper line is clear and the lower one blocked, as
  // behind a low wall, the stance becomes upper and replaces any pose chosen for cover. If both
  // are blocked the spot fails. Without line tests this whole block is passed over and the spot is
  // judged on ground and spacing alone.
  const Vector4 at_spot = SightPoint(spot);
  const Vector4 at_target = SightPoint(target);
  CCoverSegment* threat = nullptr;
  if (EvaluatePointExposure(&at_spot, rules, &at_target, soldier, &threat, false, false) >= kSightCovered) {
    const bool window = AIIsSightWindow(FindNearestThreatRegion(threat, &at_spot), false);
    if (line_tests && sight)
      stance = static_cast<uint32_t>(soldier->ChooseSightPose(window, !window, false, false, false));
  }
    const Vector3 lower = SightEye(spot, kLowerEye);
    const bool three = (request.options & kLowTestOption) != 0 && (request.options & kNoTestOption) == 0;
    if (!soldier->IsShotClear(target, &lower, three)) {
      // This leaves before the navigation and team tests, so a soldier who holds cover without
      // sight is accepted here with the lower stance.
      if (!sight) return rejected;
      stance = kStanceUpper;
    }
  }
  // 6. On the navigation data, clear of walls, on the soldier's kind of
  // region.
  CNavWorld* world = CNavWorld::Get();
  const Vector4 at{spot.x, spot.y, spot.z, 1.0f};
  CNavRegion* region = world != nullptr ? CNavWorld::FindRegionAtPoint(world, &at, nullptr, kSightRegionSearch) : nullptr;
  if (region == nullptr) return false;
  const CAITuning& tuning = CAITuning::Get();
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  if (AIIsNearWall(region, spot, snap - kSightWallSlack)) return false;
  // A spot indoors is refused to a soldier standing outdoors and the reverse. A soldier who has no
  // region of his own is refused as well.
  if (soldier->nav_region == nullptr || soldier->nav_region->IsIndoor() != region->IsIndoor()) return false;
  // 7. A soldier without a team takes the spot alone.
  if (soldier->GetTeam() == nullptr) {
    // Finishing here makes Decide return before it reports or queues a walk; the true result alone
    // does not tell the caller that the action has ended.
    Finish(kFinishNormal);
    return true;
  }
  // 8. Room between the members, and out of their line of fire.
  CAITeamGetLOSAction* team_action = SightTeamAction(request.handle1);
  bool refused = false;
  ForEachSightTeammate(soldier, [&](CAISoldier* other) {
    if (refused) return;
    // A teammate with a settled report is judged by the reported position and stance, since he may
    // still be on his way there. One whose report exists but is not yet settled is skipped, and
    // one without a report counts where he stands now.
    const bool has = team_action != nullptr && team_action->HasReport(other);
    const bool placed = has && team_action->IsReported(other);
    if (has && !placed) return;
    const Vector3 where = placed ? team_action->GetReportPosition(other) : other->GetPosition();
    const uint32_t other_class =
        placed ? team_action->GetReportStance(other) : static_cast<uint32_t>(other->GetStanceClass());
    // With a spacing of 2.0, for example, a teammate 1.8 away refuses the spot, while one 1.9 away
    // does not, because the limit is 1.85.
    if (AIHorizontalDistance(spot, where) < spacing - kSightMemberSlack) {
      refused = true;
      return;
    }
    if (line_tests && AIIsInLineOfFire(spot, target, where)) {
      // A teammate of class 2 in the way blocks the shot and refuses the spot. One of class 1 can
      // be fired over, so the stance is raised to upper. One of class 0 leaves an upper stance as
      // it is and turns any other into lower, so a raise made for an earlier teammate survives.
      if (other_class > 1) {
        refused = true;
        return;
      }
      stance = other_class == 1 || stance == kStanceUpper ? kStanceUpper : kStanceLower;
    }
  });
  if (refused) return rejected;
  // 9. Out of the cone in front of every placed member that tests lines.
  if (facing_test && team_action != nullptr) {
    // This must follow the loop above, which may have raised the stance: a soldier in the lower
    // stance may stay in front of a member who fires from class 2, but one raised to upper may
    // not.
    ForEachSightTeammate(soldier, [&](CAISoldier* other) {
      if (refused || !team_action->IsReported(other) || !team_action->GetReportFixed(other)) return;
      const Vector3 where = team_action->GetReportPosition(other);
      Vector3 face = team_action->GetReportSecondPoint(other);
      // A report without a horizontal direction would give a line of fire with no heading, so the
      // member's present look direction stands in for it.
      if (face.x == 0.0f && face.z == 0.0f) face = other->GetLookDirection();
      const Vector3 ahead{where.x + face.x, where.y + face.y, where.z + face.z};
      if (stance == kStanceLower && team_action->GetReportStance(other) >= 2) return;
      if (AIIsInLineOfFire(where, ahead, spot)) refused = true;
    });
  }
  return refused ? rejected : true;
}

// Works out the angles for CircleSearch. One step covers an arc of about a quarter of the spacing:
// with spacing 2 and radius 10 the sine is 0.05, so the step is about 0.05 radians. The largest
// angle shrinks as the radius grows, which bounds the sideways distance.
bool CAISoldierGetLOSAction::CircleAngles(float r, float spacing, float& step, float& largest) {
  // Written as a negated comparison so that a radius that is not a number fails too.
  if (!(r >= kCircleMinRadius) || !std::isfinite(r)) return false;
  step = std::asin(0.25f * spacing / r);
  largest = std::atan(kCircleReach / r);
  // A zero step would keep the loop in CircleSearch from ever passing the largest angle. A spacing
  // of more than four times the radius makes asin return NaN, which fails the first test.
  return step > 0.0f && std::isfinite(step) && std::isfinite(largest);
}

// Tries points at growing angles on both sides of the start, all at the same horizontal distance
// from the target, and takes the first that Evaluate accepts; that is the one with the smallest
// turn, not the best of all.
bool CAISoldierGetLOSAction::CircleSearch(Vector3& out, uint32_t& stance) {
  CAISoldierGetLOSActionRequest& request = request_;
  CAISoldier* soldier = Soldier();
  const Vector3& target = request.position;
  const bool anchored = request.object != nullptr;
  const float d = anchored ? AIDistance(request.point_a, request.point_b) : 0.0f;
  Vector3 start = request.point_a;
  if (d > kAnchorReach) {
    // When the soldier is too far from his anchor, the circle starts beside the anchor instead, on
    // the side away from the target. With the target at the origin, the anchor at x 10 and
    // object_float 3, the start lies at x 13.
    const Vector3 away = AIHorizontalUnit(Vector3{request.point_b.x - target.x, 0.0f, request.point_b.z - target.z});
    start = Vector3{request.point_b.x + away.x * request.object_float, request.point_b.y,
                    request.point_b.z + away.z * request.object_float};
  }
  const float r = AIHorizontalDistance(start, target);
  float step = 0.0f;
  float largest = 0.0f;
  if (!CircleAngles(r, CAITuning::Get().Float(kAITuningFormationLineFormationSpacing), step, largest)) return false;
  CAIManager& manager = CAIManager::Get();
  const bool watched = soldier->GetUnit() != nullptr && manager.watched_unit != 0 &&
                       manager.watched_unit == CSerializable::GetId(soldier->GetUnit());
  // For the watched unit the candidates are recorded in the order tried, up to kMaxWatchedPoints;
  // the search itself goes on past that limit.
  if (watched) manager.watched_points.Clear();
  int listed = 0;
  const float ox = start.x - target.x;
  const float oz = start.z - target.z;
  // Counting begins at 1, so the start point itself is not a candidate.
  for (int k = 1;; ++k) {
    const float a = static_cast<float>(k) * step;
    if (a > largest) break;
    for (int sign = 0; sign < 2; ++sign) {
      const float angle = sign == 0 ? a : -a;
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const float cx = ox * c;
      const float sz = oz * s;
      const float sx = ox * s;
      const float cz = oz * c;
      // This is the offset from the target turned about the vertical axis. An offset of (10, 0)
      // turned by 0.1 radians becomes about (9.95, 1.0), so the radius is kept. The height stays
      // that of the start point, not of the ground under the candidate.
      const Vector3 candidate{target.x + (cx - sz), start.y, target.z + (sx + cz)};
      if (watched && listed < kMaxWatchedPoints) {
        manager.watched_points.PushBack(candidate);
        ++listed;
      }
      if (Evaluate(candidate, true, false, stance)) {
        out = candidate;
        return true;
      }
      if (IsFinished()) return false;
    }
  }
  return false;
}

// The last resort when no spot with sight was found. It sets facing and chosen in either case, and
// either finishes the action or queues a walk, so Decide must check IsFinished before going on.
void CAISoldierGetLOSAction::WalkNearAnchor(CAISoldier* soldier) {
  CAISoldierGetLOSActionRequest& request = request_;
  CGameObject* anchor_unit = request.object;
  CAIActor* anchor = anchor_unit != nullptr ? anchor_unit->GetAIActor() : nullptr;
  if (anchor == nullptr) {
    CAITeam* team = soldier->GetTeam();
    anchor = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  }
  const float radius = anchor_unit != nullptr ? request.object_float : kAnchorReach;
  // The anchor point is the given start if there is one, else the anchor's position, else the
  // soldier's own. In that last case he is at the anchor already and stays, unless a destination
  // was given.
  Vector3 anchor_point = (request.options & kFromGiven) != 0 ? request.point_a
                         : anchor != nullptr                 ? anchor->GetPosition()
                                                             : soldier->GetPosition();
  const Vector3 at = soldier->GetPosition();
  const Vector3 face = (request.options & kFacingGiven) != 0
                           ? request.point_d
                           : AIHorizontalUnit(Vector3{request.position.x - at.x, 0.0f, request.position.z - at.z});
  facing = face;
  const bool given = (request.options & kPositionGiven) != 0;
  if (!given && std::fabs(at.y - anchor_point.y) <= kSightAnchorHeight &&
      AIHorizontalDistance(at, anchor_point) <= radius) {
    // He stays: nothing to wait for, and a parent waiting on this action
    // would wait for ever.
    LOG_DEBUG("ai", "get-LOS: soldier %u stays near the anchor", soldier->unique_id);
    chosen = at;
    Finish(kFinishNormal);
    return;
  }
  Vector3 destination = request.point_c;
  if (!given) {
    CList<Vector3> placed;
    // Positions already reported by teammates are handed to the search for a standing place, so it
    // can take them into account.
    if (CAITeamGetLOSAction* team_action = SightTeamAction(request.handle1)) team_action->CollectReportedPositions(placed);
    destination = anchor_point;
    CAISoldier::FindStandPosition(soldier, destination, anchor_point, radius, &placed);
    placed.Clear();
  }
  soldier->NoticeDestination(destination, kSightNoticeKind, 0);
  const int32_t word = (request.options & kNoLineTests) != 0 ? kSightRunWord : static_cast<int32_t>(request.value);
  CAISoldierPathActionRequest walk(soldier, destination, face, word, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr,
                                   0.0f);
  walk.options |= CAISoldierPathActionRequest::kFormationMember;
  walk.target = request.goal;
  walk.target.handle_slot = nullptr;
  walk_action = CAISoldierPathAction::Queue(walk);
  soldier->AddAction(walk_action, kChannelKindCode, this, false);
  chosen = destination;
  LOG_DEBUG("ai", "get-LOS: soldier %u walks near the anchor to (%.2f, %.2f, %.2f)", soldier->unique_id,
            destination.x, destination.y, destination.z);
}

// Tells whether the soldier should stay in his present cover. Full cover is enough by itself;
// otherwise something must stand toward the target, it must be an opening or there must be a
// window near him on the line, and the line must also pass the window test for the piece that
// shields him.
bool CAISoldierGetLOSAction::HoldsCover(CAISoldier* soldier) const {
  const CSideRelations& rules = CSideRelations::Get();
  const int32_t level = GetSoldierCoverLevel(rules, soldier, nullptr, nullptr, false);
  // In full cover against everyone who tracks him he keeps it.
  if (level == kSightFullCover) return true;
  const Vector4 aim = SightPoint(soldier->GetPosition());
  const Vector4 target = SightPoint(request_.position);
  CCoverSegment* exposing = nullptr;
  // Nothing between him and the target: nothing to hold.
  if (EvaluatePointExposure(&aim, rules, &target, soldier, &exposing, false, false) < kSightCovered)
    return false;
  // A window round him that the line to the target passes through.
  bool window_found = false;
  CList<CCoverSegment*> threats;
  CollectSoldierCoverSegments(soldier, rules, &threats, false);
  for (CCoverSegment* threat : threats) {
    if (AIIsSightWindow(FindNearestThreatRegion(threat, &aim), true) &&
        TestThreatWindowLine(threat, &aim, &target)) {
      window_found = true;
      break;
    }
  }
  threats.Clear();
  // What stands toward the target is an opening he fires through.
  const CNavCell* region = FindNearestThreatRegion(exposing, &aim);
  const bool opening = region != nullptr &&
                       (AIIsSightWindow(region, true) || (region->CellFlags() & nav_cell_flag::kWindow) != 0);
  return (opening || window_found) && TestThreatWindowLine(exposing, &aim, &target);
}

// Runs once per action, since Update changes the phase before calling it. It writes its findings
// back into the request, so the target, start point and options seen by the later steps may differ
// from those the action was queued with.
void CAISoldierGetLOSAction::Decide() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  CAISoldierGetLOSActionRequest& request = request_;
  // 1.
  if ((request.options & kFromGiven) == 0) {
    request.point_a = soldier->GetPosition();
    CAIActor* anchor = request.object != nullptr ? request.object->GetAIActor() : nullptr;
    request.point_b = anchor != nullptr ? anchor->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
  }
  // 2. A threat near the line to the target becomes the target.
  const Vector3 aim = soldier->GetPosition();
  const Vector3 toward = AIUnit(Vector3{request.position.x - aim.x, request.position.y - aim.y,
                                        request.position.z - aim.z});
  // Needs point_a, so it has to come after the step that fills it. Moving the target here shifts
  // what follows as well: the cover test, the circle, the facing and the supporting fire.
  if (CAIThreatEntry* threat =
          soldier->threat_list.FindBestTarget(request.parameter, &toward, &request.point_a, true, false)) {
    if (const CAIActor* actor = threat->TargetActor()) request.position = actor->GetPosition();
  }
  // 3. A soldier in cover holds it when he may fire from it.
  bool hold_cover = false;
  if ((request.options & kAssessCover) != 0) {
    hold_cover = HoldsCover(soldier);
    if (!hold_cover) request.options &= ~kAssessCover;
    LOG_DEBUG("ai", "get-LOS: soldier %u %s", soldier->unique_id,
              hold_cover ? "keeps his cover and fires from it" : "has no cover to fire from");
  }
  // 4. Where he stands.
  if ((request.options & kFromGiven) == 0) {
    uint32_t stance = kStanceLower;
    // Passing hold_cover as the rejected result is what lets a soldier in good cover stay although
    // the plain sight test fails.
    const bool accepted = Evaluate(soldier->GetPosition(), true, hold_cover, stance);
    if (IsFinished()) return;
    if (accepted) {
      // This flag is set on this path alone. It is what lets Update go on to the delay and finish
      // the action; a soldier who was sent walking does not get that far.
      state |= kPositionChosen;
      stance_code = (request.options & kKeepMovementState) != 0 ? static_cast<uint32_t>(soldier->movement_state)
                                                                 : stance;
      const Vector3 at = soldier->GetPosition();
      facing = (request.options & kKeepGivenFacing) != 0
                   ? request.point_d
                   : AIUnit(Vector3{request.position.x - at.x, request.position.y - at.y,
                                    request.position.z - at.z});
      Report(soldier, at, facing, stance_code);
      state |= kDecided;
      LOG_DEBUG("ai", "get-LOS: soldier %u sees the target from where he stands, stance %u", soldier->unique_id,
                stance_code);
      return;
    }
    if ((request.options & kMayMove) == 0) {
      LOG_DEBUG("ai", "get-LOS: soldier %u has no sight and may not move", soldier->unique_id);
      Finish(kFinishNormal);
      return;
    }
  }
  // 5. A spot round the target.
  Vector3 spot;
  uint32_t stance = kStanceLower;
  // In effect the search needs kMayMove: without kFromGiven, the step above has already ended the
  // action when that option is missing.
  const bool searched = ((request.options & kFromGiven) == 0 || (request.options & kMayMove) != 0) &&
                        CircleSearch(spot, stance);
  if (IsFinished()) return;
  if (searched) {
    const bool keep_given = (request.options & kMayMove) == 0 &&
                            (request.options & (kFacingGiven | kKeepGivenFacing)) == (kFacingGiven | kKeepGivenFacing);
    facing = keep_given ? request.point_d
                        : AIUnit(Vector3{request.position.x - spot.x, request.position.y - spot.y,
                                         request.position.z - spot.z});
    delay = soldier->GetStaggerDelay();
    stance_code = stance;
    CAISoldierPathActionRequest walk(soldier, spot, facing, static_cast<int32_t>(request.value), 0, 0, nullptr, nullptr,
                                     0, 0, 0, 0, 0, 0, nullptr, 0.0f);
    walk.options |= CAISoldierPathActionRequest::kFormationMember;
    walk.target = request.goal;
    walk.target.handle_slot = nullptr;
    move_action = CAISoldierPathAction::Queue(walk);
    soldier->AddAction(move_action, kChannelKindCode, this, false);
    Report(soldier, spot, facing, stance);
    LOG_DEBUG("ai", "get-LOS: soldier %u moves to (%.2f, %.2f, %.2f) to see the target, stance %u",
              soldier->unique_id, spot.x, spot.y, spot.z, stance);
  } else {
    // 6. A soldier who stays ends the action; his report still goes to the
    // team.
    const uint32_t current = static_cast<uint32_t>(soldier->GetStanceClass()) == 1 ? kStanceLower : kStanceUpper;
    // The stance is read before this call and the report sent after it, because the call sets the
    // chosen point and facing that the report carries.
    WalkNearAnchor(soldier);
    Report(soldier, chosen, facing, current);
    if (IsFinished()) return;
  }
  // 7.
  state |= kDecided;
  // 8.
  if ((request.options & (kFromGiven | kSupportingFire)) == (kFromGiven | kSupportingFire) && !IsFinished())
    QueueSupportingFire(soldier);
}

void CAISoldierGetLOSAction::QueueSupportingFire(CAISoldier* soldier) {
  using FireRequest = CAISoldierFireActionRequest;
  FireRequest fire(soldier);
  // Aims at the position Decide settled on, which may be a threat's place and not the one first
  // requested.
  fire.aim_point = request_.position;
  fire.sector_dot = kSupportSector;
  fire.options = (fire.options | FireRequest::kNoPositioning | FireRequest::kFinishInPosition | kSupportFireBit29) &
                 ~FireRequest::kRequirePosition;
  fire.target = request_.goal;
  fire.target.handle_slot = nullptr;
  const CAIActionHandle support_action = CAISoldierFireAction::Queue(fire);
  // In front of the fire he is already at, which it interrupts; else in the
  // fire's own lists.
  CAIAction* running = soldier->FindFireAction();
  if (running != nullptr) {
    soldier->AddAction(support_action, soldier->GetActionChannel(running), this, true);
  } else {
    soldier->AddAction(support_action, kChannelKindCode, this, false);
  }
  LOG_DEBUG("ai", "get-LOS: soldier %u gives supporting fire at (%.2f, %.2f, %.2f)%s", soldier->unique_id,
            request_.position.x, request_.position.y, request_.position.z,
            running != nullptr ? " in front of his fire" : "");
}

// Works in two stages: it waits for the partner and decides, then, for a soldier who keeps his
// place, waits until he may take up his stance. The true returned while waiting keeps the action
// alive for the next call.
bool CAISoldierGetLOSAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return true;
  if (phase == kWaiting) {
    if (IsSightChildRunning(walk_action)) return true;
    // The partner is known by its type, not by the address of its class
    // name: two copies of one name text need not share an address.
    const auto* partner = dynamic_cast<const CAISoldierGetLOSAction*>(CAIActionManager::Get().Find(request_.handle2));
    if (partner != nullptr && !partner->IsReported()) return true;
    // Set before the call so that Decide cannot run a second time, whatever way it returns.
    phase = kDecidedPhase;
    Decide();
    return true;
  }
  if ((state & kPositionChosen) == 0) return true;
  // The delay runs only after the position is chosen, and the time goes on counting while the
  // animation or the team's plan is still awaited.
  delay -= dt;
  if (delay > 0.0f || !soldier->IsAnimationFrontIdle()) return true;
  // The team's plan is worked out from the reports before the members go.
  CAITeamGetLOSAction* team_action = SightTeamAction(request_.handle1);
  // A team action that is gone or finished will not produce a plan any more, so it is not waited
  // for.
  if (team_action != nullptr && !team_action->IsFinished() &&
      (team_action->state & CAITeamGetLOSAction::kPlanRun) == 0)
    return true;
  if ((soldier->flag_b & (1u << 6)) == 0 && (request_.options & kKeepMovementState) == 0)
    soldier->RefreshMoveState(static_cast<int32_t>(stance_code));
  const Vector3 at = soldier->GetPosition();
  // ScanTowards is given a point in the world, while facing is a direction, so the soldier's
  // position is added.
  soldier->ScanTowards(Vector3{at.x + facing.x, at.y + facing.y, at.z + facing.z});
  Finish(kFinishNormal);
  return true;
}

// Decide has early returns that finish the action before its own step sets this flag, so it is set
// here for those as well.
void CAISoldierGetLOSAction::OnFinish(int) { state |= kDecided; }

// Pass 4 writes and pass 5 reads, so both must list the fields in the same order. A change to one
// needs the same change in the other and in the size check.
bool CAISoldierGetLOSAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    walk_action.Serialize(stream, 4);
    move_action.Serialize(stream, 4);
    stream.WriteBits(stance_code, 32);
    WritePoint(stream, facing);
    stream.WriteFloat(delay);
    stream.WriteBits(phase, 32);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    if (!CAIActionHandle::ReadChecked(stream, walk_action) || !CAIActionHandle::ReadChecked(stream, move_action))
      return false;
    // Seven words follow the two handles: the stance, three for the facing, the delay, the phase
    // and the state.
    if (StreamBitsLeft(stream) < 7 * 32) return false;
    stance_code = stream.ReadBits(32);
    facing = ReadPoint(stream);
    const float read_delay = stream.ReadFloat();
    const uint32_t read_phase = stream.ReadBits(32);
    const uint32_t read_state = stream.ReadBits(32);
    // An infinite delay would never run out in Update, and one that is not a number would pass its
    // test at once. These three values are stored only after the check; the handles, stance and
    // facing have already been overwritten when it fails.
    if (!std::isfinite(read_delay) || read_phase > kDecidedPhase || read_state > (kPositionChosen | kDecided))
      return false;
    delay = read_delay;
    phase = read_phase;
    state = read_state;
  }
  return true;
}
