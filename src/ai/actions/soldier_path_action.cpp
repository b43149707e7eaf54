/*
 * Takes a soldier to a destination or along waypoints by planning a route and queueing a move
 * action that does the walking. Update first waits for an idle character, the gate action and the
 * start delay, then plans and switches to following. While following, it traces the way ahead,
 * plans again or finishes after a lasting block, and keeps track of the team around narrow
 * passages. The route, the obstacle shapes, the passage list with its cursor and path_bits are
 * shared by these steps and saved with the action.
 */
#include "ai/actions/soldier_path_action.h"

#include <cmath>

#include "ai/actions/soldier_move_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "world/anim_prop.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

constexpr float kPathRegionSearch = 2.0f;
constexpr float kLevelStep = 2.0f;
constexpr float kLevelDrop = 0.1f;
constexpr float kPassageNear = 5.0f;
constexpr float kBodyRadius = 0.7f;
constexpr float kCarriedRadius = 0.4f;
constexpr float kUnflaggedCost = 100.0f;
constexpr float kWayAheadLift = 0.5f;
// The soldier state bit the path clears when it ends.
constexpr uint32_t kPathStateBit = 0x80;
// The soldier counts as an obstacle whatever its team or clip.
constexpr uint32_t kAlwaysObstacle = 0x1000;
// The region flag of narrow passages and of preferred ground.
constexpr uint32_t kPassageRegion = 0x8;
constexpr uint32_t kPreferredRegion = 0x20;

CNavRegion* RegionAt(const Vector3& point) {
  const Vector4 at = vec3::Point(point);
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, kPathRegionSearch);
}

bool RegionHas(const CNavRegion* region, uint32_t flag) { return region != nullptr && (region->Flags() & flag) != 0; }

// The soldier's core: the unit the search asks for (group cells let their
// own members through). A unit is not a core itself.
const CCore* RequesterOf(const CAISoldier* soldier) { return soldier != nullptr ? soldier->core : nullptr; }

// No character or an empty queue counts as idle, so neither of them holds up the planning.
int32_t QueueFrontKind(const CSoldier* character) {
  const CAnimCommand* head = character != nullptr ? character->QueueHead() : nullptr;
  return head != nullptr ? head->kind : anim_kind::kIdle;
}

}  // namespace

// A cell is on a gate when its region has an owner id and that id is found as an object of the
// anim gate type. A null cell, a region with owner 0 and an owner that is not found all give
// false.
bool AIIsOnAnimGate(const CNavCell* cell) {
  const auto* region = cell != nullptr ? dynamic_cast<const CNavCellRegion*>(cell->GetRegion(nullptr)) : nullptr;
  if (region == nullptr || region->GetOwner() == 0) return false;
  const auto* object = dynamic_cast<const CGameObject*>(CSerializable::FindById(region->GetOwner()));
  return object != nullptr && object->GetType() == kTypeCAnimGate;
}

// Gives the own_passages counter of the first unfinished path action in the actor's lists, or 0
// when there is none. CoordinatePassages sums it over the team.
int32_t AIOwnPassagesOf(const CAIActor* actor) {
  if (actor == nullptr) return 0;
  CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : actor->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action == nullptr || action->IsFinished() || action->AsSoldierPath() == nullptr) continue;
      return static_cast<CAISoldierPathAction*>(action)->own_passages;
    }
  }
  return 0;
}

CAISoldierPathAction::~CAISoldierPathAction() {
  CNavPath::Release(&path);
  obstacles.Clear();
  passages.Clear();
}

CAISoldier* CAISoldierPathAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

CSoldier* CAISoldierPathAction::Character() const { return dynamic_cast<CSoldier*>(owner_unit); }

// Resets the progress of the walk and reserves the destination with the squad under the soldier's
// id; OnFinish gives that reservation back.
bool CAISoldierPathAction::Setup() {
  path_bits &= ~kObstaclesAdded;
  state = kWaitingToPlan;
  blocked_time = 0.0f;
  retries = 0;
  own_passages = 0;
  current_passage = nullptr;
  if (CAISoldier* soldier = Soldier()) {
    if (CAISquad* squad = soldier->GetReservingSquad())
      CAITeam::ReservePosition(squad, soldier->unique_id, request_.destination);
  }
  // Set whatever the request asked for, so after Setup the searches in Plan run with cross true.
  request_.options |= CAISoldierPathActionRequest::kCrossRegionKinds;
  return true;
}

