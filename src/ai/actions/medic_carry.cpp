/*
 * Provides the steps of a medic fetching a casualty and walking off with him. ComputeApproachPoint
 * and QueueApproach bring the medic up; once IsEventLoaded holds, a route from PlanRoute goes to
 * BeginLift, which queues pickup, turn and walk clips for both bodies. During the walk StepHeading
 * advances the waypoint and blend that PlaceBodies reads to set both bodies, and Replan swaps in a
 * new route. The steps share route, waypoint, direction and timer; direction is fixed when a leg
 * begins, so it can be compared with the medic's current bearing.
 */
#include "ai/actions/medic_carry.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_path.h"
#include "ai/nav/nav_world.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_event.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/serializable.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Clips come in pairs, one for each body, and are queued side by side; only the medic's clips are
// timed, so a pair should match in length.
constexpr uint32_t kMedicPickupClip = CrcStringConst("civ_medicCarry_pickup");
constexpr uint32_t kMedicCasualtyPickupClip = CrcStringConst("sld1_medicCarry_pickup");
constexpr uint32_t kMedicTurnLeftClip = CrcStringConst("civ_medicCarry_turn_LF");
constexpr uint32_t kMedicCasualtyTurnLeftClip = CrcStringConst("sld1_medicCarry_turn_LF");
constexpr uint32_t kMedicTurnRightClip = CrcStringConst("civ_medicCarry_turn_RT");
constexpr uint32_t kMedicCasualtyTurnRightClip = CrcStringConst("sld1_medicCarry_turn_RT");
constexpr uint32_t kMedicWalkClip = CrcStringConst("civ_medicCarry");
constexpr uint32_t kMedicCasualtyWalkClip = CrcStringConst("sld1_medicCarry");
constexpr uint32_t kMedicCasualtyDownStairsClip = CrcStringConst("sld1_medicCarry_DownStairs");
constexpr uint32_t kMedicCasualtyUpStairsClip = CrcStringConst("sld1_medicCarry_UpStairs");

// The angle runs from +z towards +x: (0, 0, 1) gives 0 and (1, 0, 0) gives a quarter turn.
float MedicCarryHeading(const Vector3& direction) { return std::atan2(direction.x, direction.z); }

}  // namespace

// Rounds up to whole cycles, with at least one even for a zero length. A length of 2.5 cycles
// gives 3, while exactly one cycle gives 1 because the comparison is strict.
int32_t AIMedicCarryCycles(float length) {
  int32_t cycles = 1;
  for (float covered = kMedicWalkCycle; length > covered; covered += kMedicWalkCycle) ++cycles;
  return cycles;
}

void AIMedicVoice(const CAISoldier* medic, uint32_t event) {
  if (medic == nullptr) return;
  medic->PostVOEvent(event, CAIManager::Get().GetListenerId(), 0, 0);
  // The carry's call goes out every frame: only the others are logged.
  if (event != kVOMedicCarrying)
    LOG_DEBUG("ai", "medic %u calls voice-over event %08X", CSerializable::GetId(medic->GetUnit()), event);
}

