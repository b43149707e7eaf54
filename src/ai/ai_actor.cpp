/*
 * Runs an actor's queued actions and keeps the state around them: its unit, threat list, leader
 * record, stress and time statistics. The actions live in CAIActionManager's table and the lists
 * hold only handles, so each use looks the action up again and must cope with null. AddAction
 * counts a handle in; PopAction or the destructor counts it out. Update refreshes stress, threats
 * and record first, then moves the head of each list one step through start, running, finishing
 * and done, and adds the frame to the statistics last.
 */
#include "ai/ai_actor.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "core/debug/stand_in.h"
#include "core/messages/unique_id.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "rules/rules_services.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

CAIAction* FindAction(CAIActionHandle handle) { return CAIActionManager::Get().Find(handle); }

// Adds the frame to the unit core's score times that the ratings read.
void CountScoreTimes(CCore* core, float dt, bool contact, bool busy, bool exposed, bool firing,
                     bool firing_into_cover) {
  if (core == nullptr) return;
  float* times = core->score_times;
  times[CCore::kUnitTime] += dt;
  // Contact time is counted from the first contact on, so the time before it
  // ends with the frame that brings it (the first contact counts in both).
  if (times[CCore::kContactTime] == 0.0f) times[CCore::kTimeBeforeContact] += dt;
  if (contact) times[CCore::kContactTime] += dt;
  if (busy) times[CCore::kActionTime] += dt;
  // In contact: the cover rating keeps the seconds the soldier stood in full
  // cover against the hostiles that track it.
  if (contact) {
    times[CCore::kCoverTime] += dt;
    if (exposed) times[CCore::kCoverLostTime] += dt;
  }
  // Firing: the ammo rating keeps the seconds the fire went at a target it
  // could hit, not into the full cover of the soldier aimed at.
  if (firing) {
    times[CCore::kAmmoTime] += dt;
    if (firing_into_cover) times[CCore::kAmmoLostTime] += dt;
  }
}

}  // namespace

// Visits finished actions too, so visitors test for that themselves. It walks the live lists: a
// visitor that could add or remove handles must collect the actions first and act afterwards, as
// FinishYieldingActions does.
template <class Visit>
void CAIActor::ForEachAction(Visit visit) const {
  CAIActionManager& table = CAIActionManager::Get();
  for (const CList<CAIActionHandle>& list : lists_) {
    for (const CAIActionHandle& handle : list) {
      if (CAIAction* action = table.Find(handle)) visit(action);
    }
  }
}

CAIActor::CAIActor(uint32_t name_hash) : name_hash(name_hash) {
  MakeUniqueId(unique_id, kDefaultIdSource);
  // The network id taken here is given back in the destructor.
  CNetObjectIds::Get().Assign(this);
}

CAIActor::CAIActor(const char* name) : CAIActor(name != nullptr ? CrcString(0, name) : 0u) {}

CAIActor::~CAIActor() {
  CNetObjectIds::Get().Release(this);
  threat_list.Clear();
  // The unit may have been given to another actor since, whose claim must not be wiped.
  if (unit_ != nullptr && unit_->GetAIActor() == this) unit_->SetAIActor(nullptr);
  unit_ = nullptr;
  // The lists let go first, so that nothing the finishing actions do reaches
  // them; then each unfinished action that a list held ends as cut short.
  std::vector<CAIActionHandle> held;
  for (CList<CAIActionHandle>& list : lists_) {
    for (const CAIActionHandle& handle : list) held.push_back(handle);
    list.Clear();
  }
  // Cleared before the actions end, so that what they run while finishing finds the actor
  // inactive.
  actor_flags &= ~kActorActive;
  for (const CAIActionHandle& handle : held) {
    CAIAction* action = FindAction(handle);
    if (action == nullptr) continue;
    // Gives back the count that AddAction took for this handle, as PopAction would have done.
    action->DecrementCounter();
    if (!action->IsFinished()) action->Finish(kFinishInterrupted);
  }
}

