/*
 * Runs a group soldier's decision cycle and carries its state through save and load. UpdateGoal
 * sets up triggers and the goal tree where needed, drops the pending callbacks, then evaluates and
 * executes the tree, which has to schedule the next decision itself. The control mode and the
 * attached behaviour gate that cycle: handing the unit over cancels his actions and pending
 * decisions, and resuming arms a new idle wait. A load restores triggers, handles and flags but
 * only marks the tree for rebuilding, so the next decision must pass through ResetGoals before any
 * goal is evaluated.
 */
#include "script/npc/member_soldier.h"

#include <cstdio>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "foundation/class_table.h"
#include "script/action_trigger.h"
#include "script/combat_state_triggers.h"
#include "script/down_triggers.h"
#include "script/expression.h"
#include "script/npc/behaviour/behavior.h"
#include "script/gunfire_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/sight_triggers.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

REGISTER_SCRIPT_TYPE(CMemberSoldier, "CMemberSoldier")
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, UpdateGoal);
SCRIPT_MEMBER_CALLBACK(CMemberSoldier, OnIdle);

namespace {
int g_member_soldier_index = -1;
const CClassRegistrar g_member_soldier_registrar("CMemberSoldier", &CMemberSoldier::Create, g_member_soldier_index);
}  // namespace

CSerializable* CMemberSoldier::Create() { return CreateLoadedUnitScript<CMemberSoldier>(); }
int CMemberSoldier::ClassIndex() { return g_member_soldier_index; }

CMemberSoldier::CMemberSoldier() { SetMemberDestination(Vector3{0.0f, -1000.0f, 0.0f}); }

// The member owns its goal tree; ResetGoals is the other place here that deletes it, and it clears
// the pointer too.
CMemberSoldier::~CMemberSoldier() {
  delete goal_root_;
  goal_root_ = nullptr;
}

float CMemberSoldier::GetGuts() const { return CAITuning::Get().Float(kAITuningGrpEliteGuts); }

CAIActor* CMemberSoldier::Soldier() const {
  CAIActor* actor = GetActor();
  return actor != nullptr ? actor->AsSoldier() : nullptr;
}

// --- Saving ---

