/*
 * Runs a soldier's post as a chain of scheduled callbacks. Activate resets the shots and schedules
 * OnStatic, on a threat when the post has no point or path, otherwise on a manual trigger.
 * OnStatic picks an aim point, stops the soldier, queues one AI action and schedules itself again
 * only for rockets with a delay or for used-up finite shots. When no aim is found, Lurk and OnLurk
 * lead back to OnStatic at the next threat. OnDontFire cancels the whole chain and schedules a new
 * start for when its trigger turns false. Callbacks return false and continue only through what
 * they schedule.
 */
#include "script/npc/static_post.h"

#include <strings.h>

#include <cmath>

#include "ai/actions/ray_probe.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "script/behaviour_params.h"
#include "script/unit_state_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/npc_routines.h"
#include "script/npc/script_fire_requests.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/weapon.h"

REGISTER_SCRIPT_DESCRIPTOR(CStatic, "[CStaticDescriptor]")
SCRIPT_MEMBER_CALLBACK(CStatic, OnStatic);
SCRIPT_MEMBER_CALLBACK(CStatic, OnLurk);
SCRIPT_MEMBER_CALLBACK(CStatic, OnOutOfAmmo);
SCRIPT_MEMBER_CALLBACK(CStatic, OnDontFire);

namespace {

// A soldier farther than this from his low cover walks onto it first.
constexpr float kLowCoverReach = 0.25f;
// Limits how far an aim ray looks: with nothing in the way, an aim 250 away gives a fire point 100
// along the line.
constexpr float kRayLength = 100.0f;

struct FireModeWord {
  uint32_t hash;
  int32_t mode;
};
// Keywords are compared as hashes, so a new mode needs a row here as well as an enum value and a
// case in OnStatic.
constexpr FireModeWord kFireModes[] = {
    {CrcStringConst("FINDCOVER"), CStatic::kFindCover},   {CrcStringConst("CORNERFIRE"), CStatic::kCornerFire},
    {CrcStringConst("LOWCOVER"), CStatic::kLowCover},     {CrcStringConst("SUPPRESS"), CStatic::kSuppress},
    {CrcStringConst("POINTFIRE"), CStatic::kPointFire},   {CrcStringConst("NOFIRE"), CStatic::kNoFire},
    {CrcStringConst("NOFIRE_TAKECOVER"), CStatic::kNoFireTakeCover},
};

// Both modes count as not firing: Activate then stops and poses the soldier, and OnStatic does not
// repeat the rocket cycle for them.
bool IsNoFire(int32_t mode) { return mode == CStatic::kNoFire || mode == CStatic::kNoFireTakeCover; }

// The first hit of a ray from `from` towards `to`, or the ray's end; `to`
// itself when the two coincide (no direction to cast along).
Vector3 RayPoint(const Vector3& from, const Vector3& to) {
  const Vector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  const float length_squared = d.x * d.x + d.y * d.y + d.z * d.z;
  // Written as a negated test so that a NaN length also returns here, before the division below.
  if (!(length_squared > 0.0f)) return to;
  const float inverse = 1.0f / std::sqrt(length_squared);
  const Vector3 direction{d.x * inverse, d.y * inverse, d.z * inverse};
  Vector3 out;
  return CastRayAlongDirection(from, direction, kRayLength, out, nullptr, true, false);
}

}  // namespace

int32_t CStatic::FireModeOf(uint32_t keyword_hash) {
  for (const FireModeWord& word : kFireModes)
    if (word.hash == keyword_hash) return word.mode;
  // An unknown word ends in OnStatic's default case: the cycle runs and is logged, but no action
  // is queued.
  return kUnknownFireMode;
}

