/*
 * Moves soldiers out of a box-shaped area. The team action's Setup posts a voice event and gives
 * members that must move a soldier action as its child; the soldier action's Setup picks an exit
 * point and adds a walk there as its own child. Both Updates wait for the child list to empty
 * before finishing. AIClearAreaBox does the geometry: SideOrder ranks the sides, SearchSide slides
 * along one and hands points to a callback, and Candidate and ToWorld turn a side and an offset
 * into a world position.
 */
#include "ai/actions/clear_area_actions.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_region.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"

namespace {

// The box frame's corners, side directions and outward normals, side by side.
struct ClearAreaSide {
  float corner_x, corner_z;  // in half extents
  float along_x, along_z;
  float out_x, out_z;
};
// The sides go round the box, each beginning at the corner where the one before ends. Two rules
// hang on this order: even sides run along x and odd ones along z, which SearchSide uses for their
// length, and side (i + 2) % 4 lies opposite side i, which SideOrder uses.
constexpr ClearAreaSide kClearAreaSides[4] = {
    {-1.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, -1.0f, -1.0f, 0.0f},
};
// The walk out: run (mode 1), arriving in pose 2 (0 in movement-state set A).
constexpr int32_t kExitLocomotion = 1;
constexpr int32_t kExitArrival = 2;

Vector3 ClearAreaRow(const Matrix44& m, int r) { return Vector3{m.At(r, 0), m.At(r, 1), m.At(r, 2)}; }

CAISoldier* ClearAreaSoldier(CAIActor* actor) {
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  return soldier != nullptr ? static_cast<CAISoldier*>(soldier) : nullptr;
}

// Whether the candidate is free for the soldier: with a squad holding
// reservations, no other able soldier stands on it and no other member
// reserved a place within the spacing of it; and the soldier may stand there.
bool IsExitFree(const CAISoldier* soldier, const Vector3& candidate, float spacing, float snap) {
  CAITeam* team = soldier->GetTeam();
  CAISquad* squad = team != nullptr ? team->GetSquad() : nullptr;
  if (squad != nullptr && CAITeam::IsPositionReserved(squad, soldier->unique_id, candidate, spacing)) return false;
  return AIIsPositionFree(soldier->GetPosition(), soldier, candidate, false, soldier, nullptr, snap, squad != nullptr,
                          false, false, spacing, false);
}

}  // namespace

AIClearAreaBox::AIClearAreaBox(const CAITeamClearAreaActionRequest& request)
    : x_axis(ClearAreaRow(request.area, 0)),
      y_axis(ClearAreaRow(request.area, 1)),
      z_axis(ClearAreaRow(request.area, 2)),
      centre(ClearAreaRow(request.area, 3)),
      half_x(request.point.x),
      half_z(request.point.z) {}

// Projects the offset from the centre onto the box's axes, so these must have unit length for the
// half extents to hold. A point exactly on the edge counts as inside.
bool AIClearAreaBox::IsOutside(const Vector3& point) const {
  const float dx = point.x - centre.x;
  const float dz = point.z - centre.z;
  const float along_x = dx * x_axis.x + dz * x_axis.z;
  const float along_z = dx * z_axis.x + dz * z_axis.z;
  return std::fabs(along_x) > half_x || std::fabs(along_z) > half_z;
}

// Scores each side by how well its outward normal agrees with the direction, in box coordinates. A
// local direction of (0.9, 0.1) scores -0.1, 0.9, 0.1 and -0.9, giving the order 1, 3, 2, 0. On a
// tie the lower index stays best, so a zero direction gives 0, 2, 1, 3.
void AIClearAreaBox::SideOrder(const Vector3* direction, int (&order)[4]) const {
  for (int i = 0; i < 4; ++i) order[i] = i;
  if (direction == nullptr) return;
  const float local_x = direction->x * x_axis.x + direction->z * x_axis.z;
  const float local_z = direction->x * z_axis.x + direction->z * z_axis.z;
  int best = 0;
  float best_score = -1e36f;
  for (int i = 0; i < 4; ++i) {
    const float score = local_x * kClearAreaSides[i].out_x + local_z * kClearAreaSides[i].out_z;
    if (score > best_score) {
      best_score = score;
      best = i;
    }
  }
  order[0] = best;
  order[1] = (best + 2) % 4;
  order[2] = (best + 1) % 4;
  order[3] = (best + 3) % 4;
}

