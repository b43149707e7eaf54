/*
 * Keeps a civilian near the soldier it follows by a small state machine run from Update. After a
 * random first wait, SendTo picks a destination and queues a walk; the state then passes through
 * moving and settling into watching, where a timer decides when to look again at the leader's
 * drift and at threats. GetFollowPoint supplies the place and facing that SendTo searches around,
 * and last_destination carries each choice over to the next drift check. Separate from the states,
 * Update times when the standing civilian changes its pose.
 */
#include "ai/actions/civilian_follow_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/search_region.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/threat_list.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "core/time/game_random.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

CRandom& FollowDraws() { return CGameRandom::Get().Generator(CGameRandom::kAI); }

// The unit of the leader's primary target when it has an AI actor.
CGameObject* PrimaryTargetUnit(CAISoldier* leader, Vector3* position) {
  if (leader == nullptr) return nullptr;
  CAIThreatEntry* target = leader->threat_list.GetPrimaryTarget();
  CAIActor* actor = target != nullptr ? target->TargetActor() : nullptr;
  if (actor == nullptr || actor->GetUnit() == nullptr) return nullptr;
  if (position != nullptr) *position = actor->GetBodyPosition();
  return actor->GetUnit();
}

}  // namespace

bool CAICivilianFollowAction::Setup() {
  state = kWaiting;
  tracked_threat = 0;
  hold = false;
  // A look timer at or below 0 means that no look is waiting.
  look_timer = -1.0f;
  state_timer = kFirstMoveSpread * FollowDraws().NextFloat();
  return true;
}

CAISoldier* CAICivilianFollowAction::Civilian() const { return GetUnitAISoldier(owner_unit); }

CAISoldier* CAICivilianFollowAction::Leader() const { return GetUnitAISoldier(request_.FollowedUnit()); }

CGameObject* CAICivilianFollowAction::TrackedThreat() const {
  // The threat is kept as an id and looked up at each use, so a unit that is gone reads as null.
  return tracked_threat != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(tracked_threat)) : nullptr;
}

void CAICivilianFollowAction::SetHoldPoint(const Vector3* point) {
  hold = point != nullptr;
  if (point != nullptr) hold_point = *point;
}

void CAICivilianFollowAction::GetFollowPoint(CAISoldier* leader, Vector3& point, Vector3& facing) const {
  facing = leader->GetFacing();
  if (hold) {
    point = hold_point;
  } else {
    // Without a hold point the leader's body position serves, unless he is following a path: then
    // its destination is used, so the civilian heads for where he will be.
    point = leader->GetBodyPosition();
    auto* path = static_cast<CAISoldierPathAction*>(leader->FindPathAction());
    if (path != nullptr && !path->IsFinished() && path->state == CAISoldierPathAction::kFollowing) {
      point = path->GetRequest().destination;
      facing = path->GetRequest().facing;
    }
  }
  Vector3 target{};
  // A primary target overrides the facing in both cases, turning it from the chosen point towards
  // the target.
  if (PrimaryTargetUnit(leader, &target) != nullptr) facing = AIHorizontalUnit(vec3::Sub(target, point));
}

