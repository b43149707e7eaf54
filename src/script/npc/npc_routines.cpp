/*
 * Turns a script's wish to move, fire or animate into AI actions on the soldier that the script
 * carries. Each script-driven routine first gets the soldier through SoldierOf and gives up with
 * false when there is none. The moves go through QueuePath, which builds a path request, queues it
 * in the action table and adds the returned handle to the soldier. The fire and cover routines
 * hand their work to the script fire requests, while NPCPlayAnimation builds its own animation
 * action. An action becomes the soldier's only through AddAction, so the handle must be checked
 * before that call.
 */
#include "script/npc/npc_routines.h"

#include <cmath>

#include "ai/actions/soldier_actions.h"
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "script/unit_state_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/npc/script_fire_requests.h"
#include "script/waypoint_path.h"

namespace {

// Gives null at each gap in the chain: no script, no actor, or an actor that is not a soldier. The
// callers therefore need only one test.
CAIActor* SoldierOf(CEntityScript* script) {
  CAIActor* actor = script != nullptr ? script->GetActor() : nullptr;
  return actor != nullptr ? actor->AsSoldier() : nullptr;
}

Vector3 Facing(const Vector3& own_direction, float facing) {
  // The exact value -1 is taken as the marker, so an angle of minus one degree has to be passed as
  // 359.
  if (facing == -1.0f) return own_direction;
  return DirectionOfAngle(facing);
}

// Queues the path action on the soldier's own channel, logged with the
// routine that built it.
bool QueuePath(CAIActor* soldier, const Vector3& destination, const Vector3& facing, int32_t run_type,
               const CList<Vector3>* waypoints, const char* command) {
  CAISoldierPathActionRequest request(soldier, destination, facing, run_type, -1, 0, nullptr, waypoints, 0, 0, 0,
                                      waypoints != nullptr ? 1 : 0, 0, 0, nullptr, 0.0f);
  // The request only describes the move. Queue gives the handle to add, and an empty handle means
  // there is nothing to give the soldier.
  const CAIActionHandle handle = CAISoldierPathAction::Queue(request);
  if (handle.IsNone()) {
    LOG_WARN(logcat::kScript, "no room in the action table for a scripted move");
    return false;
  }
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  // A move without a waypoint list counts as one point in the log, its destination.
  LOG_DEBUG(logcat::kScript, "%s queues a path move for actor %u to (%.2f, %.2f, %.2f), move kind %d, %d points",
            command, soldier->unique_id, static_cast<double>(destination.x), static_cast<double>(destination.y),
            static_cast<double>(destination.z), run_type, waypoints != nullptr ? waypoints->Count() : 1);
  return true;
}

}  // namespace

bool NPCMoveToPathPoint(const NPCMovePoint& point, CEntityScript* script, float facing, int32_t run_type,
                        int32_t option) {
  CAIActor* soldier = SoldierOf(script);
  if (soldier == nullptr) return false;
  if (!QueuePath(soldier, point.position, Facing(point.direction, facing), run_type, nullptr, "NPCMoveToPathPoint"))
    return false;
  // The rush with the weapon up fires at what it meets on the way.
  if (option == 1)
    QueueScriptFire(soldier, soldier->GetPosition(), point.position, ScriptFireForm::kPoint, -1, false, false,
                    "NPCMoveToPathPoint");
  // The result rests on the path move alone. When the fire request of option 1 is not queued, the
  // move still stands and the answer is true.
  return true;
}