bool CAISoldierPathAction::Start() {
  CAIAction::Start();
  path_bits &= ~kTeamWaiting;
  CAISoldier* soldier = Soldier();
  CSoldier* character = Character();
  if (soldier == nullptr || character == nullptr) return true;
  const CNavRegion* here = soldier->nav_region;
  const CNavRegion* there = RegionAt(request_.destination);
  if (here != nullptr && there != nullptr) {
    const float from = here->GetHeight();
    const float to = there->GetHeight();
    // Only a height difference above 2 counts as a change of level. Going from 5 to 1 gives mode 2
    // with heights 4.9 and 0.9; going from 1 to 5 gives mode 1 with 0.9 and 4.9.
    if (std::fabs(from - to) > kLevelStep) {
      character->level_change_mode = from > to ? 2 : 1;
      character->level_from_height = from - kLevelDrop;
      character->level_to_height = to - kLevelDrop;
    }
  }
  return true;
}

bool CAISoldierPathAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if (state == kWaitingToPlan) {
    // Planning waits until the character's front command is idle. This holds for a re-plan too,
    // since it returns to this state.
    if (QueueFrontKind(Character()) != anim_kind::kIdle) return true;
    if (CAIAction* gate = CAIActionManager::Get().Find(request_.wait_for)) {
      // Only the first plan waits for the gate here; after a blocked walk retries is above 0 and
      // the answer no longer matters.
      if (!gate->AcceptsMember(owner_unit) && retries == 0) return true;
    }
    // The delay is used up in the request itself, so a re-plan does not wait again. With 1.0 left
    // and a dt of 0.5, two updates count down and the third plans.
    if (request_.start_delay > 0.0f) {
      request_.start_delay -= dt;
      return true;
    }
    Plan();
    // The state moves on even when Plan has finished the action, which is why IsFinished is asked
    // before the passages are collected.
    state = kFollowing;
    if (!IsFinished() && CNavPath::CollectHoldEntries(&path, passages)) cursor = passages.Head();
    return true;
  }
  if (state != kFollowing) return true;
  // The gates list who stands in their gateways; the answer moves nobody
  // (the way ahead below decides what a gate in the way does).
  if (owner_unit != nullptr) CAnimGate::CheckUnit(owner_unit);
  const int code = CheckWayAhead();
  // Waypoint walks build up no blocked time. For the others the block must be unbroken, since one
  // clear update sets the time back to 0.
  if ((request_.options & CAISoldierPathActionRequest::kWaypoints) == 0 && code != kWayClear) {
    blocked_time += dt;
    if (blocked_time > kBlockedTime) {
      if (CSoldier* character = Character()) character->DropMovePoint();
      ++retries;
      LOG_DEBUG("ai", "path: unit %u blocked (%s), retry %d", owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u,
                code == kWayGate ? "gate" : "wall", retries);
      // A wall leads to a new plan while retries is below kMaxRetries. A gate in the way finishes
      // the action instead, and so does reaching the limit.
      if (retries < kMaxRetries && code == kWayBlocked) {
        state = kWaitingToPlan;
      } else {
        Finish(kFinishNormal);
      }
      return true;
    }
  } else {
    blocked_time = 0.0f;
  }
  CoordinatePassages();
  return true;
}

