/*
 * Drives a unit along a waypoint path as a chain of scheduled callbacks, each step queuing the
 * next under a trigger. OnActivate turns the names read as parameters into a path pointer and
 * script ids, and Activate queues the first step. OnNextPoint advances the point index, orders the
 * move and queues either OnArrived, for a stop at one point, or OnFinished, for the whole path.
 * OnArrived and OnSeeThreat can lead back to OnNextPoint, until NextIndex gives -1 and OnFinished
 * hands over to OnChange. The steps share point_index_, the one field this class adds to the save.
 */
#include "script/npc/move_along_path.h"

#include <strings.h>

#include <cstring>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/behaviour_params.h"
#include "script/combat_state_triggers.h"
#include "script/proximity_triggers.h"
#include "script/unit_state_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/npc/npc_routines.h"
#include "script/npc/run_types.h"
#include "script/npc/static_post.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "script/waypoint_path.h"
#include "world/anim_prop.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CMoveAlongPath, "[CMoveAlongPathDescriptor]")
SCRIPT_MEMBER_CALLBACK(CMoveAlongPath, OnNextPoint);
SCRIPT_MEMBER_CALLBACK(CMoveAlongPath, OnArrived);
SCRIPT_MEMBER_CALLBACK(CMoveAlongPath, OnFinished);
SCRIPT_MEMBER_CALLBACK(CMoveAlongPath, OnSeeThreat);
SCRIPT_MEMBER_CALLBACK(CMoveAlongPath, OnChange);

namespace {

NPCMovePoint MovePointOf(const CWaypoint& point) { return NPCMovePoint{point.position, point.direction}; }

// Fires at the position by the path walker's fire mode (FINDCOVER to
// POINTFIRE), without a shot limit.
bool FireByMode(int32_t mode, CEntityScript* script, const Vector3& at) {
  // The default branch takes kFindCover along with any value that has no case of its own.
  // OnSeeThreat counts a shot by the result.
  switch (mode) {
    case CStatic::kCornerFire:
      return NPCFireCorner(script, at, -1);
    case CStatic::kLowCover:
      return NPCFireLowCover(script, at, -1);
    case CStatic::kSuppress:
      return NPCFireSuppress(script, at, -1);
    case CStatic::kPointFire:
      return NPCFirePoint(script, at, -1);
    default:
      return NPCFireFindCover(script, at, -1);
  }
}

}  // namespace

// The array has no initialiser in the class, so without this copy OnArrived would hash
// indeterminate bytes when IsAnimated is set and no Animation is given.
CMoveAlongPath::CMoveAlongPath() { std::strcpy(animation_, "none"); }

// The base class sees each pair first, even a null one. FireMode and RunType stay out of the table
// because their keywords must be translated into numbers, not stored as hashes.
void CMoveAlongPath::ReadParam(const char* key, const char* value) {
  CNPCCombatBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr) return;
  static const ParamKey<CMoveAlongPath> kKeys[] = {
      {"Path", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveAlongPath, path_name_)},
      {"NewScript", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveAlongPath, new_script_)},
      {"FinishedScript", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveAlongPath, finished_script_)},
      {"TimeDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CMoveAlongPath, time_delay_)},
      {"WaitAndSee", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CMoveAlongPath, wait_and_see_)},
      {"Loop", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CMoveAlongPath, loop_)},
      {"Reaction", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CMoveAlongPath, reaction_)},
      {"IsAnimated", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CMoveAlongPath, animated_)},
      {"Animation", ParamKind::kText, BEHAVIOUR_PARAM(CMoveAlongPath, animation_), kAnimationCapacity},
  };
  if (ReadParamTable(*this, kKeys, key, value)) return;
  uint32_t keyword = 0;
  if (ParamKeyIs(key, "FireMode")) {
    ReadParamValue(ParamKind::kHash, &keyword, 0, value);
    const int32_t mode = CStatic::FireModeOf(keyword);
    // A keyword outside the range falls back to kFindCover, so reading FireMode can't leave an
    // out-of-range mode behind.
    fire_mode_ = mode >= CStatic::kFindCover && mode <= CStatic::kPointFire ? mode : CStatic::kFindCover;
  } else if (ParamKeyIs(key, "RunType")) {
    ReadParamValue(ParamKind::kHash, &keyword, 0, value);
    const RunTypeWord* word = FindRunType(keyword, false);
    run_type_ = word != nullptr ? word->run_type : kRunWalk;
  }
}