// Keeps both directions of the link in step: the old unit loses its pointer to this actor only
// while it still has one, and the new unit is pointed here. Null just detaches.
void CAIActor::SetUnit(CGameObject* unit) {
  if (unit_ != nullptr && unit_->GetAIActor() == this) unit_->SetAIActor(nullptr);
  unit_ = unit;
  if (unit_ != nullptr) unit_->SetAIActor(this);
}

void CAIActor::ForgetUnit(const CGameObject* unit) {
  // Without the null test, an actor that has no unit would match a null argument and go on to the
  // manager.
  if (unit_ != unit || unit == nullptr) return;
  unit_ = nullptr;
  CAIManager::Get().RemoveUnassignedUnit(unit);
}

void CAIActor::Init(uint32_t new_side) {
  actor_flags &= ~kActorFacingOverride;
  actor_flags |= kActorFlag1 | kActorActive | kActorOnFoot;
  actor_flags &= ~kActorFlag8;
  side = static_cast<uint16_t>(new_side);
  view_cone = CAITuning::Get().Float(kAITuningScanningFovDot);
  // Teams and squads pass false here; other actors pass true.
  threat_list.Init(side, AsTeam() == nullptr && AsSquad() == nullptr);
  record.Reset();
  for (int32_t& state : list_states_) state = kListStart;
}

// Each list moves by one step a frame: an action put in an empty list is started in one frame and
// gets its first Update in the next. Once it is over it is popped, and the action behind it starts
// the frame after.
void CAIActor::Update(float dt) {
  UpdateStress(dt);
  if (!IsOutOfAction()) {
    threat_list.Update(dt, false, false);
    record.Update(dt);
  }
  for (int i = 0; i < kListCount; ++i) {
    if (lists_[i].IsEmpty()) continue;
    CAIAction* head = FindAction(lists_[i].Head()->value);
    if (head == nullptr) {
      // The running and finishing cases below use head without a check. They can do so because a
      // null head sets the done state here and takes the default case instead.
      list_states_[i] = kListDone;
    } else {
      // An action that is already over is not finished a second time.
      if (IsOutOfAction() && !head->IsFinished()) head->Finish(kFinishInterrupted);
      // A head that ended since the last frame skips the finishing state, so it is popped in this
      // same pass and Finish is not called on it again.
      if (head->IsFinished()) {
        list_states_[i] = kListDone;
      } else if (head->HasFlag(kActionYielding) && lists_[i].Count() > 1) {
        // A yielding head gives way only when something waits behind it. The call ends the
        // yielding actions of all lists, not just of this one.
        FinishYieldingActions();
      }
    }
    switch (list_states_[i]) {
      case kListStart:
        // A head that the yielding step has just finished is not started.
        if (head != nullptr && !head->IsFinished() && head->Start()) list_states_[i] = kListRunning;
        break;
      case kListRunning:
        if (head->IsFinished()) {
          list_states_[i] = kListFinishing;
        } else {
          head->Update(dt);
        }
        break;
      case kListFinishing:
        if (head->Finish(kFinishNormal)) list_states_[i] = kListDone;
        break;
      default: {
        // The state is reset even when the list becomes empty, so an action added to the back
        // later finds it ready to start.
        list_states_[i] = kListStart;
        PopAction(i);
        if (lists_[i].IsEmpty()) break;
        CAIAction* next = FindAction(lists_[i].Head()->value);
        // Only an action that had begun before another was pushed in front of it needs to resume;
        // one that never ran is simply started on the next pass.
        if (next != nullptr && next->HasFlag(kActionStarted)) next->Resume();
        break;
      }
    }
  }
  AccumulateUnitTimers(dt);
}

void CAIActor::ClearStrengthChange() { record.ResetStrengthDelta(); }

void CAIActor::ApplyStrengthChange() { record.ApplyStrengthDelta(); }

bool CAIActor::IsHostileToSide(uint32_t other_side) const {
  // The mask holds one bit per side, side 3 being 0x8. Sides from 32 up have no bit, and shifting
  // that far would be undefined.
  return other_side < 32 && (threat_list.hostile_mask & (1u << other_side)) != 0;
}

bool CAIActor::IsHostileTo(const CAIActor* other) const {
  // Reads the other actor's mask and not this one's own: the answer is whether the other's list
  // holds this actor's side as hostile. IsCuriousFor asks in the same direction.
  return other != nullptr && side < 32 && (other->threat_list.hostile_mask & (1u << side)) != 0;
}

