/*
 * Finds the unit nearest the command cursor's point and keeps its id in one shared pick record.
 * PickCursorTarget paces itself with the record's countdown, stops while input is blocked, and
 * passes FindCursorUnit a filter that drops units behind the camera. FindCursorUnit walks the core
 * registry without touching the record, so it also serves queries with other filters.
 */
#include "world/cursor_target_pick.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "ai/core_registry.h"
#include "app/game_status.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "input/order_cursors.h"
#include "render/vorn_camera.h"
#include "script/script_manager.h"
#include "world/core.h"

CursorTargetPick& CursorPick() {
  static CursorTargetPick pick;
  return pick;
}

// The countdown returns to 0 as well, so the next unblocked call picks at once.
void ResetCursorPick() { CursorPick() = CursorTargetPick(); }

CCore* FindCursorUnit(const Vector3& point, float radius, const std::function<bool(const CCore&)>& accept,
                      bool nearest) {
  CCore* best = nullptr;
  float best_distance2 = radius * radius;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    CCore* core = CCoreRegistry::At(i);
    CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    const Vector3 at = actor->GetPosition();
    const float dx = at.x - point.x;
    const float dz = at.z - point.z;
    const float distance2 = dx * dx + dz * dz;
    if (std::fabs(at.y - point.y) > 1.5f || distance2 > radius * radius) continue;
    // The filter runs only on cores with an AI actor, so it may use that actor without a null
    // test.
    if (accept && !accept(*core)) continue;
    if (!nearest) return core;
    // The null test admits a unit standing exactly at the radius, which the strict comparison
    // alone would refuse. Of two equally near units the earlier in the registry stays.
    if (best == nullptr || distance2 < best_distance2) {
      best = core;
      best_distance2 = distance2;
    }
  }
  return best;
}

namespace {

// Whether the point lies in front of the camera (its view axis, row 0).
bool InFrontOf(const VornCamera* camera, const Vector3& point) {
  if (camera == nullptr) return true;
  const float* m = camera->world.m;
  const float dx = point.x - m[12];
  const float dy = point.y - m[13];
  const float dz = point.z - m[14];
  // The dot product is 0 for a point level with the camera, which therefore does not count as in
  // front.
  return dx * m[0] + dy * m[1] + dz * m[2] > 0.0f;
}

bool PickBlocked() {
  if (CGameStatus::Get().Paused()) return true;
  if (CCinematicManager::Get().OverlayShownOrFadingIn()) return true;
  if ((CHUDController::Get().flag_word & CHUDController::kInputBlocked) != 0) return true;
  return CScriptManager::Get().InterfaceLocked();
}

}  // namespace

void PickCursorTarget(const VornCamera* camera) {
  TraceCall("PickCursorTarget");
  CursorTargetPick& pick = CursorPick();
  if (pick.countdown > 0) {
    --pick.countdown;
    return;
  }
  // Blocked calls leave the countdown at 0, so picking resumes on the first call after the block
  // ends.
  if (PickBlocked()) return;
  // A value of 2 makes the next two calls only count down, 2 to 1 to 0, and the third pick again.
  pick.countdown = kCursorPickFrames;
  const Vector3 point = CCommandCursor::Get().committed_position;
  const CCore* unit = FindCursorUnit(point, HUDSettings.CursorInteractDist,
                                     [camera](const CCore& core) {
                                       return InFrontOf(camera, core.GetAIActor()->GetPosition());
                                     },
                                     true);
  const uint32_t id = unit != nullptr ? CSerializable::GetId(unit) : 0u;
  if (id != pick.core_id) LOG_DEBUG("world", "cursor pick: unit %u under the command cursor", id);
  pick.core_id = id;
  ++pick.picks;
}
