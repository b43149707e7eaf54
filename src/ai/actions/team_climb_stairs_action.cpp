/*
 * Takes a team over a flight of stairs: it crosses the region beyond the given cell, finds the
 * edge on its far side and sends the team there in formation. Setup may first gather the team at
 * the near edge; Start then plans for the far edge, queues covering fire if the goal is under
 * fire, and queues the climb. Each Update tries to claim the stair region for the fire team and,
 * under fire, lets two soldiers play a breach clip near the far edge. The state bits record the
 * claim and the breaches already tried, and OnFinish gives the claim back.
 */
#include "ai/actions/team_climb_stairs_action.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

using ClimbRow = int32_t[CAITeamMoveFormationActionRequest::kOptions];
// The plan probe of the climb's formation and the climb itself (bit 0x1,
// wait for the leader, quiet interrupt, leader peek, keep clear; the probe
// also plans only and keeps the team's obstacles).
constexpr ClimbRow kClimbPlanRow = {1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
// Differs from the probe's row only at indexes 6 and 11, which are 1 there and 0 here; a change to
// the shared options belongs in both rows.
constexpr ClimbRow kClimbMoveRow = {1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0};

// The formation kinds of the plan probe and of the climb.
constexpr uint32_t kPlanKind = 2;
constexpr uint32_t kClimbKind = 5;
// The facing code of the plan probe.
constexpr uint32_t kPlanFacingCode = 5;
// The covering fire's sector cosine: wider than any aim.
constexpr float kCoverSector = -1.5f;

Vector3 EdgeMiddle(const CNavCell* cell) {
  return Vector3{(cell->A().x + cell->B().x) * 0.5f, (cell->A().y + cell->B().y) * 0.5f,
                 (cell->A().z + cell->B().z) * 0.5f};
}

// The cell of the region at the index, or null when the region lacks it.
CNavCell* CellOf(const CNavRegion* region, uint32_t index) {
  // Index 255 counts as no cell whatever the region's size, and the region is tested for null
  // before its cell count is read, so callers may pass a null neighbour.
  if (region == nullptr || index == 255 || static_cast<int>(index) >= region->GetCellCount()) return nullptr;
  return region->GetCell(static_cast<int>(index));
}


// A plan-only move of the team for the goal: its formation, or false.
bool PlanFormation(CAITeam* team, const CAITarget& goal, uint32_t kind, const ClimbRow& row,
                   const uint32_t* code, bool cross_regions, CAIFormation& out) {
  CAITeamMoveFormationActionRequest plan(team, goal, kind, row, nullptr, nullptr, code);
  if (cross_regions) plan.flags |= CAITeamMoveFormationActionRequest::kCrossRegions;
  return AIPlanFormation(plan, out);
}

}  // namespace

// Steps over an edge to its counterpart in the neighbouring region; null when the cell is null,
// has no neighbour, or its twin index names no cell there.
CNavCell* AITwinEdge(const CNavCell* cell) {
  return cell != nullptr ? CellOf(cell->Neighbour(), cell->TwinIndex()) : nullptr;
}

// Relies on a region's edges being numbered around four sides, so that two further on is the
// opposite one: entering at edge 3 gives (3 + 2) % 4 = 1. The result belongs to the region past
// the crossed one, and is null when any step on the way is missing.
CNavCell* AIEdgeAcrossRegion(const CNavCell* cell) {
  const CNavCell* entry = AITwinEdge(cell);
  if (entry == nullptr) return nullptr;
  return AITwinEdge(CellOf(cell->Neighbour(), (static_cast<uint32_t>(entry->Index()) + 2) % 4));
}

// Gives an edge and a point shifted from its middle along the edge's side direction by the tuned
// snap distance: middle x 4, side x 1 and snap 0.5 give x 4.5. On false both outputs stay
// untouched, so callers keep what they had.
bool CAITeamClimbStairsAction::GetStairPoint(const CNavCell* cell, bool across, CNavCell*& out_edge,
                                             Vector3& out_point) {
  if (cell == nullptr) return false;
  const CNavCell* edge = cell;
  if (across) {
    // Into the region beyond, across it to the opposite edge, then the edge
    // that leads back from the region past that one.
    edge = AIEdgeAcrossRegion(cell);
    if (edge == nullptr) return false;
  }
  const float snap = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  const Vector3 side = SegmentSideDirection(edge);
  const Vector3 middle = EdgeMiddle(edge);
  out_edge = const_cast<CNavCell*>(edge);
  out_point = Vector3{middle.x + side.x * snap, middle.y + side.y * snap, middle.z + side.z * snap};
  return true;
}