bool CAIActor::IsCuriousFor(const CAIActor* other) const {
  return other != nullptr && side < 32 && (other->threat_list.curious_mask & (1u << side)) != 0;
}

// Compares the cosine of the angle between the direction and the line from the eye to the point,
// so `direction` should have unit length. A cosine of 0.5 accepts 60 degrees to either side. A
// point at the eye itself, or an actor that is no soldier and gives no direction, yields 0 and
// passes only if `cosine` is not above 0.
bool CAIActor::IsInFireSector(const Vector3& point, float cosine, const Vector3* direction) const {
  Vector3 along{0.0f, 0.0f, 0.0f};
  if (direction != nullptr) {
    along = *direction;
  } else if (const CAIActor* soldier = AsSoldier()) {
    along = static_cast<const CAISoldier*>(soldier)->GetFacing();
  }
  const Vector3 eye = GetEyePoint(false);
  const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float k = length == 0.0f ? 0.0f : 1.0f / length;
  return dx * k * along.x + dy * k * along.y + dz * k * along.z >= cosine;
}

CWeapon* CAIActor::GetCurrentWeapon() const { return unit_ != nullptr ? unit_->weapon : nullptr; }

// False means that an action forbade the cancelling and nothing was changed. Otherwise all actions
// but `keep` are ended, though their handles stay in the lists until Update pops them.
bool CAIActor::CancelActions(bool respect_no_cancel, const CAIAction* keep, bool soft, int, int interrupted) {
  if (respect_no_cancel && HasNoCancelAction(true)) return false;
  // This may be the team's shared record, so cancelling one member's actions drops the stored fire
  // order for the whole team.
  GetLeaderRecord().flags &= ~kRecordFireOrderStored;
  // The handles are taken first: finishing may change the lists.
  std::vector<CAIActionHandle> handles;
  for (const CList<CAIActionHandle>& list : lists_) {
    for (const CAIActionHandle& handle : list) handles.push_back(handle);
  }
  for (const CAIActionHandle& handle : handles) {
    // Looked up only now, because finishing an earlier action may have ended or removed this one.
    CAIAction* action = FindAction(handle);
    if (action == nullptr || action == keep) continue;
    if (soft && action->HasFlag(kActionBackground)) {
      // A soft cancel lets background actions run on. Update ends them once such an action heads a
      // list with another waiting behind it.
      action->flags |= kActionYielding;
    } else if (!action->IsFinished()) {
      action->Finish(interrupted);
      // The base end happens even when a class's Finish leaves it out. An
      // action its own Finish ended is left as it is: what it handed over
      // to as it ended (a fire's end of fire) is its child now, and runs.
      if (!action->IsFinished()) action->CAIAction::Finish(interrupted);
    }
  }
  PostActionsCancelled(*this);
  return true;
}

void CAIActor::FinishYieldingActions() {
  std::vector<CAIAction*> yielding;
  ForEachAction([&](CAIAction* action) {
    if (action->HasFlag(kActionYielding) && !action->IsFinished()) yielding.push_back(action);
  });
  for (CAIAction* action : yielding) {
    // Tested again, because finishing one action may already have ended a later one, for instance
    // its child.
    if (!action->IsFinished()) action->Finish(kFinishInterrupted);
  }
}

void CAIActor::BroadcastActionEvent(uint32_t value) {
  ForEachAction([value](CAIAction* action) { action->OnActorEvent(value); });
}

void CAIActor::BroadcastView(const VornCamera* view) {
  ForEachAction([view](CAIAction* action) {
    if (!action->IsFinished()) action->OnView(view);
  });
}

void CAIActor::SetFacingOverride(bool on, const Vector3*, const Vector3*) {
  if (on) {
    actor_flags |= kActorFacingOverride;
  } else {
    actor_flags &= ~kActorFacingOverride;
  }
}

bool CAIActor::HasMoveBlockingAction() const {
  bool blocks = false;
  ForEachAction([&](CAIAction* action) {
    if (!action->IsFinished() && !action->HasFlag(kActionYielding) && action->BlocksMoveOrder())
      blocks = true;
  });
  return blocks;
}