void CMemberSoldier::Serialize(CBitStream& stream, int pass) {
  CGroupMemberScript::Serialize(stream, pass);
  // Passes 2 and 3 both walk this array, so its order is the order of the references in the save;
  // reordering it would hand a loaded trigger the wrong expression. The down trigger is not among
  // them.
  CTrigger* triggers[] = {&death_imminent_trigger_, &threat_trigger_, &enemy_close_trigger_,
                          &grenade_detect_trigger_, &flanked_trigger_,  &busy_trigger_};
  if (pass == 2) {
    for (CTrigger* trigger : triggers) WriteObjectRef(stream, trigger->Get());
  } else if (pass == 3) {
    for (CTrigger* trigger : triggers) *trigger = CTrigger(ReadObjectRefAs<CExpression>(stream));
  } else if (pass == 4) {
    reserved_action_.Serialize(stream, pass);
    move_action_.Serialize(stream, pass);
    // Pass 5 reads these fields back in the same order and with the same bit widths, so a change
    // on one side needs the same change on the other.
    stream.WriteBool(triggers_ready_ != 0);
    stream.WriteBits(conditions_, 8);
    stream.WriteBits(target_core_, 32);
    CAIActionHandle kept[kMaxKeptActions];
    int count = 0;
    if (rebuild_goals_ != 0) {
      // Loaded and not yet decided again: what the load read.
      for (; count < loaded_kept_count_; ++count) kept[count] = loaded_kept_[count];
    } else {
      count = CollectKeptActions(kept, kMaxKeptActions);
    }
    // The count goes ahead of the handles because the reader needs it to know how many follow.
    stream.WriteBits(static_cast<uint32_t>(count), 8);
    for (int i = 0; i < count; ++i) kept[i].Serialize(stream, pass);
    // The way back from a posse: the order and group key put aside.
    stream.WriteBool(has_saved_order_ != 0);
    if (has_saved_order_ != 0) {
      stream.WriteBits(saved_group_key_, 32);
      saved_order_.Serialize(stream, 0);
    }
  } else if (pass == 5) {
    if (!CAIActionHandle::ReadChecked(stream, reserved_action_) || !CAIActionHandle::ReadChecked(stream, move_action_))
      NoteScriptLoadFault("CMemberSoldier's action handles");
    const bool saved_ready = stream.ReadBool();
    conditions_ = static_cast<uint8_t>(stream.ReadBits(8));
    target_core_ = stream.ReadBits(32);
    const uint32_t kept = stream.ReadBits(8);
    loaded_kept_count_ = 0;
    // The count comes from the stream and the array holds four handles, so a larger count is
    // logged as a fault and none of them is read.
    if (kept > static_cast<uint32_t>(kMaxKeptActions)) {
      NoteScriptLoadFault("CMemberSoldier's kept goal actions");
    } else {
      for (uint32_t i = 0; i < kept; ++i) {
        if (!CAIActionHandle::ReadChecked(stream, loaded_kept_[i])) {
          NoteScriptLoadFault("CMemberSoldier's kept goal actions");
          break;
        }
        // Raised only after a handle was read whole: if the third of four fails, the count stays
        // at 2 and just the first two are handed to the rebuilt tree.
        loaded_kept_count_ = static_cast<uint8_t>(i + 1);
      }
    }
    ReadPutAsideOrder(stream);
    // The six triggers came back with their references (passes 2/3), so the
    // loaded member goes on with them as the saved one did; one that did not
    // come back makes the next decision set all six up afresh. Only the read
    // changes live state: writing leaves the member as it was.
    bool restored = saved_ready;
    for (const CTrigger* trigger : triggers) restored = restored && trigger->Get() != nullptr;
    triggers_ready_ = restored ? 1 : 0;
    // Besides asking for a rebuild, the flag tells pass 4 to write the loaded handles again if the
    // member is saved before his next decision, when no rebuilt tree holds them yet.
    rebuild_goals_ = 1;
  }
}

void CMemberSoldier::ReadPutAsideOrder(CBitStream& stream) {
  // Cleared before anything is read, so each early return below leaves the member with nothing put
  // aside.
  has_saved_order_ = 0;
  saved_group_key_ = 0;
  InitOrderParams(saved_order_);
  if (!stream.ReadBool()) return;
  const uint32_t key = stream.ReadBits(32);
  // The order is read into a local and copied only on success, so a failed read cannot leave a
  // half-filled order in the member.
  COrderParams order;
  InitOrderParams(order);
  // A short record leaves nothing put aside: the member stays in his posse.
  if (stream.GetPosition() > stream.GetSize() || !order.Serialize(stream, 1)) {
    NoteScriptLoadFault("CMemberSoldier's order put aside");
    return;
  }
  saved_order_ = order;
  saved_group_key_ = key;
  has_saved_order_ = 1;
}

// --- The decision loop ---

namespace {

// The goal's kept actions and those of its children, in tree order.
void CollectKept(CMemberGoal* goal, CAIActionHandle** out, int capacity, int& count) {
  // A goal comes before its children and the children keep their own order. Saving and rebuilding
  // both rely on this walk, since a kept action is matched to its goal by position alone.
  if (CAIActionHandle* kept = goal->KeptAction(); kept != nullptr && count < capacity) out[count++] = kept;
  for (CMemberGoal* child : goal->Children()) CollectKept(child, out, capacity, count);
}

}  // namespace

int CMemberSoldier::CollectKeptActions(CAIActionHandle* out, int capacity) const {
  CAIActionHandle* kept[kMaxKeptActions];
  int count = 0;
  // The local array bounds the walk as well as the caller's capacity: a capacity of 10 still
  // collects at most 4, and a capacity of 2 stops at 2.
  if (goal_root_ != nullptr) CollectKept(goal_root_, kept, capacity < kMaxKeptActions ? capacity : kMaxKeptActions, count);
  for (int i = 0; i < count; ++i) out[i] = *kept[i];
  return count;
}

