/*
 * Holds a team in place through three states that only move forward: the lanes are computed, the
 * leader is waited for, then time runs on in the plan. Update does the stepping and AcceptsMember
 * answers from the same plan, so its answers depend on the lanes Update computed or a save
 * restored. OnFinish reports the end to the team and, for a stack that was not called off, sends a
 * done message built from the request, the formation and the facing.
 */
#include "ai/actions/team_stack_action.h"

#include "ai/actions/team_move_formation_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell_id.h"
#include "ai/order_voice_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"

CAITeam* CAITeamStackAction::Team() const {
  CAIActor* owner = GetOwnerTeam();
  return owner != nullptr ? owner->AsTeam() : nullptr;
}

bool CAITeamStackAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAITeam* team = Team();
  if (state == kPlanPending) {
    // Advanced first, so the lanes are computed once. The leader is then tested in this same
    // update.
    state = kWaitingForLeader;
    plan.Recompute(team, GetRequest().stack_point, formation);
  }
  if (state == kWaitingForLeader) {
    // The team goes once its leader is down or no longer engaging.
    if (IsLeaderEngaged(team != nullptr ? team->GetLeaderSoldier() : nullptr)) return true;
    state = kStacked;
  }
  // Reached only when stacked, including the update in which the leader stops holding the team.
  plan.elapsed += dt;
  return true;
}

bool CAITeamStackAction::AcceptsMember(CGameObject* unit) { return plan.IsLaneClear(unit); }

void CAITeamStackAction::OnFinish(int interrupted) {
  const CAITeamStackActionRequest& request = GetRequest();
  // A quiet stack leaves here, before the last move is noted, the portal count lowered or anything
  // sent.
  if ((request.options & CAITeamStackActionRequest::kQuiet) != 0) return;
  CAITeam* team = Team();
  if (team == nullptr) return;
  const uint32_t team_handle = CActorHandle::FromActor(team);
  team->NoteLastMove(static_cast<uint32_t>(formation.kind), request.stack_point, stack_facing);
  if (interrupted >= 1)
    CAIManager::Get().PostOrderVoice(kVOStackBroken, Vector3{0.0f, 0.0f, 0.0f}, team_handle, nullptr, nullptr);
  --team->portal_count;
  LOG_DEBUG("ai", "stack: team %08X ends its stack%s (portal count %d)", team->name_hash,
            interrupted != 0 ? ", called off" : "", team->portal_count);
  if (interrupted != 0) return;
  AIMoveFormationDone done;
  done.team = team_handle;
  done.point = request.stack_point;
  done.kind = formation.kind;
  done.heading = stack_facing;
  SendMoveFormationDone(done);
}

bool CAITeamStackAction::SerializeOwn(CBitStream& stream, int pass) {
  // The formation and the plan take part in every pass and come ahead of the own fields; reading
  // must keep the order of writing.
  if (!formation.Serialize(stream, pass)) return false;
  if (!plan.Serialize(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBits(state, 32);
    WritePoint(stream, stack_facing);
    // The cell is saved by id, since a pointer means nothing in a later session.
    stream.WriteBits(NavCellId(stack_cell), 32);
    stream.WriteBits(side, 32);
    stream.WriteFloat(edge_distance);
    stream.WriteBits(state_bits, 32);
  } else if (pass == 5) {
    // Eight words: state, three for the facing, cell id, side, edge distance and state bits.
    if (StreamBitsLeft(stream) < 8 * 32) return false;
    const uint32_t read_state = stream.ReadBits(32);
    if (read_state > kStacked) return false;
    state = read_state;
    stack_facing = ReadPoint(stream);
    if (!ReadNavCell(stream, stack_cell)) return false;
    side = stream.ReadBits(32);
    edge_distance = stream.ReadFloat();
    state_bits = stream.ReadBits(32);
  }
  return true;
}