// Compares the heights of the two edge middles. Equal heights count as down, while a missing edge
// counts as up.
bool CAITeamClimbStairsAction::StairsGoUp(const CNavCell* cell, const CNavCell* edge) {
  if (cell == nullptr || edge == nullptr) return true;
  return EdgeMiddle(edge).y > EdgeMiddle(cell).y;
}

// A goal index of 0 or 1 picks that buddy team of the fire team; any other index means the whole
// fire team. The chosen slot may be null, which TryBreach accepts.
CAITeam* CAITeamClimbStairsAction::OperatingTeam() const {
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) return nullptr;
  CAITeam* fire = owner->GetFireTeam();
  const int32_t index = GetRequest().goal.index;
  if (index < 0 || index > 1) return fire;
  return fire->buddy_teams[index];
}

CNavRegion* CAITeamClimbStairsAction::StairRegion() const {
  return stair_cell != nullptr ? stair_cell->Region() : nullptr;
}

// Plans and moves only as far as the near edge; stair_edge stays null until Start looks across the
// stairs. A local request may plan a formation here but never queues a move.
bool CAITeamClimbStairsAction::Setup() {
  CAITeamClimbStairsActionRequest& request = GetRequest();
  stair_cell = request.goal.cell;
  stair_edge = nullptr;
  state = 0;
  main_action = CAIActionHandle::None();
  const bool local = request.goal.IsLocal();
  if ((request.options & CAITeamClimbStairsActionRequest::kPrepare) != 0 || local) {
    CAITeam* owner = GetOwnerAITeam();
    CNavCell* edge = nullptr;
    Vector3 point;
    if (GetStairPoint(stair_cell, false, edge, point)) request.goal.point = point;
    const uint32_t code = static_cast<uint32_t>(request.goal.kind);
    // Either bit means the request already has a formation to use. When planning succeeds here
    // only the given bit is set, and that is what later allows Start to plan again for the far
    // edge.
    const uint32_t given =
        CAITeamClimbStairsActionRequest::kFormationGiven | CAITeamClimbStairsActionRequest::kKeepFormation;
    if (owner != nullptr && (request.options & given) == 0 &&
        PlanFormation(owner, request.goal, kClimbKind, kClimbPlanRow, &code, false, request.formation))
      request.options |= CAITeamClimbStairsActionRequest::kFormationGiven;
    if (owner != nullptr && !local) {
      CAITeamMoveFormationActionRequest move(owner, request.goal, kClimbKind, kClimbMoveRow,
                                             &request.formation, nullptr, &code);
      move.flags &= ~CAITeamMoveFormationActionRequest::kTeamObstacles;
      main_action = CAITeamMoveFormationAction::Queue(move);
      owner->AddAction(main_action, kChannelTeam, this, false);
    }
  }
  // Finishing here makes Start return early, so the request keeps its planned formation and no
  // climb is queued.
  if ((request.options & CAITeamClimbStairsActionRequest::kLocalFinishes) != 0 && local)
    Finish(kFinishNormal);
  return true;
}

