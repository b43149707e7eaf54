/*
 * Holds two behaviours that bring a unit to a named level point and can then start another script.
 * CMoveToPoint walks there through a chain of callbacks, each queued for when the unit is idle: an
 * optional prefix animation, the move, an optional animation, then the end step. CTeleport places
 * the unit directly, waiting on a shared busy trigger before the placement and again before the
 * script. In both, OnActivate must find the point before the base activation runs, and it returns
 * false otherwise.
 */
#include "script/npc/named_point_moves.h"

#include <strings.h>

#include <cstring>

#include "ai/ai_actor.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "script/behaviour_params.h"
#include "script/unit_state_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/npc/npc_routines.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"

REGISTER_SCRIPT_DESCRIPTOR(CMoveToPoint, "[CMoveToPointDescriptor]")
SCRIPT_MEMBER_CALLBACK(CMoveToPoint, OnMove);
SCRIPT_MEMBER_CALLBACK(CMoveToPoint, OnAnimate);
SCRIPT_MEMBER_CALLBACK(CMoveToPoint, OnChange);
SCRIPT_MEMBER_CALLBACK(CMoveToPoint, OnDeactivate);
SCRIPT_MEMBER_CALLBACK(CMoveToPoint, OnPrefixAnimation);
REGISTER_SCRIPT_DESCRIPTOR(CTeleport, "[CTeleportDescriptor]")
SCRIPT_MEMBER_CALLBACK(CTeleport, OnTeleport);
SCRIPT_MEMBER_CALLBACK(CTeleport, OnChange);

namespace {

// Ignores case, so "None" and "NONE" also mean that there is nothing to play.
bool IsNone(const char* text) { return strcasecmp(text, "none") == 0; }

// Accepts a null core, so callers can pass UnitCore() without checking it first.
CEntityScript* ScriptOfCore(const CCore* core) { return core != nullptr ? core->GetScript() : nullptr; }

// The named point of a behaviour, logged when the name finds none.
const CNamedPoint* FindPoint(uint32_t behaviour, uint32_t point_name) {
  const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(point_name);
  if (point == nullptr)
    LOG_WARN(logcat::kScript, "behaviour 0x%08X: its PointName 0x%08X names no level point; it moves nothing", behaviour,
             point_name);
  return point;
}

}  // namespace

// --- CMoveToPoint -----------------------------------------------------------------

CMoveToPoint::CMoveToPoint() {
  // Both texts must hold a string before any parameter arrives, because Activate and
  // PlayUnlessNone compare them even when the level sets neither.
  std::strcpy(animation_, "none");
  std::strcpy(prefix_animation_, "none");
}

void CMoveToPoint::ReadParam(const char* key, const char* value) {
  CNPCBehavior::ReadParam(key, value);
  static const ParamKey<CMoveToPoint> kKeys[] = {
      {"PointName", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveToPoint, point_name_)},
      {"Script", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveToPoint, script_)},
      {"StayActiveOnDestination", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CMoveToPoint, stay_active_)},
      {"PrefixAnimation", ParamKind::kText, BEHAVIOUR_PARAM(CMoveToPoint, prefix_animation_), kTextCapacity},
      {"Animation", ParamKind::kText, BEHAVIOUR_PARAM(CMoveToPoint, animation_), kTextCapacity},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// A missing point stops the activation before the script id is looked up and before the base class
// is activated.
bool CMoveToPoint::OnActivate() {
  named_point_ = FindPoint(NameHash(), point_name_);
  if (named_point_ == nullptr) return false;
  script_id_ = FindScriptIdByName(script_);
  return CNPCBehavior::OnActivate();
}

CEntityScript* CMoveToPoint::UnitScript() const { return ScriptOfCore(UnitCore()); }

void CMoveToPoint::Activate(bool on) {
  CNPCBehavior::Activate(on);
  // This comparison is case-sensitive, unlike IsNone. A prefix of "None" therefore takes the way
  // through OnPrefixAnimation, which plays nothing and queues the move, so the unit still ends up
  // in OnMove.
  const uint32_t next = std::strcmp(prefix_animation_, "none") == 0 ? kOnMoveCallback : kOnPrefixAnimationCallback;
  ScheduleCallback(next, NPCWhenIdle(UnitCore()), 0.0f);
}

void CMoveToPoint::PlayUnlessNone(const char* text) {
  if (!IsNone(text)) NPCPlayAnimation(UnitScript(), text, -1, true);
}