void CMemberSoldier::ResetGoals() {
  // Remembered before the flag is cleared, because only a rebuild after a load may hand the loaded
  // actions back; a tree built for a new order starts without them.
  const bool from_load = rebuild_goals_ != 0;
  rebuild_goals_ = 0;
  delete goal_root_;
  goal_root_ = nullptr;
  COrderParams order;
  GetOrder(order);
  // Taken and zeroed before the early return, so loaded actions are dropped when the order runs no
  // goals and cannot reach a later tree.
  const uint8_t loaded = loaded_kept_count_;
  loaded_kept_count_ = 0;
  if (order.goalsEnabled == 0) return;
  goal_root_ = new CMemberGoalRoot();
  goal_root_->Init(this, order);
  if (from_load) {
    // The rebuilt tree's goals take back the actions they kept.
    CAIActionHandle* kept[kMaxKeptActions];
    int count = 0;
    CollectKept(goal_root_, kept, kMaxKeptActions, count);
    // Both bounds matter: with three slots in the tree and two loaded handles, the first two slots
    // are filled and the third keeps what Init gave it.
    for (int i = 0; i < count && i < loaded; ++i) *kept[i] = loaded_kept_[i];
  }
  LOG_DEBUG(logcat::kScript, "member soldier %08X: goal tree built for order %08X (advance %08X, idle %08X)",
            NameHash(), order.orderName, order.advance, order.idle);
}

// Called from UpdateGoal while the triggers are not marked ready. When the order runs goals the
// tree is rebuilt here, which clears the rebuild flag, so UpdateGoal does not build it a second
// time.
void CMemberSoldier::SetupReactionTriggers() {
  const CCore* unit = GetUnit();
  flanked_trigger_ = CFlankedTrigger::Create(unit);
  grenade_detect_trigger_ = CGrenadeDetectTrigger::CreateForCore(unit, 1, grenade_detect_radius_, false);
  enemy_close_trigger_ = CLDRTrigger::CreateAny(unit, CLDRTrigger::kSkipFriendly);
  busy_trigger_ = CBusyTrigger::Create(unit, true);
  threat_trigger_ = CThreatTrigger::Create(unit);
  death_imminent_trigger_ = CDeathImminentTrigger::Create(unit, death_detect_);
  // The bits are added to the flags already set, so other kinds of sensing stay on.
  if (CAIActor* actor = GetActor()) actor->threat_list.sensing_flags |= kSensePeople | kSenseVehicles;
  COrderParams order;
  GetOrder(order);
  if (order.goalsEnabled != 0) ResetGoals();
  triggers_ready_ = 1;
}

bool CMemberSoldier::UpdateGoal() {
  if (triggers_ready_ == 0) SetupReactionTriggers();
  if (rebuild_goals_ != 0) ResetGoals();
  COrderParams order;
  GetOrder(order);
  const CAIActor* actor = GetActor();
  // These exits, like the control mode test below, come before the callbacks are cancelled, so a
  // decision that is turned down leaves the other pending entries in place.
  if (order.goalsEnabled == 0 || goal_root_ == nullptr || actor == nullptr || actor->IsIncapacitated()) return false;
  // While a behaviour drives the unit (or it is out of play) its own AI
  // waits: the goals act only under control mode 1.
  if (GetControlMode() != kControlOwnAI || GetBehavior() != nullptr) return false;
  // The low four bits are worked out afresh in each decision and the high four are kept: 0x1C
  // becomes 0x10, then 0x14 when he stands in the order's area. The grenade bit is thus clear
  // until a goal sets it during evaluation.
  conditions_ = static_cast<uint8_t>(conditions_ & 0xF0);
  if (IsPointInOrderArea(GetPosition())) conditions_ |= kConditionInArea;
  CScriptManager& scripts = CScriptManager::Get();
  // Has to come before Execute: cancelling afterwards would also remove the callbacks the chosen
  // goal has just scheduled.
  scripts.CancelEntriesFor(this);
  goal_root_->Evaluate(&conditions_);
  goal_root_->Execute();
  ShowDecision();
  // Every decision leaves the next one armed, unless the soldier left play.
  bool armed = IsDespawned();
  // Entries already cancelled can still turn up in this walk, so only one whose cancelled flag is
  // zero counts as armed.
  for (const CPendingCallback* pending = scripts.NextPendingCallbackOf(nullptr, this); pending != nullptr && !armed;
       pending = scripts.NextPendingCallbackOf(pending, this))
    armed = pending->cancelled == 0;
  if (!armed) LOG_ERROR(logcat::kScript, "member soldier %08X: a decision armed no next decision", NameHash());
  return false;
}