Vector3 AIClearAreaBox::ToWorld(float x, float z) const {
  return Vector3{centre.x + x * x_axis.x + z * z_axis.x, centre.y + x * x_axis.y + z * z_axis.y,
                 centre.z + x * x_axis.z + z * z_axis.z};
}

// With half extents 5 and 3, spacing 2 and snap 0.5, side 0 at t = 0 gives x = -5 + 1 = -4 and z =
// -3 - 0.5 = -3.5; at the largest t, 10 - 2 = 8, x is 4. The half spacing thus keeps candidates
// away from both corners.
Vector3 AIClearAreaBox::Candidate(int side, float t, float spacing, float snap) const {
  const ClearAreaSide& s = kClearAreaSides[side & 3];
  const float along = spacing * 0.5f + t;
  const float x = s.corner_x * half_x + s.along_x * along + s.out_x * snap;
  const float z = s.corner_z * half_z + s.along_z * along + s.out_z * snap;
  return ToWorld(x, z);
}

template <class Accept>
bool AIClearAreaBox::SearchSide(int side, const Vector3& from, float spacing, float snap, Accept accept) const {
  const float length = (side % 2 == 0 ? half_x : half_z) * 2.0f;
  const float usable = length - spacing;
  // Written as a negated test so that a NaN length is refused too, not only a side shorter than
  // the spacing.
  if (!(usable >= 0.0f)) return false;
  // The soldier's position along the side, measured from its first corner.
  const float dx = from.x - centre.x;
  const float dz = from.z - centre.z;
  const float local_x = dx * x_axis.x + dz * x_axis.z;
  const float local_z = dx * z_axis.x + dz * z_axis.z;
  float t0 = 0.0f;
  switch (side) {
    case 0: t0 = local_x + half_x; break;
    case 1: t0 = local_z + half_z; break;
    case 2: t0 = half_x - local_x; break;
    default: t0 = half_z - local_z; break;
  }
  // The loop stops once tries have gone past both ends. With t0 = 3 and usable = 8, the low end is
  // passed at k = 31 and the high end at k = 51. A t0 above usable sets that flag at once, and the
  // downward tries still reach the valid range.
  bool below = false;
  bool above = false;
  // Each try is t0 plus or minus k steps, worked out afresh (not summed), so
  // the candidates are the same on every machine.
  for (int k = 0; k <= CAISoldierClearAreaAction::kMaxSideSteps && !(below && above); ++k) {
    const float step = static_cast<float>(k) * CAISoldierClearAreaAction::kSearchStep;
    for (int sign = 0; sign < (k == 0 ? 1 : 2); ++sign) {
      const float t = sign == 0 ? t0 + step : t0 - step;
      if (t < 0.0f) below = true;
      if (t > usable) above = true;
      if (t < 0.0f || t > usable) continue;
      if (accept(Candidate(side, t, spacing, snap))) return true;
    }
  }
  return false;
}

bool CAITeamClearAreaAction::Setup() {
  CAITeam* team = GetOwnerAITeam();
  // Without a team no child is added, so Update finds the list empty and finishes.
  if (team == nullptr) return true;
  VOEventPayload payload;
  payload.event = kVOClearArea;
  payload.actor = CActorHandle::FromActor(team);
  payload.flags &= static_cast<uint8_t>(~(kVOPayloadRadio | kVOPayloadFlush));
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  const CAITeamClearAreaActionRequest& request = GetRequest();
  int queued = 0;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    CAISoldierClearAreaActionRequest own(member, request.point, request.area,
                                         request.second_given ? &request.second_point : nullptr);
    const CAIActionHandle handle = CAISoldierClearAreaAction::Queue(own);
    // A member already outside has nothing to do: an action over before it
    // starts would only make his yielding actions (a duck into cover) give
    // way.
    const CAIAction* action = CAIActionManager::Get().Find(handle);
    if (action == nullptr || action->IsFinished()) return;
    if (member->AddAction(handle, kChannelKindCode, this, false) != kNoActionList) ++queued;
  });
  LOG_DEBUG("ai", "team clear-area: team %08X, %d members leave the area", team->name_hash, queued);
  return true;
}