void CAICivilianFollowAction::SendTo(CAISoldier* civilian, CAISoldier* leader, const Vector3& point,
                                     const Vector3& facing) {
  // Spacing: the places both teams keep, then every live friendly actor.
  CList<Vector3> spacing;
  CAITeam::CollectReservedPositions(civilian->GetReservingSquad(), spacing);
  CAITeam::CollectReservedPositions(leader->GetReservingSquad(), spacing);
  for (CAIActor* actor : CSpawnManager::Get().live_actors) {
    if (actor == nullptr || actor == civilian || actor->IsOutOfAction() || actor->IsHostileTo(civilian)) continue;
    spacing.PushBack(actor->GetPosition());
  }
  // A cover query read for its answer only: never given to the civilian, it
  // goes with the table's next step.
  const Vector3 threat = vec3::Add(point, vec3::Scale(facing, kThreatReach));
  const uint32_t mode = request_.open_ground ? CAISoldierTakeCoverActionRequest::kModeFromPosition
                                             : CAISoldierTakeCoverActionRequest::kModeAway;
  CAISoldierTakeCoverActionRequest query(civilian, CAISearchRegion::Circle(request_.follow_distance), 1, &point,
                                         spacing.IsEmpty() ? nullptr : &spacing,
                                         CAISoldierTakeCoverActionRequest::kAnyCover, 0, 1, 0, nullptr, nullptr, 1,
                                         0, &threat, mode, 0, 0.0f, 0);
  const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(query);
  auto* cover = static_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
  Vector3 destination{};
  // The answer is read straight after queueing; a query that cannot be found in the table counts
  // as no cover.
  const bool found = cover != nullptr && (cover->state & CAISoldierTakeCoverAction::kCoverFound) != 0;
  if (found) {
    destination = cover->cover_point;
  } else {
    // Without cover a stand position is sought from the point itself on open ground, else from r
    // behind it: with r = 2, point (10, 0, 0) and facing (1, 0, 0) that is (8, 0, 0).
    const float r = kFallbackSpread * FollowDraws().NextFloat();
    const Vector3 near = request_.open_ground ? point : vec3::Sub(point, vec3::Scale(facing, r));
    CAISoldier::FindStandPosition(civilian, destination, near, r + 1.0f, nullptr);
  }
  if (cover != nullptr) cover->Finish(kFinishInterrupted);
  last_destination = destination;
  // The walk is given the leader's own facing, not the facing argument, which may point at a
  // threat.
  leader_facing = leader->GetFacing();
  CAISoldierPathActionRequest walk(civilian, destination, leader_facing, 1, 0, 0, nullptr, nullptr, 0, 1, 0, 0, 0, 0,
                                   nullptr, 0.0f);
  const CAIActionHandle path = CAISoldierPathAction::Queue(walk);
  civilian->AddAction(path, kChannelKindCode, nullptr, false);
  state = kMoving;
  LOG_INFO("ai", "civilian follow: unit %u goes to (%.2f, %.2f, %.2f) by %s, %.2f m from its leader, state 3",
           CSerializable::GetId(owner_unit), destination.x, destination.y, destination.z,
           found ? "cover" : "stand position", AIHorizontalDistance(destination, leader->GetBodyPosition()));
}

void CAICivilianFollowAction::CancelOthers(CAISoldier* civilian) {
  // This must come before SendTo, as afterwards it would cancel the walk just queued.
  civilian->CancelActions(true, this, true, 0, kFinishInterrupted);
}

