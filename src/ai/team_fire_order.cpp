// The fire order of a team or buddy team: checked, kept in the leader record
// while the team is suppressed, and otherwise turned into one team action:
// a cover of the window where an indoor target stands, or an automatic fire
// from where the team stands.
#include <bit>
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_region.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "net/game_order_messages.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

constexpr uint32_t kVOFireRefused = 0xd57a32a8u;
constexpr uint32_t kVOAllCarrying = 0x7903df66u;
constexpr uint32_t kOrderVOCannotFire = 0x42941681u;
constexpr uint32_t kVOFireAck = 0x97f38bc7u;
constexpr uint32_t kVOFireAckSecond = 0x5d8e2787u;

// Target flag bits the fire order clears.
constexpr uint32_t kTargetBit0 = 0x1;
constexpr uint32_t kTargetBit3 = 0x8;
constexpr uint32_t kTargetBit8 = 0x100;

// A window cell's point class.
constexpr int32_t kPointClassWindow = 3;

// Every exit of OnFireOrder goes through here, so the record and the returned value agree. Answer
// 3 covers refused and queued orders alike; the reason appears only in the log.
int Answer(CAIManager& ai, int answer, const char* why) {
  ai.last_fire_order.answer = answer;
  LOG_DEBUG("ai", "fire order: answer %d (%s)", answer, why);
  return answer;
}

// The target soldier of the order: field 5's unit, when it is not of the
// ordering side and stands indoors.
CAISoldier* IndoorTargetSoldier(const FireOrderRequest& order, const CAITeam* actor) {
  // A null result is no error: the order then goes on to the automatic fire.
  if (order.station_core == nullptr) return nullptr;
  CAIActor* ai_actor = order.station_core->GetAIActor();
  CAISoldier* soldier = ai_actor != nullptr ? static_cast<CAISoldier*>(ai_actor->AsSoldier()) : nullptr;
  if (soldier == nullptr || soldier->side == actor->side) return nullptr;
  if (soldier->nav_region == nullptr || !soldier->nav_region->IsIndoor()) return nullptr;
  return soldier;
}

}  // namespace

void CAIManager::PostFireVoice(uint32_t event, uint32_t team_handle, const CGameObject* first) {
  PostOrderVoice(event, Vector3{0.0f, 0.0f, 0.0f}, team_handle, first, nullptr);
  FireOrderRecord& record = last_fire_order;
  // The first four events are kept while the count goes on, so after a fifth the count is 5 and
  // the array still holds the first four. Readers must cap the index.
  if (record.voice_count < 4) record.voice_events[record.voice_count] = event;
  ++record.voice_count;
  LOG_DEBUG("ai", "fire order: voice event %08X", event);
}

void CAIManager::NoteFireOrderAction(CAIActionHandle handle) {
  last_fire_order.action = handle;
  // The handle may name no action; the class name is then null and the log says so.
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  last_fire_order.action_class = action != nullptr ? action->GetClassName() : nullptr;
  LOG_DEBUG("ai", "fire order: queued %s in slot %d",
            last_fire_order.action_class != nullptr ? last_fire_order.action_class : "no action", handle.slot);
}