// Looks at where the team's soldiers stand relative to narrow passages and turns that into two
// marks, kTeamWaiting in path_bits and kActionNoCancel in flags. Without a team nothing changes,
// and members out of action or without a region are passed over.
void CAISoldierPathAction::CoordinatePassages() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  CAIActor* team_actor = soldier->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  if (team == nullptr) return;
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  bool held = false;
  bool near = false;
  for (CGameObject* unit : units) {
    CAISoldier* member = GetUnitAISoldier(unit);
    if (member == nullptr || member->IsOutOfAction() || member->nav_region == nullptr) continue;
    // One member inside a passage settles held, so the loop stops and the members after it are not
    // tested for nearness.
    if (RegionHas(member->nav_region, kPassageRegion)) {
      held = true;
      break;
    }
    if (!passages.IsEmpty() && cursor != nullptr) {
      const Vector4 at = vec3::Point(member->GetPosition());
      // Nearness is measured to the cell at the cursor, not to the whole passage list, and a
      // teammate within 5 counts as well as the soldier himself.
      if (CNavCell::DistanceToPoint(&at, cursor->value, nullptr) < kPassageNear) {
        near = true;
        if (member == soldier && cursor->value != current_passage) {
          ++own_passages;
          current_passage = cursor->value;
        }
      }
    }
  }
  if (soldier->nav_region != nullptr && !RegionHas(soldier->nav_region, kPassageRegion) &&
      current_passage != nullptr) {
    current_passage = nullptr;
    --own_passages;
  }
  if ((path_bits & kTeamWaiting) == 0) {
    if (held) path_bits |= kTeamWaiting;
    if (near) {
      flags |= kActionNoCancel;
      // Past the last passage the cursor becomes null, and the nearness test above no longer runs.
      if (cursor != nullptr) cursor = cursor->next;
      LOG_DEBUG("ai", "path: unit %u nears a passage; the path holds", CSerializable::GetId(owner_unit));
    }
  }
  int32_t sum = 0;
  for (CGameObject* unit : units) {
    CAISoldier* member = GetUnitAISoldier(unit);
    if (member != nullptr && !member->IsOutOfAction()) sum += AIOwnPassagesOf(member);
  }
  // The marks go together, once nobody is found in a passage, bit 0 of the target's flags is clear
  // and the team's counters add up to 0. Counters of 0, 1 and 0 keep them set.
  if ((path_bits & kTeamWaiting) != 0 && !held && (request_.target.flags & 1u) == 0 && sum == 0) {
    flags &= ~kActionNoCancel;
    path_bits &= ~kTeamWaiting;
  }
  units.Clear();
}