void CMemberSoldier::ShowDecision() const {
  const CMemberGoal* leaf = goal_root_ != nullptr ? goal_root_->SelectedLeaf() : nullptr;
  if (leaf == nullptr) {
    LOG_DEBUG(logcat::kScript, "member soldier %08X decides: nothing applies", NameHash());
    return;
  }
  // The root's branch the leaf lies in.
  const CMemberGoal* branch = goal_root_->Selected();
  const char* branch_name = branch != nullptr ? branch->Name() : "";
  Vector3 at;
  if (leaf->GetDestination(at))
    LOG_DEBUG(logcat::kScript, "member soldier %08X decides: %s to (%.2f, %.2f, %.2f) in %s", NameHash(), leaf->Name(),
              static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z), branch_name);
  else
    LOG_DEBUG(logcat::kScript, "member soldier %08X decides: %s in %s", NameHash(), leaf->Name(), branch_name);
}

std::string CMemberSoldier::DescribeMember() const {
  const CTrigger* triggers[] = {&death_imminent_trigger_, &threat_trigger_, &enemy_close_trigger_,
                                &grenade_detect_trigger_, &flanked_trigger_,  &busy_trigger_};
  int set_up = 0;
  for (const CTrigger* trigger : triggers) set_up += trigger->Get() != nullptr ? 1 : 0;
  CScriptManager& scripts = CScriptManager::Get();
  int pending = 0;
  for (const CPendingCallback* entry = scripts.NextPendingCallbackOf(nullptr, this); entry != nullptr;
       entry = scripts.NextPendingCallbackOf(entry, this))
    pending += entry->cancelled == 0 ? 1 : 0;
  char line[192];
  std::snprintf(line, sizeof line, "%s guts %.2f triggers %d/6%s pending %d grenades %s\n", GetClassName(),
                static_cast<double>(GetGuts()), set_up, triggers_ready_ != 0 ? " ready" : "", pending,
                can_throw_grenades_ != 0 ? "thrown" : "never thrown");
  return line;
}

std::string CMemberSoldier::DescribeGoals() const {
  if (goal_root_ == nullptr) return "no goal tree\n";
  std::string out;
  goal_root_->Describe(out, 0);
  return out;
}

// The incapacity test is repeated here because his state may have changed between arming and
// firing, and OnNewOrder calls this directly after testing only for death.
bool CMemberSoldier::OnIdle() {
  const CAIActor* actor = GetActor();
  if (actor == nullptr || actor->IsIncapacitated()) return false;
  return HandleIdle();
}

// Replaces the stored busy trigger with a new one and waits on its negation, so the goals that
// read BusyTrigger afterwards see the same trigger this callback waits on.
void CMemberSoldier::ArmIdle(float delay) {
  busy_trigger_ = CBusyTrigger::Create(GetUnit(), true);
  ScheduleCallback(kOnIdleCallback, MakeNotExpression(busy_trigger_), delay);
}

bool CMemberSoldier::OnSpawn() {
  CGroupMemberScript::OnSpawn();
  target_core_ = 0;
  LOG_DEBUG(logcat::kScript, "member soldier %08X comes up as %s, guts %.2f", NameHash(), GetClassName(),
            static_cast<double>(GetGuts()));
  // A behaviour that took him over on his way in keeps driving him.
  // His reactions wait as his decisions do while a behaviour drives him.
  if (GetBehavior() != nullptr) {
    SetControlMode(kControlDriven);
  } else {
    ArmIdle(0.0f);
    ArmEnemyClose();
  }
  return false;
}