bool CAICivilianFollowAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* civilian = Civilian();
  CAISoldier* leader = Leader();
  // The units are looked up anew above, so a leader who vanished or went down ends the action
  // before he is used.
  if (civilian == nullptr || leader == nullptr || leader->IsOutOfAction()) {
    LOG_INFO("ai", "civilian follow: unit %u ends, its leader is %s", CSerializable::GetId(owner_unit),
             leader == nullptr ? "gone" : "out of action");
    Finish(kFinishInterrupted);
    return true;
  }
  // Threat watch.
  Vector3 threat_position{};
  CGameObject* threat = PrimaryTargetUnit(leader, &threat_position);
  bool new_threat = false;
  if (threat != nullptr) {
    if (CSerializable::GetId(threat) != tracked_threat || TrackedThreat() == nullptr) {
      tracked_threat = CSerializable::GetId(threat);
      // A changed target starts a full interval, and new_threat holds for this update alone.
      threat_timer = kThreatInterval;
      new_threat = true;
    }
    threat_timer -= dt;
  } else {
    tracked_threat = 0;
  }
  switch (state) {
    case kWaiting:
      state_timer -= dt;
      if (state_timer < 0.0f) {
        Vector3 point{}, facing{};
        GetFollowPoint(leader, point, facing);
        SendTo(civilian, leader, point, facing);
      }
      break;
    case kSettling:
      state = kWatching;
      state_timer = kWatchBase + kWatchSpread * FollowDraws().NextFloat();
      break;
    case kWatching: {
      state_timer -= dt;
      if (state_timer >= 0.0f) break;
      Vector3 point{}, facing{};
      GetFollowPoint(leader, point, facing);
      // Drift is measured from the last destination, not from where the civilian stands. Were the
      // follow distance 6 and the margin 2, a point 7.5 away would change nothing and one 8.5 away
      // would send it off.
      if (AIHorizontalDistance(point, last_destination) > request_.follow_distance + kDriftMargin) {
        CancelOthers(civilian);
        SendTo(civilian, leader, point, facing);
        break;
      }
      if (civilian->IsChannelFree(this, kChannelKindCode) && threat != nullptr) {
        bool react = false;
        // Cover against the threat is judged only once the interval has run out, and the interval
        // then starts again whatever the verdict.
        if (threat_timer <= 0.0f) {
          const int32_t level = EvaluateUnitCover(CSideRelations::Get(), civilian, threat->GetAIActor(), nullptr,
                                                  true, false);
          react = CoverCallsForMove(level);
          threat_timer = kThreatInterval;
        }
        if (new_threat || react) {
          // Despite its name this points from the civilian towards the threat, as SendTo expects:
          // it places the assumed threat along this direction.
          const Vector3 away = AIHorizontalUnit(vec3::Sub(threat_position, civilian->GetBodyPosition()));
          CancelOthers(civilian);
          SendTo(civilian, leader, point, away);
          threat_timer = kThreatInterval;
          break;
        }
      }
      // Nothing called for a move, so settling draws the next watch time.
      state = kSettling;
      break;
    }
    case kMoving:
      state = kSettling;
      break;
    default:
      break;
  }
  // The civilian looks about while it stands.
  const bool free = civilian->IsChannelFree(this, kChannelKindCode);
  if (look_timer > 0.0f) {
    if (!free) {
      // Becoming busy drops the waiting look; a later free update may draw a new one.
      look_timer = 0.0f;
    } else if (threat != nullptr) {
      civilian->RefreshMoveState(kLookMoveState, false);
      look_timer = 0.0f;
    } else {
      look_timer -= dt;
      if (look_timer <= 0.0f) civilian->RefreshMoveState(kLookMoveState, false);
    }
  } else if (free && civilian->CharacterPose() != kLookMoveState) {
    if (threat != nullptr) {
      civilian->RefreshMoveState(kLookMoveState, false);
    } else {
      look_timer = kLookSpread * FollowDraws().NextFloat();
    }
  }
  return true;
}

bool CAICivilianFollowAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    stream.WriteFloat(state_timer);
    stream.WriteFloat(look_timer);
    WritePoint(stream, last_destination);
    WritePoint(stream, leader_facing);
    // A threat whose unit is gone is written as none.
    const uint32_t threat_id = TrackedThreat() != nullptr ? IdToWrite(tracked_threat) : 0;
    stream.WriteBool(threat_id != 0);
    if (threat_id != 0) stream.WriteBits(threat_id, 32);
    stream.WriteFloat(threat_timer);
    stream.WriteBool(hold);
    if (hold) WritePoint(stream, hold_point);
  } else if (pass == 5) {
    // One check covers the fixed part: state and two timers (96 bits), two points (192) and the
    // threat flag (1), 289 in all.
    if (StreamBitsLeft(stream) < 3 * 32 + 6 * 32 + 1) return false;
    const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
    // Checked before it is stored, so a value outside the known states fails the read and leaves
    // the member as it was.
    if (read_state < kWaiting || read_state > kMoving) return false;
    state = read_state;
    state_timer = stream.ReadFloat();
    look_timer = stream.ReadFloat();
    last_destination = ReadPoint(stream);
    leader_facing = ReadPoint(stream);
    tracked_threat = 0;
    if (stream.ReadBool()) {
      if (StreamBitsLeft(stream) < 32) return false;
      const uint32_t id = stream.ReadBits(32);
      // An id that names no live unit reads as no threat.
      if (dynamic_cast<CGameObject*>(CSerializable::FindById(id)) != nullptr) tracked_threat = id;
    }
    if (StreamBitsLeft(stream) < 32 + 1) return false;
    threat_timer = stream.ReadFloat();
    hold = stream.ReadBool();
    if (hold) {
      if (StreamBitsLeft(stream) < 96) return false;
      hold_point = ReadPoint(stream);
    }
  }
  return true;
}