bool CAITeamClimbStairsAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  // Only the first start queues orders; a later one would otherwise add a second climb and second
  // fire orders to the members.
  if (!first || IsFinished()) return true;
  CAITeamClimbStairsActionRequest& request = GetRequest();
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // Without a far edge there is nowhere to climb to, so the action ends as a normal finish, not an
  // interrupted one.
  if (!GetStairPoint(stair_cell, true, stair_edge, stair_point)) {
    LOG_DEBUG("ai", "stairs: team %08X finds no far edge beyond cell %u", owner->name_hash,
              stair_cell != nullptr ? stair_cell->Id() : 0u);
    Finish(kFinishNormal);
    return true;
  }
  // Works on a copy, so the request's own goal keeps the near cell while flags, kind and index
  // carry over to the climb.
  CAITarget goal = request.goal;
  goal.point = stair_point;
  goal.cell = stair_edge;
  const uint32_t given = request.options & (CAITeamClimbStairsActionRequest::kFormationGiven |
                                            CAITeamClimbStairsActionRequest::kKeepFormation);
  // The test is for equality: the given bit must be set and the keep bit clear. The plan goes into
  // a temporary, so a failed one leaves the earlier formation in place.
  if (given == CAITeamClimbStairsActionRequest::kFormationGiven) {
    CAIFormation planned;
    if (PlanFormation(owner, goal, kPlanKind, kClimbPlanRow, &kPlanFacingCode, true, planned))
      request.formation = planned;
  }
  const CAIFormation& formation = request.formation;
  if ((request.goal.flags & kTargetUnderFire) != 0) {
    // Each member covers the stairs from his slot on the way up.
    const Vector3 aim{stair_point.x, stair_point.y + kCoverAimHeight, stair_point.z};
    owner->ForEachMemberSoldier([&](CAIActor* actor) {
      auto* member = static_cast<CAISoldier*>(actor);
      // An order word beyond the formation's slots falls back to slot 0, which keeps the slot
      // lookup in range.
      const int slot = member->order_word < CAIFormation::kSlots ? member->order_word : 0;
      CAISoldierFireActionRequest fire(member);
      fire.kind = CAISoldierFireActionRequest::kPlain;
      fire.aim_point = aim;
      fire.stand_point = formation.SlotPoint(slot);
      fire.parameter = kCoverSector;
      fire.options |=
          CAISoldierFireActionRequest::kRequirePosition | CAISoldierFireActionRequest::kAllowEdgeShift |
          CAISoldierFireActionRequest::kNoPositioning | CAISoldierFireActionRequest::kFinishInPosition;
      fire.options &= ~CAISoldierFireActionRequest::kFinishWhenEmpty;
      const CAIActionHandle handle = CAISoldierFireAction::Queue(fire);
      member->AddAction(handle, kChannelFire, this, false);
    });
  }
  const uint32_t code = static_cast<uint32_t>(request.goal.kind);
  CAITeamMoveFormationActionRequest move(owner, goal, kClimbKind, kClimbMoveRow, &formation, nullptr, &code);
  move.flags &= ~CAITeamMoveFormationActionRequest::kTeamObstacles;
  move.flags |=
      CAITeamMoveFormationActionRequest::kCrossRegions | CAITeamMoveFormationActionRequest::kPlanFlagB;
  main_action = CAITeamMoveFormationAction::Queue(move);
  owner->AddAction(main_action, kChannelSoldier, this, false);
  LOG_DEBUG("ai", "stairs: team %08X climbs %s from cell %u to edge %u at (%.2f, %.2f, %.2f)",
            owner->name_hash, StairsGoUp(stair_cell, stair_edge) ? "up" : "down", stair_cell->Id(),
            stair_edge->Id(), stair_point.x, stair_point.y, stair_point.z);
  return true;
}

// Returns false only when another team holds the region, after finishing the action as
// interrupted. Missing data, a leader still too far away or a refused claim give true, and the
// next update tries again.
bool CAITeamClimbStairsAction::UpdateReservation() {
  if ((state & kRegionReserved) != 0) return true;
  CAITeam* owner = GetOwnerAITeam();
  CNavWorld* world = CNavWorld::Get();
  CNavRegion* region = StairRegion();
  if (owner == nullptr || world == nullptr || region == nullptr) return true;
  CAITeam* fire = owner->GetFireTeam();
  CAISoldier* leader = fire->GetLeaderSoldier();
  if (leader == nullptr) return true;
  const Vector3 at = leader->GetPosition();
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  if (!(CNavCell::DistanceToPoint(&point, stair_cell, nullptr) < kReserveDistance)) return true;
  CAITeam* holder = world->GetHolder(region);
  // The claim is made in the fire team's name, so a buddy team finds its own fire team as holder
  // and carries on. The bit is set in this case too, which makes OnFinish release the region.
  if (holder == fire) {
    state |= kRegionReserved;
  } else if (holder != nullptr) {
    LOG_DEBUG("ai", "stairs: team %08X finds region %u held by team %08X", fire->name_hash, region->GetId(),
              holder->name_hash);
    Finish(kFinishInterrupted);
    return false;
  } else if (world->Reserve(region, fire)) {
    state |= kRegionReserved;
    LOG_DEBUG("ai", "stairs: team %08X reserves region %u", fire->name_hash, region->GetId());
  }
  return true;
}