void CStatic::ReadParam(const char* key, const char* value) {
  // The base class sees each pair first, even one with a null key or value; the check below
  // protects only this class's own comparisons.
  CNPCCombatBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr) return;
  static const ParamKey<CStatic> kKeys[] = {
      {"ActivateDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CStatic, post_delay_)},
      {"Delay", ParamKind::kFloat, BEHAVIOUR_PARAM(CStatic, repeat_delay_)},
      {"OutOfAmmo", ParamKind::kHash, BEHAVIOUR_PARAM(CStatic, out_of_ammo_script_)},
      {"UseRPG", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CStatic, use_rpg_)},
      {"Locator", ParamKind::kHash, BEHAVIOUR_PARAM(CStatic, locator_)},
      {"bDontFire", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CStatic, dont_fire_)},
      {"DontFireTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CStatic, dont_fire_name_)},
      {"FiniteShots", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CStatic, finite_shots_)},
      {"NumShots", ParamKind::kInt, BEHAVIOUR_PARAM(CStatic, shot_count_)},
  };
  // The keys left over need a conversion that the table can't express: a word to a mode, and an
  // inverted flag.
  if (ReadParamTable(*this, kKeys, key, value)) return;
  if (ParamKeyIs(key, "FireMode")) {
    uint32_t keyword = 0;
    ReadParamValue(ParamKind::kHash, &keyword, 0, value);
    fire_mode_ = FireModeOf(keyword);
  } else if (ParamKeyIs(key, "RandomizePath")) {
    int32_t randomize = 0;
    ReadParamValue(ParamKind::kInt, &randomize, 0, value);
    // The value is stored inverted: RandomizePath 0 gives in_order_ 1. Without the key in_order_
    // stays 0, so the path is walked at random.
    in_order_ = randomize == 0 ? 1 : 0;
  }
}

void CStatic::Serialize(CBitStream& stream, int pass) {
  CNPCCombatBehavior::Serialize(stream, pass);
  if (pass == 4) {
    // The mask keeps the low byte, so a cursor of -1 is written as 255. Read back, it makes
    // path_step_ 256, which PickAimPoint wraps to point 0 on a path of up to 256 points.
    stream.WriteBits(static_cast<uint32_t>(point_cursor_) & 0xFFu, 8);
  } else if (pass == 5) {
    point_cursor_ = static_cast<int32_t>(stream.ReadBits(8));
    // The level trigger the waiting don't-fire callback watches.
    if (dont_fire_ != 0) dont_fire_trigger_ = CScriptManager::Get().GetTrigger(dont_fire_name_);
    // The walk in order goes on after the point aimed at last.
    path_step_ = point_cursor_ + 1;
  }
}

// The same target name is looked up as a path first, then as a named point, and the unit counts
// only when both fail. Activate, PickAimPoint and OnDontFire branch on the mode set here, so it
// must be resolved before they run.
void CStatic::ResolveTargetMode() {
  CScriptManager& manager = CScriptManager::Get();
  path_ = manager.FindPath(TargetName());
  named_point_ = manager.FindNamedRecord(TargetName());
  if (path_ != nullptr && path_->WaypointCount() == 0) {
    // A path without points gives nothing to aim at: no path.
    LOG_WARN(logcat::kScript, "post 0x%08X: its target path 0x%08X has no points; the post waits for threats", NameHash(),
             TargetName());
    path_ = nullptr;
  }
  if (path_ != nullptr) {
    target_mode_ = kTargetPath;
  } else if (named_point_ != nullptr) {
    target_mode_ = kTargetPoint;
  } else if (TargetUnit() != nullptr) {
    target_mode_ = kTargetUnit;
  } else {
    target_mode_ = kTargetNone;
  }
}

bool CStatic::OnActivate() {
  CNPCCombatBehavior::OnActivate();
  ResolveTargetMode();
  // Run again after a load, the activation keeps the saved cursor.
  if (!CScriptManager::Get().PostLoadListRunning()) point_cursor_ = -1;
  // Zero means not counted yet; Activate or OnDontFire fills it in, and until then PickAimPoint
  // draws from the path's full count.
  point_count_ = 0;
  return true;
}

CTrigger CStatic::NotBusy() const { return NPCWhenIdle(UnitCore()); }

// Cancelling the entries also drops the don't-fire and out-of-ammo callbacks, so a caller that
// wants the post to go on must schedule them again.
void CStatic::StopPost(CAIActor* soldier) {
  CScriptManager::Get().CancelEntriesFor(this);
  StopUnitSoldier(soldier);
}