// The cost of covering the distance from a to b with a target about. Stress 2, distance 10 and
// strength 50 give 2 * 10 * 0.2 / 50 = 0.08. Beyond 20 units, or with no strength left to divide
// by, it is a flat 1000.
float CAIActor::GetThreatDistanceCost(const Vector3& a, const Vector3& b) {
  if (threat_list.GetPrimaryTarget() == nullptr) return 0.0f;
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float strength = GetLeaderRecord().strength;
  if (d > 20.0f || strength <= 0.0f) return 1000.0f;
  return stress * d * 0.2f / strength;
}

// The factor is 5x / stress, held to at most 20; an actor without stress gets the full 20, which
// also avoids the division. With x 2, stress 4 and strength 40 the result is 2.5 * 40 = 100.
float CAIActor::GetStressWeightedStrength(float x) const {
  float k = 20.0f;
  if (stress != 0.0f) {
    k = x * 5.0f / stress;
    if (k > 20.0f) k = 20.0f;
  }
  return k * GetLeaderRecord().strength;
}

CAIActionHandle CAIActor::FindClearAreaHandle() {
  CAIActionHandle found = CAIActionHandle::None();
  bool done = false;
  CAIActionManager& table = CAIActionManager::Get();
  for (const CList<CAIActionHandle>& list : lists_) {
    for (const CAIActionHandle& handle : list) {
      CAIAction* action = table.Find(handle);
      if (!done && action != nullptr && !action->IsFinished() && action->AsClearArea() != nullptr) {
        found = handle;
        done = true;
      }
    }
  }
  return found;
}

// Each As... method returns null unless the action is of that class, so passing one as `cast`
// serves as the class test. The first match in list order wins, and yielding actions still count.
CAIAction* CAIActor::FindFirst(CAIAction* (CAIAction::*cast)()) const {
  CAIAction* found = nullptr;
  ForEachAction([&](CAIAction* action) {
    if (found == nullptr && !action->IsFinished() && (action->*cast)() != nullptr) found = action;
  });
  return found;
}

CAIAction* CAIActor::FindClearAreaAction() { return FindFirst(&CAIAction::AsClearArea); }
CAIAction* CAIActor::FindVehiclePathAction() const { return FindFirst(&CAIAction::AsVehiclePath); }
CAIAction* CAIActor::FindPathAction() const { return FindFirst(&CAIAction::AsSoldierPath); }
CAIAction* CAIActor::FindVehicleFireAction() const { return FindFirst(&CAIAction::AsVehiclePointFire); }
CAIAction* CAIActor::FindBuddyTeamMoveAction() { return FindFirst(&CAIAction::AsBuddyTeamMove); }
CAIAction* CAIActor::FindGrenadeAction() { return FindFirst(&CAIAction::AsSoldierGrenade); }
CAIAction* CAIActor::FindBuddyTeamDragAction() { return FindFirst(&CAIAction::AsBuddyTeamDrag); }
CAIAction* CAIActor::FindFireAction() const { return FindFirst(&CAIAction::AsSoldierFire); }
CAIAction* CAIActor::FindTeamFireAction() const { return FindFirst(&CAIAction::AsTeamFire); }
CAIAction* CAIActor::FindTeamMoveFormationAction() const { return FindFirst(&CAIAction::AsTeamMoveFormation); }
CAIAction* CAIActor::FindTeamCoverPortalAction() const { return FindFirst(&CAIAction::AsTeamCoverPortal); }
CAIAction* CAIActor::FindTeamGetLOSAction() const { return FindFirst(&CAIAction::AsTeamGetLOS); }
CAIAction* CAIActor::FindTeamPickupAction() const { return FindFirst(&CAIAction::AsTeamPickup); }
CAIAction* CAIActor::FindSelfPreservationAction() const {
  return FindFirst(&CAIAction::AsSoldierSelfPreservation);
}