// Builds the route from one of three sources: a search for each waypoint leg, the waypoints as
// given or straightened, or one search to the destination. The route is then smoothed around the
// obstacles, turned into plain points and handed to a queued move action. A search that finds no
// way finishes the action before a move is queued.
void CAISoldierPathAction::Plan() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) {
    Finish(kFinishNormal);
    return;
  }
  const Vector3 start = soldier->GetPosition();
  const uint32_t options = request_.options;
  CNavSearchParams* query = &CNavSearchParams::Get();
  const CCore* requester = RequesterOf(soldier);
  const bool straight_first = (options & CAISoldierPathActionRequest::kNoDirect) == 0;
  const bool cross = (options & CAISoldierPathActionRequest::kCrossRegionKinds) != 0;
  const NavCostFunction cost =
      (options & CAISoldierPathActionRequest::kPreferFlagged) != 0 ? &RegionPreferenceCost : nullptr;
  const uint32_t goal = 0;
  auto find = [&](const Vector3& from, const Vector3& to, CNavPath* out) {
    const Vector4 a = vec3::Point(from);
    const Vector4 b = vec3::Point(to);
    return CNavWorld::FindPath(query, &a, out, requester, straight_first, cross, cost, nullptr, 0.0f, 0, true,
                               &goal, nullptr, &b);
  };
  // On a re-plan the old route is still held here and has to go before a new one is built.
  CNavPath::Release(&path);
  const bool waypoints = (options & CAISoldierPathActionRequest::kWaypoints) != 0;
  // Each leg starts where the last one ended: from S with waypoints A and B, the searches are S to
  // A and A to B. One leg without a way ends the whole action.
  if (waypoints && (options & CAISoldierPathActionRequest::kWaypointLegs) != 0) {
    Vector3 from = start;
    for (const Vector3& waypoint : request_.waypoints) {
      CNavPath leg;
      if (find(from, waypoint, &leg) == 0) {
        CNavPath::Release(&leg);
        LOG_DEBUG("ai", "path: unit %u has no way to a waypoint", CSerializable::GetId(owner_unit));
        Finish(kFinishNormal);
        return;
      }
      CNavPath::AppendLeg(&path, &leg);
      CNavPath::Release(&leg);
      from = waypoint;
    }
  } else if (waypoints) {
    if ((options & CAISoldierPathActionRequest::kStraighten) != 0) {
      CNavPath temporary;
      CNavPath::FromWaypoints(&temporary, soldier, request_.waypoints);
      const float* parameter =
          (options & CAISoldierPathActionRequest::kHasParameter) != 0 ? &request_.parameter : nullptr;
      CNavWorld::CopyStraightened(&path, &temporary, query, true, parameter);
      CNavPath::Release(&temporary);
    } else {
      CNavPath::FromWaypoints(&path, soldier, request_.waypoints);
    }
  } else if (find(start, request_.destination, &path) == 0) {
    LOG_DEBUG("ai", "path: unit %u has no way to (%.2f, %.2f, %.2f)", CSerializable::GetId(owner_unit),
              request_.destination.x, request_.destination.y, request_.destination.z);
    Finish(kFinishNormal);
    return;
  }
  // The shapes are gathered once and kept for re-plans, since gathering them again would add every
  // soldier twice. A re-plan therefore works with the positions of the first plan.
  if ((path_bits & kObstaclesAdded) == 0) {
    AddSquadObstacles();
    path_bits |= kObstaclesAdded;
  }
  // Smoothing has to come before the copy below, because the copied points are the ones the
  // soldier walks.
  CNavWorld::SmoothAroundObstacles(query, &path, obstacles);
  AIPointList points;
  for (const CNavPathPoint& point : path.points)
    points.PushBack(AIPoint{point.position.x, point.position.y, point.position.z});
  // With -1 the soldier picks the mode. The choice is written into the request, so a re-plan keeps
  // it and a later save holds the chosen mode.
  if (request_.locomotion == -1) request_.locomotion = soldier->ChooseLocomotionMode(request_.target);
  ++plans;
  LOG_DEBUG("ai", "path: unit %u planned %d points to (%.2f, %.2f, %.2f), re-plans %d, passages %d",
            CSerializable::GetId(owner_unit), points.Count(), request_.destination.x, request_.destination.y,
            request_.destination.z, retries, passages.Count());
  // The move gets the same wait_for handle, so its own Start tests that gate again before the
  // soldier sets off.
  CAISoldierMoveActionRequest move(soldier, request_.facing, points, request_.locomotion, request_.arrival_pose,
                                   &request_.wait_for, 0);
  const CAIActionHandle handle = CAISoldierMoveAction::Queue(move);
  soldier->AddAction(handle, 97, this, false);
  points.Clear();
}

// Traces a segment from the soldier to his current path node, with the far end lifted by 0.5, and
// tells a gate from any other hit. From (0, 0, 0) with the node at (4, 0, 0) the segment ends at
// (4, 0.5, 0). The way counts as clear under kNoWayAhead, without a soldier, or when no region is
// found at his position.
int CAISoldierPathAction::CheckWayAhead() {
  if ((request_.options & CAISoldierPathActionRequest::kNoWayAhead) != 0) return kWayClear;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return kWayClear;
  const CSoldier* character = Character();
  Vector3 ahead = soldier->GetPosition();
  // Without a current node the segment only runs from the soldier's position to the point 0.5
  // above it.
  if (character != nullptr && character->CurrentPathNode() != nullptr) {
    const float* v = character->CurrentPathNode()->values;
    ahead = Vector3{v[0], v[1], v[2]};
  }
  ahead.y += kWayAheadLift;
  const Vector3 here = soldier->GetPosition();
  CNavRegion* region = RegionAt(here);
  if (region == nullptr) return kWayClear;
  const Vector4 a = vec3::Point(here);
  const Vector4 b = vec3::Point(ahead);
  CNavCell* hit = nullptr;
  if (!CNavWorld::Get()->TraceSegment(&a, &b, &hit, false, nullptr, nullptr, RequesterOf(soldier), false, nullptr,
                                      nullptr, region)) {
    return kWayClear;
  }
  return AIIsOnAnimGate(hit) ? kWayGate : kWayBlocked;
}