void CStatic::Activate(bool on) {
  if (CCore* core = UnitCore(); core != nullptr) {
    // A unit that is not spawned gets its post stopped, and the base class's Activate is not
    // reached.
    if (core->spawn_state != CCore::kSpawned) {
      StopPost(core->GetAISoldier());
      return;
    }
    // Each activation of a spawned unit refills the shots, whatever was left from the last one.
    shots_left_ = shot_count_;
  }
  CNPCCombatBehavior::Activate(on);
  CCore* core = UnitCore();
  if (core == nullptr) {
    LOG_WARN(logcat::kScript, "post 0x%08X: its unit 0x%08X is not in the level; the post stays idle", NameHash(), Unit());
    return;
  }
  CAIActor* soldier = core->GetAISoldier();
  // A post that won't fire has no firing action to set the stance, so the pose is set directly: 2
  // for a soldier with movement set B, 0 otherwise.
  if (IsNoFire(fire_mode_) && soldier != nullptr) {
    StopUnitSoldier(soldier);
    if (CHuman* human = core->GetHuman()) {
      const auto* ai = dynamic_cast<const CAISoldier*>(soldier);
      human->SetPose(ai != nullptr && (ai->movement_sets & kMovementSetB) != 0 ? 2 : 0);
    }
  }
  if (dont_fire_ != 0) {
    dont_fire_trigger_ = CScriptManager::Get().GetTrigger(dont_fire_name_);
    ScheduleCallback(kOnDontFireCallback, dont_fire_trigger_, 0.0f);
  }
  // Without a fixed place to aim at, the first cycle has to wait for a threat; a point or path can
  // be fired at with no enemy present. Both waits carry the activation delay.
  if (target_mode_ == kTargetNone || target_mode_ == kTargetUnit) {
    ScheduleCallback(kOnStaticCallback, ThreatTrigger(), post_delay_);
  } else {
    if (target_mode_ == kTargetPath && path_ != nullptr) point_count_ = path_->WaypointCount();
    ScheduleCallback(kOnStaticCallback, CManualTrigger::Create(true, true, 0), post_delay_);
  }
  ScheduleCallback(kOnOutOfAmmoCallback, OutOfAmmoTrigger(), 0.0f);
  LOG_INFO(logcat::kScript, "post 0x%08X manned by 0x%08X: target mode %d, fire mode %d", NameHash(), core->entity_id,
           target_mode_, fire_mode_);
}

void CStatic::ApplyThreatOverride(CAIActor* soldier) {
  CAIThreatList& threats = soldier->threat_list;
  // Clearing first keeps an earlier cycle's assignment from lasting when neither branch below
  // applies.
  threats.SetAssignedTarget(false, nullptr);
  if (TargetActor() != nullptr) {
    threats.SetAssignedTarget(true, TargetUnit());
  } else if (target_mode_ == kTargetPoint || target_mode_ == kTargetPath) {
    threats.SetAssignedTarget(true, nullptr);
  }
}

// Returning false means that Lurk has already scheduled what comes next, so OnStatic just ends the
// cycle.
bool CStatic::PickAimPoint(CAIActor* soldier, Vector3& aim) {
  switch (target_mode_) {
    case kTargetPoint:
      if (named_point_ == nullptr) break;
      aim = named_point_->position;
      return true;
    case kTargetPath: {
      if (path_ == nullptr || path_->WaypointCount() == 0) break;
      const int32_t count = path_->WaypointCount();
      int32_t index = 0;
      if (in_order_ != 0) {
        // The step is checked before use, since it may have run past the end or come from a save.
        // With 3 points the walk goes 0, 1, 2, and then step 3 becomes 0 again.
        if (path_step_ < 0 || path_step_ >= count) path_step_ = 0;
        index = path_step_;
        ++path_step_;
      } else {
        // The stored count is used only while it fits the path; 0 or a number above the path's own
        // falls back to the full count, so the index stays in range.
        const int32_t below = point_count_ > 0 && point_count_ <= count ? point_count_ : count;
        index = static_cast<int32_t>(
            CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(below)));
      }
      point_cursor_ = index;
      aim = path_->waypoints[static_cast<size_t>(index)].position;
      return true;
    }
    // Serves the modes without a place, none and unit. The trigger must be true before its unit is
    // read as the threat.
    default: {
      const CExpression* threat = ThreatTrigger().Get();
      if (threat == nullptr || !const_cast<CExpression*>(threat)->IsTrue()) break;
      const CCore* threat_core = threat->GetUnit();
      const CAIActor* actor = threat_core != nullptr ? threat_core->GetAIActor() : nullptr;
      if (actor == nullptr) break;
      aim = actor->GetPosition();
      return true;
    }
  }
  (void)soldier;
  Lurk();
  return false;
}

