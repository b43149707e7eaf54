/*
 * Works out where a team would stand after a move by issuing the move order with a preview flag
 * and assigning slots on a copy of the formation it yields. The manager's update runs this for the
 * controlled unit's team with the command cursor as target. The position query runs it at a
 * destination moved to suit the nearby wall, and the point list conversion turns that answer into
 * offsets round an anchor. The positions and their count count only while the valid bit is set.
 */
#include "ai/formation_preview.h"

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "core/debug/stand_in.h"
#include "hud/hud_services.h"
#include "world/core.h"
#include "input/order_cursors.h"
#include "world/game_object.h"

namespace {

// Target flag: the order is a preview.
constexpr uint32_t kTargetPreview = 0x8;
}  // namespace

static_assert(CAIFormation::kSlots == CCommandCursor::kFormationSlots, "the cursor shows every slot");

void AIPreviewMoveOrder(AIFormationPreview& preview, uint32_t team_handle, const Vector3* point) {
  // Cleared ahead of the early returns, so each of them leaves the preview invalid. The old
  // positions stay in place, which is why the bit must be checked first.
  preview.flags &= ~AIFormationPreview::kValid;
  // Without a point the command cursor aiming a move order gives it.
  CCommandCursor& cursor = CCommandCursor::Get();
  const bool from_cursor = point == nullptr;
  // A preview from the cursor shows nothing until it lays out a formation.
  if (from_cursor) cursor.ShowFormationSlots(nullptr, nullptr, 0);
  if (from_cursor && (cursor.mode != kCursorActive || cursor.on_navigation == 0)) return;
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return;
  int members = team->CountMembers(false);
  // Buddy teams count as well, so a team with no members of its own still gets a preview when a
  // buddy team has some.
  for (CAIBuddyTeam* buddy : team->buddy_teams) {
    if (buddy != nullptr) members += buddy->CountMembers(false);
  }
  if (members == 0) return;
  const Vector3 at = from_cursor ? cursor.position : *point;
  CAITarget target;
  target.point = at;
  target.flags |= kTargetPreview;
  if (from_cursor) {
    target.second_point = cursor.facing_direction;
    // The cursor's direction is always passed along, but the flag is set only when a facing was
    // chosen.
    if (cursor.facing_chosen != 0) target.flags |= kTargetOrderFlag;
  }
  // The order reports its action through this slot, and the lookup below finds the action by it.
  target.handle_slot = &preview.action;
  if (!CAIManager::Get().ExecuteMoveOrder(team_handle, target)) return;
  CAIAction* action = CAIActionManager::Get().Find(preview.action);
  // An order can be accepted and still yield no formation; the preview then stays invalid.
  if (action == nullptr || action->GetFormation() == nullptr) return;
  preview.flags |= AIFormationPreview::kValid;
  preview.formation = *action->GetFormation();
  // The slots the members would take, worked out on the copy only.
  CAISoldier* soldiers[CAIFormation::kSlots] = {};
  const int count = AICollectFormationMembers(team, soldiers);
  // -1 equals no slot index, so a soldier left without a slot is never matched to a position
  // below.
  int16_t slots[CAIFormation::kSlots] = {-1, -1, -1, -1, -1};
  AIAssignFormationSlots(preview.formation, at, at, soldiers, count, team->GetLeaderSoldier(), 3, slots);
  preview.count = AIOccupiedSlotPositions(preview.formation, preview.positions);
  // The positions come in slot order: each one's member is the soldier
  // given that slot.
  for (int32_t& team_slot : preview.team_slots) team_slot = 0;
  int position = 0;
  for (int slot = 0; slot < CAIFormation::kSlots && position < preview.count; ++slot) {
    // This must skip the same slots as the position list does, or the members shift against their
    // positions. With slots 0, 2 and 3 occupied, slot 2 belongs to position 1.
    if (preview.formation.assigned[slot] == 0 || preview.formation.active[slot] == 0) continue;
    int32_t team_slot = 0;
    for (int i = 0; i < count; ++i)
      if (slots[i] == slot && soldiers[i] != nullptr) team_slot = soldiers[i]->fire_team_slot;
    preview.team_slots[position++] = team_slot;
  }
  // The cursor shows where the members would stand.
  if (from_cursor) CCommandCursor::Get().ShowFormationSlots(preview.positions, preview.team_slots, preview.count);
}

// The destination is a copy, so moving it to suit the wall does not reach the caller. On failure
// the positions and the count are left untouched.
bool AIResolveFormationPosition(AIFormationPreview& preview, uint32_t team_handle, Vector3 destination,
                                Vector3 (&positions)[CAIFormation::kSlots], int& count) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return false;
  const CAISoldier* leader = team->GetLeaderSoldier();
  if (leader == nullptr) return false;
  // The destination beside the wall nearest to it.
  AIAdjustPositionToRegion(destination, nullptr);
  AIPreviewMoveOrder(preview, team_handle, &destination);
  if (!preview.IsValid()) return false;
  // Entries past the count keep what the caller had in them.
  for (int i = 0; i < preview.count; ++i) positions[i] = preview.positions[i];
  count = preview.count;
  return true;
}

void AIFormationFromPointList(CAIFormation& formation, uint32_t actor_handle) {
  Vector3 positions[CAIFormation::kSlots] = {};
  int count = 0;
  // A local preview, so the one the manager keeps for the player is not disturbed.
  AIFormationPreview preview;
  if (!AIResolveFormationPosition(preview, actor_handle, formation.anchor, positions, count)) count = 0;
  if (count < 0) count = 0;
  if (count > CAIFormation::kSlots) count = CAIFormation::kSlots;
  for (int i = 0; i < CAIFormation::kSlots; ++i) {
    formation.offsets[i] = Vector3{0.0f, 0.0f, 0.0f};
    formation.active[i] = 0;
    if (i >= count) continue;
    // Offsets are taken from the formation's own anchor, not from the adjusted destination: a
    // position at x = 12 with the anchor at x = 10 gives 2.
    formation.offsets[i] = Vector3{positions[i].x - formation.anchor.x, positions[i].y - formation.anchor.y,
                                   positions[i].z - formation.anchor.z};
    formation.active[i] = 1;
  }
}

void CAIManager::ResetFormationPreview() {
  formation_preview = AIFormationPreview{};
  formation_preview.formation.kind = kFormationLine;
}

// Without a controlled soldier or its team the function returns early, and the last preview stays
// as it was.
void CAIManager::UpdateFormationPreview() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit == nullptr || unit->GetAIActor() == nullptr || unit->GetAIActor()->AsSoldier() == nullptr) return;
  const CAIActor* team = unit->GetAIActor()->GetTeamActor();
  if (team == nullptr) return;
  AIPreviewMoveOrder(formation_preview, CActorHandle::FromActor(team), nullptr);
}