// Returns the list taken. With kNoActionList the action was neither counted nor made a child of
// `parent`, so the caller still has it on its hands.
int CAIActor::AddAction(CAIActionHandle handle, int channel, CAIAction* parent, bool in_front) {
  CAIAction* action = FindAction(handle);
  if (action == nullptr) return kNoActionList;
  if (channel == kChannelKindCode) channel = action->GetKindCode();
  int list;
  // One parameter carries two kinds of number: the channel codes let PickListForChannel choose,
  // while 0 to kListCount - 1 name a list outright.
  if (channel >= kChannelAny && channel <= kChannelFire) {
    list = PickListForChannel(channel);
  } else if (channel >= 0 && channel < kListCount) {
    list = channel;
  } else {
    // No list answers to any other channel.
    return kNoActionList;
  }
  if (in_front) {
    if (!lists_[list].IsEmpty()) {
      CAIAction* head = FindAction(lists_[list].Head()->value);
      if (head != nullptr && !head->IsFinished()) head->Suspend();
    }
    lists_[list].PushFront(handle);
    // The new head has to be started, whatever state the old one had reached. The old head was
    // suspended above, and Update resumes it when this one is popped.
    list_states_[list] = kListStart;
  } else {
    // The head is unchanged, so the list's state must stay as it is.
    lists_[list].PushBack(handle);
  }
  action->IncrementCounter();
  if (in_front) {
    action->flags |= kActionPushed;
  } else {
    action->flags &= ~kActionPushed;
  }
  if (parent != nullptr) parent->AddChild(handle);
  return list;
}

bool CAIActor::HasForegroundAction() const {
  bool foreground = false;
  ForEachAction([&](CAIAction* action) {
    if (action->IsLocal()) return;
    // Only an action that is both background and yielding is passed over. Background alone still
    // counts as foreground here, and so does a finished action that has not been popped yet.
    if (!action->HasFlag(kActionBackground) || !action->HasFlag(kActionYielding)) foreground = true;
  });
  return foreground;
}

bool CAIActor::HasNoCancelAction(bool) const {
  bool found = false;
  ForEachAction([&](CAIAction* action) {
    if (!action->IsFinished() && !action->IsLocal() && action->HasFlag(kActionNoCancel)) found = true;
  });
  return found;
}

int CAIActor::GetActionChannel(const CAIAction* action) const {
  for (int i = 0; i < kListCount; ++i) {
    for (const CAIActionHandle& handle : lists_[i]) {
      if (action != nullptr && FindAction(handle) == action) return i;
    }
  }
  return kNoActionList;
}

bool CAIActor::IsListAvailable(int list) const {
  for (const CAIActionHandle& handle : lists_[list]) {
    CAIAction* action = FindAction(handle);
    if (action == nullptr) continue;
    if (!action->HasFlag(kActionLocal | kActionYielding | kActionFinished)) return false;
  }
  return true;
}

// Takes the first available list of the channel and otherwise its last, where the action waits its
// turn. For kChannelSoldier with list 4 taken the answer is 5, and it is still 5 when both are
// taken.
int CAIActor::PickListForChannel(int channel) const {
  int first = 0;
  int last = kListCount - 1;
  switch (channel) {
    case kChannelSoldier:
      first = 4, last = 5;
      break;
    case kChannelTeam:
      first = 0, last = 1;
      break;
    case kChannelFire:
      first = 2, last = 3;
      break;
    default:
      break;
  }
  for (int list = first; list <= last; ++list) {
    if (IsListAvailable(list)) return list;
  }
  return last;
}

void CAIActor::PopAction(int list) {
  if (lists_[list].IsEmpty()) return;
  // Copied out first, as the node that holds it is gone after the removal.
  const CAIActionHandle head = lists_[list].Head()->value;
  lists_[list].RemoveNode(lists_[list].Head());
  if (CAIAction* action = FindAction(head)) action->DecrementCounter();
}

CAIActionHandle CAIActor::GetListHead(int list) const {
  return lists_[list].IsEmpty() ? CAIActionHandle::None() : lists_[list].Head()->value;
}