void CStatic::Lurk() {
  // Busy or not busy holds in either state, so OnLurk is not held up by what the soldier is doing.
  const CTrigger busy = CBusyTrigger::Create(UnitCore(), true);
  ScheduleCallback(kOnLurkCallback, CTrigger(MakeOrExpression(busy, CTrigger(MakeNotExpression(busy)))), 0.0f);
}

bool CStatic::OnStatic() {
  CAIActor* soldier = UsableSoldier();
  if (soldier == nullptr) {
    CScriptManager::Get().CancelEntriesFor(this);
    return false;
  }
  // The old entry is cancelled before the new one is scheduled, so repeated cycles don't pile up
  // don't-fire callbacks. This also arms it again after OnDontFire, which does not do so itself.
  if (dont_fire_ != 0) {
    CScriptManager::Get().CancelCallback(this, kOnDontFireCallback, true);
    ScheduleCallback(kOnDontFireCallback, dont_fire_trigger_, 0.0f);
  }
  ApplyThreatOverride(soldier);
  Vector3 aim;
  if (!PickAimPoint(soldier, aim)) return false;

  const bool rocket = use_rpg_ != 0 && repeat_delay_ > 0.0f;
  // -1 means no shot limit. Finite rockets go one per cycle: NumShots 3 leaves 2, 1 and 0, and the
  // fourth cycle finds 0 and ends the post. Other weapons get the whole NumShots as the limit of a
  // single request, and shots_left_ is not lowered.
  int32_t shots = -1;
  if (finite_shots_ != 0) {
    if (shots_left_ == 0) {
      // The post is stopped first, because StopPost cancels all its entries; the out-of-ammo
      // script is started after that.
      StopPost(soldier);
      LOG_INFO(logcat::kScript, "post 0x%08X: its shots are used up", NameHash());
      OnOutOfAmmo();
      return false;
    }
    if (rocket) {
      --shots_left_;
      shots = 1;
    } else {
      shots = shot_count_;
    }
  } else if (rocket) {
    shots = 1;
  }

  // The previous action is ended before the new one is queued, so that the cycles' actions don't
  // add up on the soldier.
  StopUnitSoldier(soldier);
  const Vector3 from = soldier->GetPosition();
  const Vector3 ray_point = RayPoint(from, aim);
  const bool point_given = path_ != nullptr || named_point_ != nullptr;
  ++cycles_;
  last_aim_ = aim;
  last_shot_limit_ = shots;
  switch (fire_mode_) {
    case kFindCover:
      QueueScriptUseCover(soldier, ray_point, point_given, shots);
      break;
    case kCornerFire: {
      const auto* ai = dynamic_cast<const CAISoldier*>(soldier);
      QueueScriptFire(soldier, from, ray_point, ScriptFireForm::kCorner, shots,
                      ai != nullptr && ai->IsCharacterInStateSetA());
      break;
    }
    case kSuppress:
      QueueScriptFire(soldier, from, ray_point, ScriptFireForm::kSuppress, shots, true, point_given);
      break;
    case kPointFire:
      QueueScriptFire(soldier, from, ray_point, ScriptFireForm::kPoint, shots, false, point_given);
      break;
    case kLowCover:
      // Low cover gets the raw aim, not ray_point, because it casts its own ray from the weapon's
      // muzzle.
      FireFromLowCover(aim, shots, point_given);
      break;
    case kNoFireTakeCover:
      TakeCover(soldier);
      break;
    default:
      break;
  }
  LOG_INFO(logcat::kScript, "post 0x%08X cycle %u: fire mode %d at (%.1f, %.1f, %.1f), shot limit %d", NameHash(), cycles_,
           fire_mode_, static_cast<double>(aim.x), static_cast<double>(aim.y), static_cast<double>(aim.z), shots);

  if (use_rpg_ != 0 && repeat_delay_ != 0.0f && !IsNoFire(fire_mode_))
    ScheduleCallback(kOnStaticCallback, NotBusy(), repeat_delay_);
  // After the last rocket one more cycle is scheduled for when the soldier is idle; it finds no
  // shots left and runs the out-of-ammo step.
  if (finite_shots_ != 0 && shots_left_ == 0) ScheduleCallback(kOnStaticCallback, NotBusy(), 0.0f);
  return false;
}