// Pass 4 writes and pass 5 reads. The base class goes first in both, which keeps the point index
// at the same place in the stream.
void CMoveAlongPath::Serialize(CBitStream& stream, int pass) {
  CNPCCombatBehavior::Serialize(stream, pass);
  if (pass == 4) {
    // The mask turns the -1 before the first point into 255. Read back, 255 lies past the end of,
    // say, a 12-point path and becomes -1 again.
    stream.WriteBits(static_cast<uint32_t>(point_index_) & 0xFFu, 8);
  } else if (pass == 5) {
    point_index_ = static_cast<int32_t>(stream.ReadBits(8));
    // A point the path does not have (or the -1 before the first point)
    // starts the walk again.
    const CWaypointPath* path = CScriptManager::Get().FindPath(path_name_);
    // A path that can't be found counts as 0 points, so whatever index was read is reset to -1.
    if (point_index_ >= (path != nullptr ? path->WaypointCount() : 0)) point_index_ = -1;
  }
}

// Resolves the names once, so the callbacks work with a pointer and ids. It returns true even
// without a path; Activate and OnNextPoint then stop at their null checks.
bool CMoveAlongPath::OnActivate() {
  CNPCCombatBehavior::OnActivate();
  path_ = CScriptManager::Get().FindPath(path_name_);
  if (path_ == nullptr)
    LOG_WARN(logcat::kScript, "path walker 0x%08X: its Path 0x%08X names no waypoint path; it stays idle", NameHash(),
             path_name_);
  // Run again after a load, the activation keeps the saved point.
  if (!CScriptManager::Get().PostLoadListRunning()) point_index_ = -1;
  point_count_ = path_ != nullptr ? path_->WaypointCount() : 0;
  new_id_ = FindScriptIdByName(new_script_);
  finished_id_ = FindScriptIdByName(finished_script_);
  return true;
}

CEntityScript* CMoveAlongPath::UnitScript() const {
  CCore* core = UnitCore();
  return core != nullptr ? core->GetScript() : nullptr;
}

void CMoveAlongPath::Activate(bool on) {
  CNPCCombatBehavior::Activate(on);
  CCore* core = UnitCore();
  // If the unit, its script, its AI actor or the path is absent, no step is queued and the unit
  // keeps its present orders.
  if (core == nullptr || UnitScript() == nullptr || core->GetAIActor() == nullptr || path_ == nullptr) return;
  finished_ = 0;
  StopUnitSoldier(core->GetAISoldier());
  if (TargetActor() != nullptr) core->GetAIActor()->threat_list.SetAssignedTarget(true, TargetUnit());
  ScheduleCallback(kOnNextPointCallback, NPCWhenIdle(core), 0.0f);
  LOG_INFO(logcat::kScript, "path walker 0x%08X: 0x%08X walks path 0x%08X (%d points)", NameHash(), core->entity_id,
           path_name_, point_count_);
}

// With 4 points, -1 gives 0 and 2 gives 3. From 3 the next would be 4, past the end: Loop turns
// that into 0, otherwise the answer is -1, which OnNextPoint takes as the end.
int32_t CMoveAlongPath::NextIndex() const {
  if (point_count_ <= 0) return -1;
  const int32_t next = point_index_ + 1;
  if (next < 0 || next >= point_count_) return loop_ != 0 ? 0 : -1;
  return next;
}

bool CMoveAlongPath::OnNextPoint() {
  CEntityScript* script = UnitScript();
  CAIActor* soldier = UsableSoldier();
  if (script == nullptr || soldier == nullptr || path_ == nullptr) return false;
  StopUnitSoldier(soldier);
  // Without Reaction the threat watch belongs to the stop at a point, so it ends as the unit moves
  // on. With Reaction it is queued afresh below for the new move.
  CScriptManager::Get().CancelCallback(this, kOnSeeThreatCallback, true);
  point_index_ = NextIndex();
  // Leaving here also guards the waypoint access below: a path with 0 points gives -1 and never
  // reaches back().
  if (point_index_ < 0) {
    OnFinished();
    return false;
  }
  // A TimeDelay above 0 means a stop at each point. Otherwise the whole path is one move and the
  // goal is its last point: on a 5-point path the log names point 4 while point_index_ is 0 after
  // a fresh start.
  const bool point_by_point = time_delay_ > 0.0f;
  const CWaypoint& goal = point_by_point ? path_->waypoints[static_cast<size_t>(point_index_)] : path_->waypoints.back();
  if (point_by_point) {
    NPCMoveToPathPoint(MovePointOf(goal), script, -1.0f, run_type_, run_type_ == kRunRushSight ? 1 : 0);
  } else {
    NPCMoveAlongPathPoints(*path_, 0, script, -1.0f, run_type_, 1);
  }
  ++moves_;
  LOG_INFO(logcat::kScript, "path walker 0x%08X: on to point %d (%.1f, %.1f, %.1f)", NameHash(),
           point_by_point ? point_index_ : point_count_ - 1, static_cast<double>(goal.position.x),
           static_cast<double>(goal.position.y), static_cast<double>(goal.position.z));
  const CTrigger arrival = CLocatorTrigger::CreateForCore(goal.position, UnitCore(), 1.0f);
  if (reaction_ != 0) ScheduleCallback(kOnSeeThreatCallback, CThreatTrigger::Create(UnitCore()), 0.0f);
  // The whole-path move goes directly to OnFinished, so it skips the pause and the prop animation
  // in OnArrived.
  ScheduleCallback(point_by_point ? kOnArrivedCallback : kOnFinishedCallback, arrival, 0.0f);
  return false;
}