// Checks the order, settles which team acts, then queues one action. The record is reset first, so
// it describes this order alone. The message must really be a FireOrderMessage, as the cast does
// not check it.
int CAIManager::OnFireOrder(CMessage& message) {
  last_fire_order = FireOrderRecord{};
  const FireOrderRequest& order = static_cast<const FireOrderMessage&>(message).request;
  LOG_DEBUG("ai", "fire order: team handle 0x%08X, buddy %d, handled by CAIManager::OnFireOrder", order.team_handle,
            order.buddy);
  // -1 addresses the whole team, 0 and 1 a buddy team.
  if (order.buddy < -1 || order.buddy > 1) return Answer(*this, 3, "buddy index out of range");
  // All targets are checked, although only the first gives the point and direction, because the
  // automatic fire copies the others as well. This comes before any team state changes.
  for (const FireTargetEntry& target : order.targets)
    if (!vec3::IsFinite(target.position) || !vec3::IsFinite(target.direction)) return Answer(*this, 3, "a target is not finite");
  CAITeam* team = CActorHandle::Resolve(order.team_handle);
  if (team == nullptr) return Answer(*this, 3, "no team");
  CAITeam* actor = CommandedActor(team, order.buddy);
  if (actor == nullptr) return Answer(*this, 3, "no buddy team");
  if (CCinematicManager::Get().IsActorLocked(actor)) return Answer(*this, 4, "held by a cinematic");
  CAISoldier* target_soldier = IndoorTargetSoldier(order, actor);
  const Vector3& point = order.targets[0].position;
  const Vector3& direction = order.targets[0].direction;
  CAILeaderRecord& record = actor->GetLeaderRecord();
  // A refused order is stored in the leader record. This has to come before the merging and
  // splitting below, so that a suppressed team keeps its arrangement.
  if (!record.AcceptsFireOrder(point, false, true, direction)) {
    record.StoreLayout(order);
    PostFireVoice(kVOFireRefused, order.team_handle, nullptr);
    return Answer(*this, 3, "kept by the leader record");
  }
  CAITeam* fire_team = team->GetFireTeam();
  if (order.buddy < 0) {
    // An order to the whole team needs one body: buddies that are together are merged, while a
    // team still split is refused.
    if (fire_team->AreBuddiesTogether()) {
      fire_team->MergeBuddyTeams();
    } else if ((fire_team->team_flags & kTeamSplit) != 0) {
      return Answer(*this, 3, "the buddy teams act apart");
    }
  } else {
    const bool was_split = (fire_team->team_flags & kTeamSplit) != 0;
    // A split team without the hold flag is merged first and then split afresh; one that holds
    // stays split. The fire team itself acts only if the split fails and the split flag is not
    // set. The hold flag is cleared only when the team was not split before, so an existing hold
    // survives.
    if (was_split && (fire_team->team_flags & kTeamHold) == 0) fire_team->MergeBuddyTeams();
    if (!fire_team->SplitIntoBuddyTeams(true) && (fire_team->team_flags & kTeamSplit) == 0) actor = fire_team;
    if (!was_split) fire_team->team_flags &= ~uint32_t{kTeamHold};
  }
  // Looked up only now, because the step above may have changed which team acts.
  CAISoldier* leader = GetUnitAISoldier(actor->leader);
  if (leader == nullptr) return Answer(*this, 3, "no leading soldier");
  // An empty member list counts as free, so a leader without listed members can still take the
  // order. Otherwise one member who carries nobody is enough.
  bool anyone_free = actor->members.IsEmpty();
  actor->ForEachMemberSoldier([&](CAIActor* member) {
    if (!static_cast<CAISoldier*>(member)->IsCarrying()) anyone_free = true;
  });
  if (!anyone_free) {
    PostFireVoice(kVOAllCarrying, order.team_handle, nullptr);
    return Answer(*this, 3, "every member carries a casualty");
  }

  if (target_soldier != nullptr && target_soldier->point_class == kPointClassWindow) {
    // The current actions have to end before the cover is built; if one may not be cut short,
    // nothing is queued.
    if (!actor->FinishActions(true, nullptr, false, 0, 1)) return Answer(*this, 3, "an action may not be cut short");
    CAITarget target;
    target.Reset();
    target.flags &= ~(kTargetBit0 | kTargetBit3 | kTargetBit8);
    target.point = target_soldier->GetPosition();
    target.cell = target_soldier->nav_cell;
    target.object = target_soldier->GetUnit();
    target.index = order.buddy;
    CAIPositionRecord block;
    block.facing = direction;
    block.position = point;
    // The word travels bit for bit in a float field: 1 stays 0x00000001 and does not become 1.0f,
    // which is 0x3F800000. It must be read back with a bit cast, not a conversion.
    block.last = std::bit_cast<float>(order.targets[0].word);
    CAITeamCoverWindowActionRequest cover(actor, target, block, true, false);
    const CAIActionHandle handle = CAITeamCoverWindowAction::Queue(cover);
    actor->AddAction(handle, kChannelKindCode, nullptr, false);
    fire_team->SetCurrentOrder(AITeamOrder::kFire, point);
    NoteFireOrderAction(handle);
    return Answer(*this, 3, "window cover queued");
  }

  CAITarget target;
  target.Reset();
  target.flags &= ~(kTargetBit3 | kTargetBit8);
  // The target here is where the leader stands, not what is fired at; the aimed points go in the
  // members array.
  target.point = leader->GetPosition();
  target.cell = leader->nav_cell;
  // A leader linked to an object keeps its own cell and the kind left by Reset, so a missing wall
  // does not refuse the order.
  if (leader->linked_object == nullptr) {
    AICornerEdge wall;
    int code = 0;
    if (!AINearestWallAt(target.point, wall, code) || wall.cell == nullptr)
      return Answer(*this, 3, "no navigation where the leader stands");
    target.cell = wall.cell;
    target.kind = code;
  }
  CAITeamAutoFireActionRequest::Member members[CAITeamAutoFireActionRequest::kMembers];
  for (int i = 0; i < CAITeamAutoFireActionRequest::kMembers; ++i) {
    const FireTargetEntry& from = order.targets[i];
    CAITeamAutoFireActionRequest::Member& to = members[i];
    to.unit = from.unit;
    // The order of these seven values is fixed: position, direction, then the word's raw bits.
    const float values[7] = {from.position.x,  from.position.y,  from.position.z,
                             from.direction.x, from.direction.y, from.direction.z,
                             std::bit_cast<float>(from.word)};
    for (int k = 0; k < 7; ++k) to.values[k] = values[k];
  }
  CAITeamAutoFireActionRequest fire(actor, target, order.suppress, order.word, 0, members, true, nullptr, true, true);
  if (order.suppress_marking == 0) fire.options &= ~CAITeamAutoFireActionRequest::kOption3;
  CAISoldier* shooter = GetUnitAISoldier(order.unit);
  fire.target_object = shooter != nullptr ? shooter->GetUnit() : nullptr;
  const CAIActionHandle handle = CAITeamAutoFireAction::Queue(fire);
  // Checked before the handle is attached, so a failed queue leaves the team's action list and
  // current order unchanged.
  if (CAIActionManager::Get().Find(handle) == nullptr) {
    PostFireVoice(kOrderVOCannotFire, order.team_handle, nullptr);
    return Answer(*this, 3, "the automatic fire could not be queued");
  }
  actor->AddAction(handle, kChannelKindCode, nullptr, false);
  // The order is noted on the fire team even when a buddy team carries it out.
  fire_team->SetCurrentOrder(AITeamOrder::kFire, point);
  NoteFireOrderAction(handle);
  PostFireVoice(kVOFireAck, order.team_handle, nullptr);
  PostFireVoice(kVOFireAckSecond, order.team_handle, nullptr);
  CCinematicManager::Get().StopEventsForActor(fire_team);
  return Answer(*this, 3, "automatic fire queued");
}