// Turns the other soldiers of the squad into shapes for the smoothing: a sphere for the body and,
// for one who carries, also a capsule towards the carried object.
void CAISoldierPathAction::AddSquadObstacles() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  CAISquad* squad = soldier->GetReservingSquad();
  if (squad == nullptr) return;
  CList<CGameObject*> units;
  squad->CollectSoldierUnits(units);
  const CAIActor* own_team = soldier->GetTeamActor();
  const bool team_too = (request_.options & CAISoldierPathActionRequest::kTeamObstacles) != 0;
  for (CGameObject* unit : units) {
    CAISoldier* other = GetUnitAISoldier(unit);
    if (other == nullptr || other == soldier) continue;
    // The 0x1000 bit skips both tests below. Without it a teammate counts only under
    // kTeamObstacles, and a soldier playing an action of kinds 4 to 7 does not count.
    if ((other->state_word & kAlwaysObstacle) == 0) {
      if (!team_too && other->GetTeamActor() == own_team) continue;
      if (other->IsPlayingActionKind4to7()) continue;
    }
    const Vector3 at = other->GetPosition();
    const uint32_t owner_id = CSerializable::GetId(unit);
    if (other->IsCarrying() && other->linked_object != nullptr) {
      const Vector3 carried = other->linked_object->GetPosition();
      CNavAvoidZone shape;
      shape.kind = CNavAvoidZone::kCapsule;
      shape.position = at;
      // The direction is the whole offset to the carried object, not a unit vector: from (1, 0, 1)
      // to (3, 0, 1) it is (2, 0, 0).
      shape.direction = Vector3{carried.x - at.x, carried.y - at.y, carried.z - at.z};
      shape.radius = kCarriedRadius;
      shape.owner = owner_id;
      obstacles.PushBack(shape);
    }
    const Vector3 facing = other->GetFacing();
    CNavAvoidZone body;
    body.kind = CNavAvoidZone::kSphere;
    body.position = at;
    body.direction = Vector3{-facing.x, -facing.y, -facing.z};
    body.radius = kBodyRadius;
    // Both shapes of a carrier get the same owner id, which is what PairObstacles matches on.
    body.owner = owner_id;
    obstacles.PushBack(body);
  }
  units.Clear();
  PairObstacles();
}

// Links shapes of the same owner in twos, each pointing at the other. With owners 5, 5 and 7 the
// first two are linked and the third stays without a partner. The links point into the list's own
// nodes, so they have to be built again whenever the list is changed or loaded.
void CAISoldierPathAction::PairObstacles() {
  for (CNavAvoidZone& zone : obstacles) zone.linked = nullptr;
  for (CListNode<CNavAvoidZone>* node = obstacles.Head(); node != nullptr; node = node->next) {
    if (node->value.linked != nullptr) continue;
    for (CListNode<CNavAvoidZone>* other = obstacles.Head(); other != nullptr; other = other->next) {
      if (other == node || other->value.owner != node->value.owner || other->value.linked != nullptr) continue;
      node->value.linked = &other->value;
      other->value.linked = &node->value;
      break;
    }
  }
}

// Step cost under kPreferFlagged, judged by the region at the end node alone. A step of 3 costs 3
// onto preferred ground and 300 onto other ground or where no region is found. A node without a
// point keeps the plain distance.
float CAISoldierPathAction::RegionPreferenceCost(uint16_t from, uint16_t to, uint16_t edge, void* user) {
  const float distance = CNavGraph::DistanceCost(from, to, edge, user);
  const CNavGraphPoint* point = CNavGraph::NodePoint(to);
  if (point == nullptr) return distance;
  return RegionHas(RegionAt(point->position), kPreferredRegion) ? distance : distance * kUnflaggedCost;
}

// Takes back what Setup and Start left on the squad and the character. Both heights return to
// -0.1, which is what Start's formula gives for height 0.
void CAISoldierPathAction::OnFinish(int) {
  if (CSoldier* character = Character()) {
    character->level_change_mode = 0;
    character->level_from_height = -kLevelDrop;
    character->level_to_height = -kLevelDrop;
  }
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  soldier->state_word &= ~kPathStateBit;
  // A newer path of the soldier may hold the reservation by now: only this
  // action's own destination is given back.
  if (CAISquad* squad = soldier->GetReservingSquad()) {
    Vector3 held;
    if (CAITeam::GetReservedPosition(squad, soldier->unique_id, held) && held.x == request_.destination.x &&
        held.y == request_.destination.y && held.z == request_.destination.z) {
      CAITeam::ReleasePosition(squad, soldier->unique_id);
    }
  }
  LOG_DEBUG("ai", "path: unit %u done after %u plans and %d re-plans", CSerializable::GetId(owner_unit), plans,
            retries);
}