// A casualty already out of his team is traced through the handle of his former one. The casualty
// must not be null; the result may be.
CAITeam* AIMedicCasualtyFireTeam(const CAISoldier* casualty) {
  CAITeam* team = casualty->GetTeam();
  if (team == nullptr && casualty->former_team_handle != 0) team = CActorHandle::Resolve(casualty->former_team_handle);
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

CCore* AIMedicSpawnReplacement(CAISoldier* casualty, CAITeam* fire_team, const Vector3& spawn, const Vector3& point) {
  Vector3 free = point;
  CAISoldier::FindFreePositionOnRings(free, 2.0f, 0.4f, nullptr, casualty);
  // The split state is read before merging, because it decides whether to split again afterwards.
  // The team is split again even when no replacement was spawned.
  const bool merged = (fire_team->team_flags & kTeamSplit) != 0;
  if (merged) fire_team->MergeBuddyTeams();
  CWaypoint first;
  first.position = spawn;
  first.direction = Vector3{0.0f, 0.0f, 1.0f};
  CWaypoint second;
  second.position = free;
  second.direction = Vector3{0.0f, 0.0f, 1.0f};
  CCore* spawned = CSpawnManager::Get().SpawnReplacements(casualty->core, &first, &second);
  if (merged) fire_team->SplitIntoBuddyTeams(true);
  LOG_INFO("ai", "casualty %u %s", CSerializable::GetId(casualty->GetUnit()),
           spawned != nullptr ? "has a replacement" : "gets no replacement");
  return spawned;
}

AIMedicCarry::~AIMedicCarry() { Release(); }

// Resetting the id lets this be called repeatedly: after an explicit call, the destructor's call
// finds no event to give back.
void AIMedicCarry::Release() {
  route.Clear();
  if (CCinematicHandle::IsValid(carry_event)) CCinematicHandle::Release(carry_event);
  carry_event.id = -1;
}

void AIMedicCarry::ComputeApproachPoint(CAISoldier* medic, CAISoldier* casualty, bool search) {
  const CHuman* body = casualty->Character();
  if (body == nullptr) {
    waypoint = casualty->GetPosition();
    return;
  }
  // The medic's place lies on the body's z axis, behind it, and direction points from there to the
  // body. For a body at (10, 0, 5) with axis (0, 0, 1) and distance D, waypoint is (10, 0, 5 - D)
  // and direction (0, 0, D), so direction is not unit length here.
  const float* axis = body->world.Row(2);
  const Vector3 row{axis[0], axis[1], axis[2]};
  const Vector3 at = body->WorldPosition();
  waypoint = vec3::Sub(at, vec3::Scale(row, kMedicApproachDistance));
  direction = vec3::Scale(row, kMedicApproachDistance);
  if (!search) return;
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  if (AIIsPositionFree(medic->GetPosition(), casualty, waypoint, false, medic, nullptr, kMedicPlacementClearance, true,
                       true, false, spacing, false)) {
    return;
  }
  CAISoldier::FindStandPosition(medic, waypoint, casualty->GetPosition(), kMedicApproachDistance, nullptr);
  direction = AIHorizontalUnit(vec3::Sub(casualty->GetPosition(), waypoint));
}

void AIMedicCarry::QueueApproach(CAISoldier* medic) {
  const int32_t locomotion = AIDistance(medic->GetPosition(), waypoint) > kCarryRunDistance ? 1 : 0;
  CAISoldierPathActionRequest walk(medic, waypoint, direction, locomotion, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                   nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  medic->AddAction(handle, kChannelKindCode, nullptr, false);
  // Acquired as the walk is queued, so the clips can load on the way. The test keeps a repeated
  // approach from taking a second hold on the event.
  if (!CCinematicHandle::IsValid(carry_event)) CSharedEvent::Acquire(carry_event, kMedicCarryEvent);
}

// Should hold before BeginLift: without a definition SetFor answers 0 and the clips have no
// animation set.
bool AIMedicCarry::IsEventLoaded() const {
  const CCinematicEvent* event = CCinematicHandle::Resolve(carry_event);
  return event != nullptr && event->definition != nullptr && event->definition->IsLoaded();
}

bool AIMedicCarry::PlanRoute(CAISoldier* medic, const Vector3& destination, CList<Vector3>& out) {
  const Vector4 from = vec3::Point(medic->GetPosition());
  const Vector4 to = vec3::Point(destination);
  CNavPath path;
  const uint32_t goal = 0;
  const uint32_t result = CNavWorld::FindPath(&CNavSearchParams::Get(), &from, &path, medic->core, true, false,
                                              nullptr, nullptr, 0.0f, 0, true, &goal, nullptr, &to);
  // The path's first point is dropped, so a path of four points gives a route of three, and one of
  // a single point gives an empty route and false. When no path is found, out keeps its old
  // contents.
  bool first = true;
  if (result != 0) {
    out.Clear();
    for (const CNavPathPoint& point : path.points) {
      if (!first) out.PushBack(point.position);
      first = false;
    }
  }
  CNavPath::Release(&path);
  return result != 0 && !out.IsEmpty();
}

uint32_t AIMedicCarry::SetFor(const CAISoldier* soldier) const {
  const CCinematicEvent* event = CCinematicHandle::Resolve(carry_event);
  const CCinematicDefinition* definition = event != nullptr ? event->definition : nullptr;
  if (definition == nullptr) return 0;
  return soldier->SoldierCharacter() != nullptr ? definition->GetAnimSetA()->name_hash
                                                 : definition->GetAnimSetB()->name_hash;
}

// Takes over the caller's list and starts the first leg. The length ignores height: from (0, 0, 0)
// through (3, 0, 0) to (3, 2, 4) it is 3 + 4 = 7. An empty route gives 0 and makes the medic's own
// position the waypoint.
float AIMedicCarry::TakeRoute(CAISoldier* medic, CList<Vector3>& new_route) {
  route = static_cast<CList<Vector3>&&>(new_route);
  const Vector3 at = medic->GetPosition();
  waypoint = route.IsEmpty() ? at : route.Head()->value;
  direction = AIHorizontalUnit(vec3::Sub(waypoint, at));
  float length = 0.0f;
  Vector3 from = at;
  for (const Vector3& point : route) {
    length += AIHorizontalDistance(from, point);
    from = point;
  }
  return length;
}

// Queues all cycles but the last in the loop and the last after it with other arguments, so three
// cycles mean two passes and one final clip. The final clip is the plain walk even when
// stairs_pair is set.
void AIMedicCarry::QueueWalkCycles(CAISoldier* medic, CAISoldier* casualty, float length, bool stairs_pair) {
  CHuman* carrier = medic->Character();
  CSoldier* carried = casualty->SoldierCharacter();
  const uint32_t medic_set = SetFor(medic);
  const uint32_t casualty_set = SetFor(casualty);
  const int32_t cycles = AIMedicCarryCycles(length);
  for (int32_t cycle = 1; cycle < cycles; ++cycle) {
    if (carrier != nullptr) carrier->PlayActionClip(kMedicWalkClip, medic_set, -1, -1, false, false, nullptr);
    if (carried == nullptr) continue;
    if (stairs_pair) {
      carried->PlayBlendedActionClip(kMedicCasualtyDownStairsClip, kMedicCasualtyUpStairsClip, 0.0f, casualty_set, -1,
                                     -1, false, false);
    } else {
      carried->PlayActionClip(kMedicCasualtyWalkClip, casualty_set, -1, -1, false, false, nullptr);
    }
  }
  if (carrier != nullptr) carrier->PlayActionClip(kMedicWalkClip, medic_set, -1, 0, false, true, nullptr);
  if (carried != nullptr) carried->PlayActionClip(kMedicCasualtyWalkClip, casualty_set, -1, 0, false, true, nullptr);
}

void AIMedicCarry::BeginLift(CAISoldier* medic, CAISoldier* casualty, CList<Vector3>& new_route, bool place_casualty) {
  const Vector3 at = medic->GetPosition();
  const Vector3 facing = medic->GetFacing();
  const float length = TakeRoute(medic, new_route);
  CHuman* carrier = medic->Character();
  CSoldier* carried = casualty->SoldierCharacter();
  // Mirrors ComputeApproachPoint: the body lies the approach distance ahead of the medic and
  // shares his facing.
  if (place_casualty && carried != nullptr) {
    carried->PlaceAtPoint(vec3::Add(at, vec3::Scale(facing, kMedicApproachDistance)));
    carried->SetHeading(MedicCarryHeading(facing));
  }
  const uint32_t medic_set = SetFor(medic);
  const uint32_t casualty_set = SetFor(casualty);
  timer = 0.0f;
  lift_duration = 0.0f;
  if (carrier != nullptr) carrier->PlayActionClip(kMedicPickupClip, medic_set, 0, -1, true, false, &lift_duration);
  if (carried != nullptr) {
    carried->ClearAnimationQueue();
    carried->PlayActionClip(kMedicCasualtyPickupClip, casualty_set, -1, -1, false, false, nullptr);
  }
  const Vector3 back = AIHorizontalUnit(vec3::Sub(at, casualty->GetPosition()));
  // The carry sets off along back, away from the casualty, so a turn is needed when the route
  // leads elsewhere. The sign of the cross product picks the side: with back (0, 0, 1), a
  // direction of (1, 0, 0) gives 1 and the left clips, and (-1, 0, 0) gives -1 and the right ones.
  if (vec3::Dot(direction, back) < kMedicTurnDot) {
    const bool left = direction.x * back.z - direction.z * back.x > 0.0f;
    float turn = 0.0f;
    if (carrier != nullptr)
      carrier->PlayActionClip(left ? kMedicTurnLeftClip : kMedicTurnRightClip, medic_set, -1, -1, false, false, &turn);
    if (carried != nullptr)
      carried->PlayActionClip(left ? kMedicCasualtyTurnLeftClip : kMedicCasualtyTurnRightClip, casualty_set, -1, -1,
                              false, false, nullptr);
    lift_duration += turn;
  }
  QueueWalkCycles(medic, casualty, length, true);
  AIMedicVoice(medic, kVOMedicLift);
  LOG_INFO("ai", "medic %u lifts casualty %u: %d route points, %.2f m, %d walk cycles",
           CSerializable::GetId(medic->GetUnit()), CSerializable::GetId(casualty->GetUnit()), route.Count(), length,
           AIMedicCarryCycles(length));
}

void AIMedicCarry::Replan(CAISoldier* medic, CAISoldier* casualty, CList<Vector3>& new_route) {
  const float length = TakeRoute(medic, new_route);
  // Trimming must come before the new cycles are queued, or they would follow those of the old
  // route.
  if (CHuman* carrier = medic->Character()) carrier->TrimAnimationQueue();
  if (CSoldier* carried = casualty->SoldierCharacter()) carried->TrimAnimationQueue();
  QueueWalkCycles(medic, casualty, length, false);
  timer = 0.0f;
}

void AIMedicCarry::StepHeading(CAISoldier* medic, float dt) {
  AIMedicVoice(medic, kVOMedicCarrying);
  timer += kMedicHeadingBlendRate * dt;
  if (timer > 1.0f) timer = 1.0f;
  const Vector3 at = medic->GetPosition();
  const Vector3 to = AIHorizontalUnit(vec3::Sub(waypoint, at));
  // A waypoint counts as passed when the bearing to it no longer agrees with the leg's direction.
  // On a leg along +x to x = 5, a medic at x = 5.2 sees it towards -x, a dot product of -1. After
  // the last point, waypoint and direction stay as they are.
  if (vec3::Dot(direction, to) < kMedicTurnDot && !route.IsEmpty()) {
    route.RemoveNode(route.Head());
    if (!route.IsEmpty()) {
      waypoint = route.Head()->value;
      direction = AIHorizontalUnit(vec3::Sub(waypoint, at));
      timer = 0.0f;
    }
  }
}

void AIMedicCarry::PlaceBodies(CAISoldier* medic, CAISoldier* casualty) const {
  const Vector3 at = medic->GetPosition();
  const Vector3 facing = medic->GetFacing();
  const Vector3 behind{-facing.x, -facing.y, -facing.z};
  const Vector3 to = AIHorizontalUnit(vec3::Sub(waypoint, at));
  // h is the way the medic moves, blended from straight behind him (timer 0) to the waypoint
  // (timer 1). He walks backwards, so both bodies face -h and the casualty lies on the side he
  // faces. With facing (0, 0, 1) and the waypoint towards -z, h is (0, 0, -1) and the heading
  // stays 0.
  Vector3 h = AIHorizontalUnit(vec3::Add(vec3::Scale(to, timer), vec3::Scale(behind, 1.0f - timer)));
  // A blend that cancels out keeps the heading the medic has.
  if (h.x == 0.0f && h.z == 0.0f) h = AIHorizontalUnit(behind);
  const Vector3 back{-h.x, 0.0f, -h.z};
  if (CHuman* carrier = medic->Character()) carrier->SetHeading(MedicCarryHeading(back));
  if (CSoldier* carried = casualty->SoldierCharacter()) {
    carried->PlaceAtPoint(vec3::Sub(at, vec3::Scale(h, kMedicCarrySpacing)));
    carried->SetHeading(MedicCarryHeading(back));
  }
}

bool AIMedicCarry::IsWaypointClear(CAISoldier* medic, CAISoldier* casualty) const {
  return AIIsPositionFree(medic->GetPosition(), medic, waypoint, true, casualty, nullptr, 0.0f, false, true, false,
                          0.0f, true);
}

// Asks only the medic's animation, not his distance to the goal, so it has meaning only after
// BeginLift has queued the clips.
bool AIMedicCarry::HasArrived(const CAISoldier* medic) { return medic->IsAnimationFrontIdle(); }