bool CAITeamClearAreaAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if (children.IsEmpty()) Finish(kFinishNormal);
  return true;
}

bool CAISoldierClearAreaAction::Setup() {
  delay = 0.0f;
  exit_side = -1;
  CAISoldier* soldier = ClearAreaSoldier(GetOwnerSoldier());
  if (soldier == nullptr) return false;
  CAISoldierClearAreaActionRequest& request = GetRequest();
  const AIClearAreaBox box(request);
  const Vector3 at = soldier->GetPosition();
  // The given direction serves as an axis: it is turned round when it points away from the centre
  // and the look taken together, and SideOrder below reads the turned value. With d = (1, 0, 0),
  // the centre 2 m away towards -x and a look along +x, the score is -2 + 1.5 = -0.5, so d becomes
  // (-1, 0, 0).
  if (request.second_given) {
    const Vector3& d = request.second_point;
    const Vector3 look = soldier->GetLookDirection();
    const float to_centre = d.x * (box.centre.x - at.x) + d.z * (box.centre.z - at.z);
    const float with_look = d.x * look.x + d.z * look.z;
    const float score = to_centre + kLookWeight * with_look;
    if (score < 0.0f) request.second_point = Vector3{-d.x, -d.y, -d.z};
  }
  delay = soldier->GetStaggerDelay();
  // Finishing here while returning true lets the team's Setup tell a member with nothing to do
  // from one that must walk.
  if ((soldier->nav_region != nullptr && soldier->nav_region->IsIndoor()) || box.IsOutside(at)) {
    exit_point = at;
    Finish(kFinishNormal);
    return true;
  }
  const CAITuning& tuning = CAITuning::Get();
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  int order[4];
  box.SideOrder(request.second_given ? &request.second_point : nullptr, order);
  bool found = false;
  for (int side : order) {
    found = box.SearchSide(side, at, spacing, snap, [&](const Vector3& candidate) {
      // With a snap distance of zero the candidate would lie on the edge, which counts as inside,
      // and be refused.
      if (!box.IsOutside(candidate) || !IsExitFree(soldier, candidate, spacing, snap)) return false;
      exit_point = candidate;
      return true;
    });
    if (found) {
      exit_side = side;
      break;
    }
  }
  if (!found) {
    LOG_DEBUG("ai", "soldier clear-area: soldier %u finds no way out", soldier->unique_id);
    return false;
  }
  const Vector3 facing = AIHorizontalUnit(Vector3{exit_point.x - at.x, 0.0f, exit_point.z - at.z});
  const int32_t arrival = soldier->IsCharacterInStateSetA() ? 0 : kExitArrival;
  CAISoldierPathActionRequest walk(soldier, exit_point, facing, kExitLocomotion, arrival, 0, nullptr, nullptr, 0, 0,
                                   0, 0, 0, 0, nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  soldier->AddAction(handle, kChannelKindCode, this, false);
  LOG_DEBUG("ai", "soldier clear-area: soldier %u leaves by side %d to (%.2f, %.2f, %.2f), delay %.2f",
            soldier->unique_id, exit_side, exit_point.x, exit_point.y, exit_point.z, delay);
  return true;
}

bool CAISoldierClearAreaAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  // The walk was queued in Setup, so here the delay only holds back the finish. A step that takes
  // it below zero resets it to 0 and goes on to check the children in the same call.
  if (delay > 0.0f) {
    delay -= dt;
    if (delay >= 0.0f) return true;
    delay = 0.0f;
  }
  if (children.IsEmpty()) Finish(kFinishNormal);
  return true;
}

bool CAISoldierClearAreaAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteFloat(delay);
    WritePoint(stream, exit_point);
  } else if (pass == 5) {
    // Needs room for the delay and the point's three floats, and reads into locals first, so a
    // stream refused here leaves both fields as they were.
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    const float read_delay = stream.ReadFloat();
    const Vector3 read_exit = ReadPoint(stream);
    if (!std::isfinite(read_delay)) return false;
    delay = read_delay;
    exit_point = read_exit;
  }
  return true;
}