// Turns the cursor into a list position that can be saved, as a node pointer cannot. With passages
// A, B and C and the cursor at B it gives 1; without a cursor it gives -1.
int32_t CAISoldierPathAction::CursorIndex() const {
  if (cursor == nullptr) return -1;
  int32_t index = 0;
  for (const CListNode<CNavCell*>* node = passages.Head(); node != nullptr; node = node->next, ++index) {
    if (node->value == cursor->value) return index;
  }
  return -1;
}

// The route and the obstacles go through their own serializers in every pass; the other fields are
// written in pass 4 and read in the same order in pass 5.
bool CAISoldierPathAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!CNavPath::Serialize(&path, stream, pass)) return false;
  if (!CNavAvoidZone::SerializeList(obstacles, stream, pass)) return false;
  CNavWorld* world = CNavWorld::Get();
  if (pass == 4) {
    // The count is capped because loading refuses one above kMaxPassages; the loop below stops at
    // the same number.
    const int32_t count = passages.Count() < kMaxPassages ? passages.Count() : kMaxPassages;
    stream.WriteBits(static_cast<uint32_t>(count), 16);
    int32_t written = 0;
    for (const CNavCell* cell : passages) {
      if (written++ == count) break;
      // A null cell still takes up a word, so the number of ids matches the count.
      stream.WriteBits(cell != nullptr ? cell->Id() : 0u, 32);
    }
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    stream.WriteFloat(blocked_time);
    stream.WriteBits(static_cast<uint32_t>(retries), 32);
    stream.WriteBits(static_cast<uint32_t>(own_passages), 32);
    stream.WriteBits(current_passage != nullptr ? current_passage->Id() : 0u, 32);
    stream.WriteBits(path_bits, 32);
    stream.WriteBits(static_cast<uint32_t>(CursorIndex()), 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 16) return false;
    const uint32_t count = stream.ReadBits(16);
    // Room for the ids and the seven words after them is checked before the passage list is
    // touched. A count of 3 needs 96 + 224 = 320 bits.
    if (count > static_cast<uint32_t>(kMaxPassages) ||
        static_cast<uint64_t>(count) * 32 + 7 * 32 > StreamBitsLeft(stream)) {
      return false;
    }
    passages.Clear();
    // The cursor pointed into a node of the list just cleared, so it must not outlive it.
    cursor = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      // An id that finds no cell is still read, which keeps the stream in step while the list
      // comes out shorter.
      if (CNavCell* cell = CNavWorld::FindCellById(world, stream.ReadBits(32))) passages.PushBack(cell);
    }
    const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
    const float read_blocked = stream.ReadFloat();
    const int32_t read_retries = static_cast<int32_t>(stream.ReadBits(32));
    const int32_t read_own = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t passage_id = stream.ReadBits(32);
    const uint32_t read_bits = stream.ReadBits(32);
    const int32_t index = static_cast<int32_t>(stream.ReadBits(32));
    // retries may equal kMaxRetries, because Update raises the counter before comparing it with
    // the limit.
    if (read_state < kWaitingToPlan || read_state > kFollowing || !std::isfinite(read_blocked) || read_retries < 0 ||
        read_retries > kMaxRetries || read_own < 0 || read_own > kMaxPassages) {
      return false;
    }
    state = read_state;
    blocked_time = read_blocked;
    retries = read_retries;
    own_passages = read_own;
    current_passage = CNavWorld::FindCellById(world, passage_id);
    // Bits other than these two are dropped. A restored kObstaclesAdded makes the next plan use
    // the loaded shapes instead of gathering new ones.
    path_bits = read_bits & (kObstaclesAdded | kTeamWaiting);
    // An index of -1 or one past the end of the list leaves the cursor null.
    if (index >= 0) {
      CListNode<CNavCell*>* node = passages.Head();
      for (int32_t i = 0; node != nullptr && i < index; ++i) node = node->next;
      if (node != nullptr) cursor = node;
    }
  }
  // After a load the links must point at the nodes of the newly read list.
  PairObstacles();
  return true;
}