// One attempt per side, remembered by done_bit. A missing soldier or one out of reach leaves the
// bit clear, so later updates try again; once he is within reach, every outcome is final.
void CAITeamClimbStairsAction::TryBreach(CAITeam* team, uint16_t slot, float check_offset, bool left,
                                         uint32_t done_bit) {
  if ((state & done_bit) != 0 || team == nullptr || stair_edge == nullptr) return;
  CAISoldier* soldier = team->FindMemberByOrderWord(slot);
  if (soldier == nullptr) return;
  const Vector3 side = SegmentSideDirection(stair_edge);
  const Vector3 middle = EdgeMiddle(stair_edge);
  const Vector3 opening{middle.x - side.x, middle.y - side.y, middle.z - side.z};
  if (!AIIsWithinReach(soldier->GetPosition(), opening, kBreachReach)) return;
  // Marked before the test: a breach passed over is never tried again.
  state |= done_bit;
  const CAIFormation& formation = GetRequest().formation;
  const Vector3 at = formation.SlotPoint(slot);
  const Vector3 facing = formation.facings[slot];
  const Vector3 u = SegmentDirection(stair_edge);
  // Shifts the soldier's slot point along the edge by the signed offset; he breaches only if that
  // spot lies in some region and he can take an order.
  const Vector4 check{at.x + u.x * check_offset, at.y + u.y * check_offset, at.z + u.z * check_offset, 1.0f};
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr ||
      CNavWorld::FindRegionAtPoint(world, &check, nullptr, kNavRegionTolerance) == nullptr ||
      !soldier->CanTakeOrder()) {
    LOG_DEBUG("ai", "stairs: soldier %u passes over the %s breach", soldier->unique_id,
              left ? "left" : "right");
    return;
  }
  CGameObject* unit = soldier->GetUnit();
  if (unit == nullptr || !unit->IsType(kTypeCSoldier)) return;
  auto* character = static_cast<CSoldier*>(unit);
  // The breach clip follows the way the stairs go; the character's own
  // stair state is left as it was.
  const int32_t kept = character->StairsState();
  const bool up = StairsGoUp(stair_cell, stair_edge);
  // The clip call sees 1 for up and 2 for down; the kept value goes back afterwards whether or not
  // a clip played.
  character->SetStairsState(up ? 1 : 2);
  const bool played = character->PlayStairsBreach(at, facing, left);
  character->SetStairsState(kept);
  LOG_DEBUG("ai", "stairs: soldier %u breaches %s %s%s", soldier->unique_id, up ? "UP" : "DOWN",
            left ? "left" : "right", played ? "" : " (no clip)");
}

bool CAITeamClimbStairsAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  // The action may just have been finished by a rival claim, so no breach is tried after that.
  if (!UpdateReservation()) return true;
  const CAITeamClimbStairsActionRequest& request = GetRequest();
  if ((request.goal.flags & kTargetUnderFire) == 0 || stair_edge == nullptr || !stair_edge->IsIndoor())
    return true;
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) return true;
  // The two sides use opposite offsets and different teams: slot 3 of the operating team goes
  // right, slot 2 of the whole fire team goes left.
  TryBreach(OperatingTeam(), 3, -kBreachCheckOffset, false, kRightBreachDone);
  TryBreach(owner->GetFireTeam(), 2, kBreachCheckOffset, true, kLeftBreachDone);
  return true;
}

// Runs the same for normal and interrupted ends. Clearing the bit makes a second call harmless.
void CAITeamClimbStairsAction::OnFinish(int) {
  if ((state & kRegionReserved) == 0) return;
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return;
  CAITeam* owner = GetOwnerAITeam();
  world->ReleaseClaim(StairRegion(), owner != nullptr ? owner->GetFireTeam() : nullptr);
  state &= ~kRegionReserved;
  LOG_DEBUG("ai", "stairs: region %u released", StairRegion() != nullptr ? StairRegion()->GetId() : 0u);
}

// Pass 4 writes and pass 5 reads the same fields in the same order, so both branches must change
// together. Cells travel as ids, with 0 for none.
bool CAITeamClimbStairsAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    main_action.Serialize(stream, 4);
    stream.WriteBits(stair_cell != nullptr ? stair_cell->Id() : 0, 32);
    stream.WriteBits(stair_edge != nullptr ? stair_edge->Id() : 0, 32);
    WritePoint(stream, stair_point);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    // The 192 bits are two cell ids, three point coordinates and the state word, checked before
    // any of them is read.
    if (!CAIActionHandle::ReadChecked(stream, main_action) || StreamBitsLeft(stream) < 6 * 32) return false;
    const uint32_t cell_id = stream.ReadBits(32);
    const uint32_t edge_id = stream.ReadBits(32);
    stair_point = ReadPoint(stream);
    state = stream.ReadBits(32);
    if ((state & ~kKnownStateBits) != 0) return false;
    CNavWorld* world = CNavWorld::Get();
    stair_cell = cell_id != 0 && world != nullptr ? CNavWorld::FindCellById(world, cell_id) : nullptr;
    stair_edge = edge_id != 0 && world != nullptr ? CNavWorld::FindCellById(world, edge_id) : nullptr;
    // An id of 0 validly restores a null cell, but a nonzero id that finds no cell, or has no
    // world to search, refuses the read.
    if ((cell_id != 0 && stair_cell == nullptr) || (edge_id != 0 && stair_edge == nullptr)) return false;
  }
  return true;
}