bool CMoveToPoint::OnPrefixAnimation() {
  PlayUnlessNone(prefix_animation_);
  // Waiting for an idle unit lets the prefix animation end before the move is ordered. With
  // nothing played, the same trigger just passes the chain on.
  ScheduleCallback(kOnMoveCallback, NPCWhenIdle(UnitCore()), 0.0f);
  return false;
}

// The run type is fixed here, as this behaviour has no parameter for it. Without a point the move
// is left out, but the chain still goes on to OnAnimate.
bool CMoveToPoint::OnMove() {
  if (named_point_ != nullptr)
    NPCMoveToPathPoint(NPCMovePoint{named_point_->position, named_point_->direction}, UnitScript(), -1.0f, 1, 0);
  ScheduleCallback(kOnAnimateCallback, NPCWhenIdle(UnitCore()), 0.0f);
  return false;
}

bool CMoveToPoint::OnAnimate() {
  PlayUnlessNone(animation_);
  // StayActiveOnDestination picks the end step. OnChange starts the Script, while OnDeactivate
  // does nothing, so without the flag a Script that was given is not started.
  ScheduleCallback(stay_active_ != 0 ? kOnChangeCallback : kOnDeactivateCallback, NPCWhenIdle(UnitCore()), 0.0f);
  return false;
}

bool CMoveToPoint::OnChange() {
  StartScriptById(script_id_);
  return false;
}

bool CMoveToPoint::OnDeactivate() { return false; }

// --- CTeleport --------------------------------------------------------------------

void CTeleport::ReadParam(const char* key, const char* value) {
  CNPCBehavior::ReadParam(key, value);
  static const ParamKey<CTeleport> kKeys[] = {
      {"PointName", ParamKind::kHash, BEHAVIOUR_PARAM(CTeleport, point_name_)},
      {"Script", ParamKind::kHash, BEHAVIOUR_PARAM(CTeleport, script_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Follows the same order as CMoveToPoint: point first, then script id, then the base class.
// Activate calls this again and ignores the result, since OnTeleport checks the point itself.
bool CTeleport::OnActivate() {
  named_point_ = FindPoint(NameHash(), point_name_);
  if (named_point_ == nullptr) return false;
  script_id_ = FindScriptIdByName(script_);
  return CNPCBehavior::OnActivate();
}

void CTeleport::Activate(bool on) {
  CNPCBehavior::Activate(on);
  CCore* core = UnitCore();
  // The unit's character keeps the say over "Invincible".
  if (core != nullptr && ScriptOfCore(core) != nullptr)
    if (const CHuman* character = core->GetHuman()) SetInvincibleFlag(character->IsInvincible());
  // Repeats the name lookups and the base activation, after the flag has been taken from the
  // character. The unit is then fetched and checked anew before the triggers are built on it.
  OnActivate();
  core = UnitCore();
  if (core == nullptr) return;
  // The busy trigger is kept in a member because two waits use it: the one below for the
  // placement, and the one in OnTeleport for the script.
  ReplaceHeldTrigger(busy_, CBusyTrigger::Create(core, true));
  ScheduleCallback(kOnTeleportCallback, CTrigger(MakeNotExpression(busy_)), 0.0f);
}

bool CTeleport::OnTeleport() {
  CCore* core = UnitCore();
  CEntityScript* script = ScriptOfCore(core);
  const CAIActor* soldier = core != nullptr ? core->GetAISoldier() : nullptr;
  // Each condition can fail by the time the unit is no longer busy, for instance when the soldier
  // went out of action during the wait. The placement is then skipped and not counted.
  if (named_point_ != nullptr && script != nullptr && soldier != nullptr && !soldier->IsOutOfAction()) {
    script->TurnCharacter(named_point_->position, 0.0f, 0);
    // The facing is set after the placement, so the unit ends up looking in the point's own
    // direction.
    script->SetFacing(named_point_->direction);
    ++teleports_;
    LOG_INFO(logcat::kScript, "teleport 0x%08X: 0x%08X placed at (%.1f, %.1f, %.1f)", NameHash(), core->entity_id,
             static_cast<double>(named_point_->position.x), static_cast<double>(named_point_->position.y),
             static_cast<double>(named_point_->position.z));
  }
  // Queued whether or not the unit was placed, so the Script still gets its turn after a skipped
  // teleport.
  ScheduleCallback(kOnChangeCallback, CTrigger(MakeNotExpression(busy_)), 0.0f);
  return false;
}

// Ends the chain: nothing more is queued, so one activation leads to at most one placement.
bool CTeleport::OnChange() {
  StartScriptById(script_id_);
  return false;
}