void CStatic::FireFromLowCover(const Vector3& aim, int32_t shots, bool point_given) {
  CAIActor* soldier = UnitSoldier();
  if (soldier == nullptr) return;
  // 2. The firing position moved onto the nearest usable navigation spot; a
  // soldier more than 0.25 away from it walks there first.
  const Vector3 position = soldier->GetBodyPosition();
  Vector3 stand = position;
  AIAdjustPositionToRegion(stand, nullptr);
  if (!AIIsWithinReach(position, stand, kLowCoverReach)) {
    auto* ai_soldier = static_cast<CAISoldier*>(soldier);
    CAISoldierPathActionRequest path(soldier, stand, ai_soldier->GetFacing(), 1, ai_soldier->CharacterPose(), 0,
                                     nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0.0f);
    // Only the walk depends on this handle: if it is none, the fire request below is still queued
    // with the same standing place as its origin.
    const CAIActionHandle handle = CAISoldierPathAction::Queue(path);
    if (!handle.IsNone()) soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    LOG_DEBUG(logcat::kScript, "post 0x%08X: the soldier steps to its low cover at (%.2f, %.2f, %.2f)", NameHash(),
              static_cast<double>(stand.x), static_cast<double>(stand.y), static_cast<double>(stand.z));
  }
  Vector3 target = aim;
  // With a point or path the ray starts at the muzzle, or at the eyes without a weapon, so that
  // cover in front of the barrel counts. Aims at a threat are passed on unchanged.
  if (point_given) {
    const CWeapon* weapon = soldier->GetCurrentWeapon();
    const Vector3 muzzle = weapon != nullptr ? weapon->GetMuzzlePosition() : soldier->GetEyePosition();
    target = RayPoint(muzzle, aim);
  }
  QueueScriptFire(soldier, stand, target, ScriptFireForm::kLowCover, shots, false, point_given);
}

void CStatic::TakeCover(CAIActor* soldier) { QueueScriptTakeCover(soldier); }

bool CStatic::OnLurk() {
  // With an empty threat trigger nothing is scheduled here, so the lurk does not lead to another
  // cycle.
  if (!ThreatTrigger().IsEmpty()) ScheduleCallback(kOnStaticCallback, ThreatTrigger(), 0.0f);
  return false;
}

bool CStatic::OnOutOfAmmo() {
  // A zero name means that no script was given, and a name that finds no script is passed over
  // without a log line.
  if (out_of_ammo_script_ == 0) return false;
  const CScript* script = CScriptManager::Get().FindScriptByName(out_of_ammo_script_);
  if (script == nullptr) return false;
  LOG_INFO(logcat::kScript, "post 0x%08X: out of ammunition, script 0x%08X starts", NameHash(), out_of_ammo_script_);
  StartScriptById(script->ScriptId());
  return false;
}

bool CStatic::OnDontFire() {
  // This drops every entry of the post, which is why the out-of-ammo callback is scheduled again
  // at the end.
  StopPost(UnitSoldier());
  const CTrigger may_fire(MakeNotExpression(dont_fire_trigger_));
  if (target_mode_ == kTargetNone || target_mode_ == kTargetUnit) {
    ScheduleCallback(kOnStaticCallback, CTrigger(MakeAndExpression(may_fire, ThreatTrigger())), 0.0f);
  } else {
    if (target_mode_ == kTargetPath && path_ != nullptr) point_count_ = path_->WaypointCount();
    // The repeat delay sits in a timer joined by And, so the next cycle needs both the timer and
    // the don't-fire trigger being false.
    ScheduleCallback(kOnStaticCallback,
                     CTrigger(MakeAndExpression(may_fire, CTimerTrigger::Create(repeat_delay_, false, true, false))),
                     0.0f);
  }
  ScheduleCallback(kOnOutOfAmmoCallback, OutOfAmmoTrigger(), 0.0f);
  return false;
}