// Stricter than an empty list test and looser than idleness: finished actions and `ignore` do not
// count, but yielding and local ones still occupy the channel. A code from 0 to kListCount - 1
// that is no channel asks about that one list.
bool CAIActor::IsChannelFree(const CAIAction* ignore, int code) const {
  int first = 0;
  int last = kListCount - 1;
  if (code == kChannelSoldier) {
    first = 4, last = 5;
  } else if (code == kChannelTeam) {
    first = 0, last = 1;
  } else if (code >= 0 && code < kListCount) {
    first = last = code;
  }
  for (int list = first; list <= last; ++list) {
    for (const CAIActionHandle& handle : lists_[list]) {
      CAIAction* action = FindAction(handle);
      if (action != nullptr && action != ignore && !action->IsFinished()) return false;
    }
  }
  return true;
}

// Members of a team share the team's record, so a change made through this reference reaches all
// of them. An actor without a team uses its own.
CAILeaderRecord& CAIActor::GetLeaderRecord() {
  if (CAIActor* team = GetTeamActor()) return team->record;
  return record;
}

const CAILeaderRecord& CAIActor::GetLeaderRecord() const {
  if (const CAIActor* team = GetTeamActor()) return team->record;
  return record;
}

void CAIActor::UpdateStress(float dt) {
  const CAILeaderRecord& leader = GetLeaderRecord();
  const CSideRelations::RulesValues& rules = CSideRelations::Get().rules;
  // Not engaged: the normal value; levels 1 to 3 their own, higher levels the
  // fourth; suppressed whatever the level.
  float target = rules.shield_damage_mult_normal;
  const int32_t level = leader.engaged_level;
  if (level >= 1 && level <= 3) {
    target = rules.shield_damage_mult_engaged[level - 1];
  } else if (level > 3) {
    target = rules.shield_damage_mult_engaged[3];
  }
  if (leader.state == kCommandSuppressed) target = rules.shield_damage_mult_suppressed;
  // Stress jumps up to its target at once but sinks by only 0.1 a second: from 3.0 to a target of
  // 1.0 it takes 20 seconds. The inner test keeps a long frame from carrying it below the target.
  if (stress > target) {
    stress -= dt * 0.1f;
    if (stress < target) stress = target;
  } else {
    stress = target;
  }
  if (stress < 0.0f) stress = 0.0f;
  if (stress > 10.0f) stress = 10.0f;
}

void CAIActor::AccumulateUnitTimers(float dt) {
  if (unit_ == nullptr) return;
  UnitStatTimers& stats = unit_->stats;
  stats.total += dt;
  CAIThreatEntry* primary = threat_list.GetPrimaryTarget();
  // Tested before the flag is set below, so the frame that brings the first target counts both as
  // before it and as with it.
  if (unit_->target_seen == 0) stats.before_first_target += dt;
  if (primary != nullptr) {
    stats.with_target += dt;
    unit_->target_seen = 1;
  }
  const bool busy = HasForegroundAction();
  if (busy) stats.busy += dt;
  const CAILeaderRecord& leader = GetLeaderRecord();
  if (leader.state == kCommandSuppressed) stats.command_state_2 += dt;
  // The record's own cover flag: some hostile that tracks the unit has it in
  // less than full cover.
  const bool exposed = (record.flags & kRecordWearsUnderFire) != 0;
  if (leader.state == kCommandEngaged && leader.engaged_level > 0) {
    stats.engaged += dt;
    if (exposed) stats.flagged_engaged += dt;
  }
  const bool firing = (leader.flags & kRecordHeld) != 0;
  // The cover of the soldier the actor fires at, against the actor.
  int32_t target_cover = kCoverNone;
  if (firing) {
    stats.record_flag_2 += dt;
    CAIActor* target = primary != nullptr ? primary->TargetActor() : nullptr;
    if (target != nullptr && target->AsSoldier() != nullptr) {
      // The order of the actors matters: the cover judged is the target's against this actor, not
      // the other way round.
      target_cover = EvaluateUnitCover(CSideRelations::Get(), target, this, nullptr, false, false);
      if (target_cover != kCoverFull) stats.exposed_target += dt;
    }
  }
  // An actor may have no core in the registry; CountScoreTimes then does nothing.
  CountScoreTimes(CCoreRegistry::FindByActor(this), dt, primary != nullptr, busy, exposed, firing,
                  firing && target_cover == kCoverFull);
}