// Decides what ends the stop: an idle unit, the TimeDelay timer or a threat. With WaitAndSee and
// neither IsAnimated nor Reaction, no next step is queued here, and the unit stays until
// OnSeeThreat queues it.
bool CMoveAlongPath::OnArrived() {
  CCore* core = UnitCore();
  if (animated_ != 0) {
    // The Animation text is hashed to find a prop in the world. If none is found or it has another
    // type, the cast gives null and the walk simply goes on.
    if (auto* prop = dynamic_cast<CAnimProp*>(CWorldRegistry::Get().FindAnimProp(CrcString(0, animation_))))
      prop->SetPlaying(true);
    ScheduleCallback(kOnNextPointCallback, NPCWhenIdle(core), 0.0f);
  }
  if (wait_and_see_ == 0)
    ScheduleCallback(kOnNextPointCallback, CTimerTrigger::Create(time_delay_, false, true, false), 0.0f);
  // With Reaction the watch was already queued by OnNextPoint, so it is added here just for the
  // other case.
  if (reaction_ == 0) ScheduleCallback(kOnSeeThreatCallback, CThreatTrigger::Create(core), 0.0f);
  return false;
}

bool CMoveAlongPath::OnSeeThreat() {
  CEntityScript* script = UnitScript();
  if (script == nullptr) return false;
  StopUnitSoldier(UnitSoldier());
  if (reaction_ != 0) {
    StartScriptById(new_id_);
    return false;
  }
  // Queued before the threat is looked up, so the walk goes on even when the return below finds
  // nobody to fire at.
  if (wait_and_see_ != 0)
    ScheduleCallback(kOnNextPointCallback, CTimerTrigger::Create(time_delay_, false, true, false), 0.0f);
  // The threat may have left or gone down since the trigger fired.
  const CExpression* fired = CScriptManager::Get().CurrentCallbackExpression();
  const CCore* threat = fired != nullptr ? fired->GetUnit() : nullptr;
  const CAIActor* actor = threat != nullptr ? threat->GetAIActor() : nullptr;
  if (actor == nullptr) {
    LOG_INFO(logcat::kScript, "path walker 0x%08X: the threat is gone, no fire", NameHash());
    return false;
  }
  if (FireByMode(fire_mode_, script, actor->GetPosition())) ++fire_queued_;
  return false;
}

// Reached by the arrival trigger of a whole-path move, or called by OnNextPoint when no point is
// left. The entries must be cancelled before OnChange is queued, or OnChange would be dropped with
// them.
bool CMoveAlongPath::OnFinished() {
  if (run_type_ == kRunRushSight) StopUnitSoldier(UnitSoldier());
  CScriptManager::Get().CancelEntriesFor(this);
  finished_ = 1;
  LOG_INFO(logcat::kScript, "path walker 0x%08X: the end of path 0x%08X", NameHash(), path_name_);
  // Either an idle unit or the 1.0 timer is enough, so a unit that stays busy doesn't hold up the
  // finishing script.
  ScheduleCallback(kOnChangeCallback,
                   CTrigger(MakeOrExpression(NPCWhenIdle(UnitCore()), CTimerTrigger::Create(1.0f, false, true, false))),
                   0.0f);
  return false;
}

bool CMoveAlongPath::OnChange() {
  StopUnitSoldier(UnitSoldier());
  StartScriptById(finished_id_);
  return false;
}