bool NPCMoveAlongPathPoints(const CWaypointPath& path, int32_t first, CEntityScript* script, float facing,
                            int32_t run_type, int32_t option) {
  CAIActor* soldier = SoldierOf(script);
  // This test also guarantees at least one waypoint from here on, which back() below needs.
  if (soldier == nullptr || first < 0 || first >= path.WaypointCount()) return false;
  CList<Vector3> points;
  // The index counts from 0 and the last point is included: with five waypoints and first 2, the
  // list holds points 2, 3 and 4.
  for (int32_t i = first; i < path.WaypointCount(); ++i) points.PushBack(path.waypoints[static_cast<size_t>(i)].position);
  const CWaypoint& last = path.waypoints.back();
  if (!QueuePath(soldier, last.position, Facing(last.direction, facing), run_type, &points, "NPCMoveAlongPathPoints"))
    return false;
  // Here option 1 brings the fire request only together with move kind 12, while the single-point
  // move asks for option 1 alone.
  if (option == 1 && run_type == 12)
    QueueScriptFire(soldier, soldier->GetPosition(), last.position, ScriptFireForm::kPoint, -1, false, false,
                    "NPCMoveAlongPathPoints");
  return true;
}

// The one fire routine that goes through QueueScriptUseCover, which takes no firing position from
// here.
bool NPCFireFindCover(CEntityScript* script, const Vector3& at, int32_t shot_limit) {
  CAIActor* soldier = SoldierOf(script);
  return soldier != nullptr && QueueScriptUseCover(soldier, at, true, shot_limit);
}

// The four routines from here to NPCFirePoint differ only in the fire form and the logged name.
// Each passes the soldier's position at the time of the call as the start.
bool NPCFireCorner(CEntityScript* script, const Vector3& at, int32_t shot_limit) {
  CAIActor* soldier = SoldierOf(script);
  return soldier != nullptr && QueueScriptFire(soldier, soldier->GetPosition(), at, ScriptFireForm::kCorner, shot_limit,
                                               false, false, "NPCFireCorner");
}

bool NPCFireLowCover(CEntityScript* script, const Vector3& at, int32_t shot_limit) {
  CAIActor* soldier = SoldierOf(script);
  return soldier != nullptr && QueueScriptFire(soldier, soldier->GetPosition(), at, ScriptFireForm::kLowCover, shot_limit,
                                               false, false, "NPCFireLowCover");
}

bool NPCFireSuppress(CEntityScript* script, const Vector3& at, int32_t shot_limit) {
  CAIActor* soldier = SoldierOf(script);
  return soldier != nullptr && QueueScriptFire(soldier, soldier->GetPosition(), at, ScriptFireForm::kSuppress, shot_limit,
                                               false, false, "NPCFireSuppress");
}

bool NPCFirePoint(CEntityScript* script, const Vector3& at, int32_t shot_limit) {
  CAIActor* soldier = SoldierOf(script);
  return soldier != nullptr && QueueScriptFire(soldier, soldier->GetPosition(), at, ScriptFireForm::kPoint, shot_limit,
                                               false, false, "NPCFirePoint");
}

bool NPCPlayAnimation(CEntityScript* script, const char* clip, int32_t pose, bool stop_first) {
  CAIActor* soldier = SoldierOf(script);
  // Tested before the stop, so a missing or empty clip leaves the soldier's running actions alone.
  if (soldier == nullptr || clip == nullptr || clip[0] == '\0') return false;
  // The stop must come before the new action is added, or it would cancel that one too.
  if (stop_first) NPCStopSoldier(soldier);
  CAISoldierAnimActionRequest request(soldier);
  request.action_clip = CrcString(0, clip);
  request.start_pose = pose;
  request.end_pose = pose;
  request.options = CAISoldierAnimActionRequest::kNoTurn;
  const CAIActionHandle handle = CAISoldierAnimAction::Queue(request);
  // With stop_first set, the old actions have already been asked to stop when this false is
  // returned.
  if (handle.IsNone()) return false;
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  return true;
}

// Accepts null, so a caller may pass a looked-up soldier straight in.
void NPCStopSoldier(CAIActor* soldier) {
  if (soldier != nullptr) soldier->CancelActions(true, nullptr, false, 0, 1);
}

CTrigger NPCWhenIdle(const CCore* core) { return CTrigger(MakeNotExpression(CBusyTrigger::Create(core, true))); }