bool CAIActor::GetFactionFlag() const {
  const uint32_t faction = unit_ != nullptr ? unit_->faction_hash : 0;
  const CFaction* definition = CFactionManager::Get().FindFaction(faction);
  return definition != nullptr && definition->squad_interface != 0;
}

void CAIActor::Serialize(CBitStream& stream, int pass) {
  if (!SerializeActor(stream, pass)) NoteAILoadFault(GetClassName());
}

// Even passes write and odd ones read: 2 and 3 carry the unit link, 4 and 5 the actor's own
// fields. The lists, threat list and record follow in every pass, so their order must be the same
// on both sides.
bool CAIActor::SerializeActor(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, unit_);
  } else if (pass == 3) {
    SetUnit(ReadObjectRefAs<CGameObject>(stream));
  } else if (pass == 4) {
    stream.WriteFloat(stress);
    stream.WriteBits(name_hash, 32);
    stream.WriteFloat(spare);
    stream.WriteBits(side, 16);
    stream.WriteFloat(view_cone);
    stream.WriteBits(actor_flags, 32);
    for (int32_t state : list_states_) stream.WriteBits(static_cast<uint32_t>(state), 32);
  } else if (pass == 5) {
    // The fields take five words of 32 bits and 16 bits for the side, 176 in all, and the six list
    // states 192 more: 176 + 192 = 368. A field added to passes 4 and 5 must raise this number
    // too.
    if (StreamBitsLeft(stream) < 368) return false;
    stress = stream.ReadFloat();
    name_hash = stream.ReadBits(32);
    spare = stream.ReadFloat();
    side = static_cast<uint16_t>(stream.ReadBits(16));
    view_cone = stream.ReadFloat();
    actor_flags = stream.ReadBits(32);
    for (int32_t& state : list_states_) {
      const uint32_t value = stream.ReadBits(32);
      // An unknown state fails the load, but the fields read before it have already been
      // overwritten.
      if (value > kListDone) return false;
      state = static_cast<int32_t>(value);
    }
  }
  for (CList<CAIActionHandle>& list : lists_) {
    if (!SerializeActionHandles(list, stream, pass, kMaxListHandles)) return false;
  }
  if (!threat_list.Serialize(stream, pass)) return false;
  return record.Serialize(stream, pass);
}

uint32_t CAIActor::GetSyncChecksum() const {
  // Combined by exclusive or, so the order of the actions does not affect the sum. Stress and the
  // list states are left out, and local actions are skipped, so a difference in those does not
  // show.
  uint32_t sum = side ^ name_hash ^ FloatBits(spare) ^ FloatBits(view_cone) ^ actor_flags;
  ForEachAction([&](CAIAction* action) {
    if (!action->IsLocal()) sum ^= action->GetSyncChecksum();
  });
  sum ^= record.Checksum();
  sum ^= threat_list.Checksum();
  return sum;
}

float AIUnitsDistanceSquared(const CGameObject* a, const CGameObject* b) {
  const CAIActor* first = a != nullptr ? a->GetAIActor() : nullptr;
  const CAIActor* second = b != nullptr ? b->GetAIActor() : nullptr;
  // 0 also stands for a missing or inactive actor, so callers must not read it as proof that the
  // two units meet.
  if (first == nullptr || second == nullptr || !first->IsActive() || !second->IsActive()) return 0.0f;
  const Vector3 p = first->GetBodyPosition();
  const Vector3 q = second->GetBodyPosition();
  const float dx = p.x - q.x;
  const float dy = p.y - q.y;
  const float dz = p.z - q.z;
  return dx * dx + dy * dy + dz * dz;
}

// Ignores height and tests a square: with r 5, an offset of 4 along both x and z is inside, though
// it is about 5.66 away.
bool AIWithinSquare(const Vector3& a, const Vector3& b, float r) {
  return std::fabs(b.x - a.x) <= r && std::fabs(b.z - a.z) <= r;
}

// A true circle on the ground, which rejects that same offset of 4 and 4 for r 5, and the heights
// may differ by at most 1.5.
bool AIIsWithinReach(const Vector3& a, const Vector3& b, float r) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::fabs(a.y - b.y) <= 1.5f && std::sqrt(dx * dx + dz * dz) <= r;
}
