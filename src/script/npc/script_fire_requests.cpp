/*
 * Turns scripted fire and cover orders into actions queued on a soldier. Each order is built as a
 * request, noted in the shared record g_last, queued in its action class, and the resulting handle
 * is added to the soldier. QueueScriptFire fills in a request by form and passes it to
 * QueueScriptFireRequest, which also takes requests prepared by MakeScriptFireRequest; the two
 * cover functions queue their own. A null soldier makes the queueing functions return false before
 * the record changes.
 */
#include "script/npc/script_fire_requests.h"

#include "ai/actions/search_region.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"

namespace {


ScriptFireRecord g_last;

// A none handle means the action was not queued: the soldier is left alone and the count is not
// raised.
bool AddQueued(CAIActor* soldier, CAIActionHandle handle, const char* what) {
  if (handle.IsNone()) {
    LOG_WARN(logcat::kScript, "no room in the action table for a scripted %s", what);
    return false;
  }
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  ++g_last.queued;
  return true;
}

// Overwrites the details of the last order but leaves queued, which runs on until
// ResetScriptFireRecord. Callers run this before queueing, so the record also shows an order that
// found no room.
void Remember(int32_t form, const Vector3& from, const Vector3& at, int32_t shot_limit, uint32_t flags,
              bool option) {
  g_last.form = form;
  g_last.from = from;
  g_last.at = at;
  g_last.shot_limit = shot_limit;
  g_last.flags = flags;
  g_last.option = option;
}

}  // namespace

const ScriptFireRecord& LastScriptFire() { return g_last; }
void ResetScriptFireRecord() { g_last = ScriptFireRecord{}; }

// Only prepares the request; nothing is queued until the caller hands it to
// QueueScriptFireRequest, and fields may still be changed in between.
CAISoldierFireActionRequest MakeScriptFireRequest(CAIActor* soldier, int32_t target_kind, const Vector3& from,
                                                  const Vector3& at) {
  CAISoldierFireActionRequest request(soldier);
  request.target.kind = target_kind;
  request.stand_point = from;
  request.aim_point = at;
  request.sector_dot = -1.5f;
  request.shots_left = -1;
  request.steadiness = 1.0f;
  request.options = kScriptFireCommonOptions;
  return request;
}

bool QueueScriptFireRequest(CAIActor* soldier, CAISoldierFireActionRequest& request, const char* command) {
  if (soldier == nullptr) return false;
  Remember(request.kind, request.stand_point, request.aim_point, request.shots_left, request.options,
           request.option);
  LOG_DEBUG(logcat::kScript, "%s queues a fire request for actor %u at (%.2f, %.2f, %.2f), options 0x%08X",
            command, CSerializable::GetId(soldier), static_cast<double>(request.aim_point.x),
            static_cast<double>(request.aim_point.y), static_cast<double>(request.aim_point.z), request.options);
  return AddQueued(soldier, CAISoldierFireAction::Queue(request), "fire");
}

bool QueueScriptFire(CAIActor* soldier, const Vector3& from, const Vector3& at, ScriptFireForm form,
                     int32_t shot_limit, bool option, bool point_given, const char* command) {
  if (soldier == nullptr) return false;
  CAISoldierFireActionRequest request(soldier);
  request.aim_point = at;
  request.stand_point = from;
  request.option = option;
  // Starts from the options the constructor set, so bits that a form does not touch survive.
  // MakeScriptFireRequest replaces them outright instead.
  uint32_t flags = request.options;
  switch (form) {
    case ScriptFireForm::kCorner:
      // The corner form changes no option bits, so point_given has no effect on it.
      request.kind = CAISoldierFireActionRequest::kCorner;
      break;
    case ScriptFireForm::kSuppress:
      request.kind = CAISoldierFireActionRequest::kPlain;
      flags &= ~kScriptFireBit10;
      flags |= kScriptFireBit40 | kScriptFireBit80;
      if (point_given) flags |= kScriptFirePointGiven;
      request.fire_mode = 2;
      break;
    case ScriptFireForm::kPoint:
      request.kind = CAISoldierFireActionRequest::kPlain;
      flags &= ~(kScriptFireBit10 | kScriptFireBit20);
      if (point_given) flags |= kScriptFirePointGiven;
      break;
    case ScriptFireForm::kLowCover:
      request.kind = CAISoldierFireActionRequest::kExposed;
      if (point_given) flags |= kScriptFirePointGiven;
      break;
  }
  request.options = flags;
  request.shots_left = shot_limit;
  return QueueScriptFireRequest(soldier, request, command);
}

bool QueueScriptUseCover(CAIActor* soldier, const Vector3& at, bool point_given, int32_t shot_limit) {
  if (soldier == nullptr) return false;
  // At the point, no take-cover step; the fire aims at the point when the
  // script gave one.
  CAISoldierUseCoverActionRequest request(soldier, &at, 0, 0, 0, 1, point_given ? 1u : 0u, 0, 0, shot_limit);
  // The record's form is 3 here and 4 for taking cover, while fire orders store the request's own
  // kind.
  Remember(3, soldier->GetPosition(), at, shot_limit, request.options, false);
  return AddQueued(soldier, CAISoldierUseCoverAction::Queue(request), "use of cover");
}

bool QueueScriptTakeCover(CAIActor* soldier) {
  if (soldier == nullptr) return false;
  CAISearchRegion region = CAISearchRegion::Circle(30.0f);
  CAISoldierTakeCoverActionRequest request(soldier, region, 0, nullptr, nullptr, 0, 0, 0, 1, nullptr, nullptr, 0, 0,
                                           nullptr, 0, 0, 0.0f, 0);
  // Both flags must be settled before Remember and Queue, so that the record and the action get
  // the same final value.
  request.flags &= ~CAISoldierTakeCoverActionRequest::kFallbackIsSuccess;
  request.flags |= CAISoldierTakeCoverActionRequest::kStandAtTall;
  // This order has no target point and no shot limit, so the soldier's own position fills both
  // places and -1 stands for the limit.
  Remember(4, soldier->GetPosition(), soldier->GetPosition(), -1, request.flags, false);
  return AddQueued(soldier, CAISoldierTakeCoverAction::Queue(request), "take-cover");
}