// Calls OnIdle directly instead of arming it, so the order is acted on without waiting for the
// soldier to stop being busy.
void CMemberSoldier::OnNewOrder() {
  const CAIActor* actor = GetActor();
  if (GetControlMode() != kControlOwnAI || actor == nullptr || actor->IsDead() || IsSpawning()) return;
  OnIdle();
}

// Removes only the two decision callbacks. Reactions and spawn or despawn entries survive, unlike
// with CancelEntriesFor, which MoveTo, NoticeThreat and UpdateGoal use.
void CMemberSoldier::CancelDecisions() {
  CScriptManager& scripts = CScriptManager::Get();
  scripts.CancelCallback(this, kUpdateGoalCallback, true);
  scripts.CancelCallback(this, kOnIdleCallback, true);
}

void CMemberSoldier::OnAISuspended() {
  // Actions are cancelled only if the mode is not already suspended; pending decisions are
  // cancelled either way.
  if (GetControlMode() != kControlSuspended) {
    if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  }
  CancelDecisions();
}

void CMemberSoldier::OnAIResumed() {
  if (IsLeaving() || IsDespawned() || IsSpawning()) return;
  // Clears earlier decisions first, so the idle wait armed next is the only decision pending.
  CancelDecisions();
  ArmIdle(0.0f);
}

void CMemberSoldier::MoveTo(int32_t move_kind, const Vector3& point, int32_t word) {
  CAIActor* actor = GetActor();
  // A move still under way (a loaded one among them) keeps its place.
  if (actor == nullptr || actor->IsIncapacitated() || CAIActionManager::Get().Find(move_action_) != nullptr) return;
  CScriptManager::Get().CancelEntriesFor(this);
  actor->MoveTo(move_kind, point, word);
  // The handle can be taken only after the move is issued. It serves twice: the callback below
  // waits on it, and the next MoveTo looks it up to see whether this move still runs.
  move_action_ = actor->GetCurrentActionHandle();
  ScheduleCallback(kUpdateGoalCallback, CActionTrigger::Create(move_action_), 1.0f);
}

void CMemberSoldier::NoticeThreat(const CAIActor* threat) {
  CAIActor* actor = GetActor();
  if (threat == nullptr || actor == nullptr) return;
  // The cast below relies on this test: flag_a is read through CAISoldier only when AsSoldier
  // returned an actor.
  const CAIActor* soldier = actor->AsSoldier();
  // Sent to cover or on his way there, he keeps going.
  if (soldier != nullptr && (static_cast<const CAISoldier*>(soldier)->flag_a & kSoldierBusy) != 0) return;
  if (actor->threat_list.FindEntryForActor(threat) == nullptr) return;
  LOG_DEBUG(logcat::kScript, "member soldier %08X notices the threat %u and stops to look", NameHash(),
            threat->unique_id);
  CScriptManager::Get().CancelEntriesFor(this);
  actor->CancelActions(true, nullptr, false, 0, 1);
  // The cancel above also removed his reaction callbacks, so until this timer fires it is the one
  // entry armed here to bring him back to a decision.
  ArmIdleTimer(4.0f);
}

void CMemberSoldier::AttachBehavior(CBehavior* behavior) {
  CBehavior* previous = GetBehavior();
  // The base setter is called on purpose: this class's own SetBehavior(nullptr) would release the
  // previous behaviour even when it is the very one being attached.
  CGroupMemberScript::SetBehavior(nullptr);
  if (previous != nullptr && previous != behavior) previous->ReleaseUnit();
  if (behavior != nullptr) {
    behavior->SetUnitCore(GetUnit());
    SetControlMode(kControlDriven);
  }
  if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  CancelDecisions();
}

void CMemberSoldier::SetBehavior(CBehavior* behavior) {
  CBehavior* previous = GetBehavior();
  if (previous != nullptr && previous != behavior) previous->ReleaseUnit();
  CGroupMemberScript::SetBehavior(behavior);
  // A null behaviour leaves the control mode as it was, and nothing is armed here, so the soldier
  // decides again only once something else, such as OnAIResumed, arms him.
  if (behavior != nullptr) SetControlMode(kControlDriven);
  if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  CancelDecisions();
}
