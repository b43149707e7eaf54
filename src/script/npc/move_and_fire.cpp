/*
 * Sends a unit to one named level point and then hands it to another script. OnActivate resolves
 * the point and the script ids, and Activate queues OnMoving for when the unit is idle, plus a
 * threat watch if Reaction is set. OnMoving either orders an ordinary move or queues enough plays
 * of a clip to cover the distance, and both ways wait on the same arrival trigger. OnArrived
 * clears what is still queued and leads to OnChange, which starts the finishing script. A threat
 * seen before that starts the reaction script through OnSeeThreat.
 */
#include "script/npc/move_and_fire.h"

#include <strings.h>

#include <cmath>

#include "ai/ai_actor.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "script/behaviour_params.h"
#include "script/combat_state_triggers.h"
#include "script/proximity_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/npc/npc_routines.h"
#include "script/npc/run_types.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CMoveAndFire, "[CMoveAndFireDescriptor]")
SCRIPT_MEMBER_CALLBACK(CMoveAndFire, OnMoving);
SCRIPT_MEMBER_CALLBACK(CMoveAndFire, OnArrived);
SCRIPT_MEMBER_CALLBACK(CMoveAndFire, OnSeeThreat);
SCRIPT_MEMBER_CALLBACK(CMoveAndFire, OnChange);

void CMoveAndFire::ReadParam(const char* key, const char* value) {
  CNPCCombatBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr) return;
  static const ParamKey<CMoveAndFire> kKeys[] = {
      {"Locator", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveAndFire, locator_)},
      {"RScript", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveAndFire, reaction_script_)},
      {"FinishedScript", ParamKind::kHash, BEHAVIOUR_PARAM(CMoveAndFire, finished_script_)},
      {"Reaction", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CMoveAndFire, reaction_)},
  };
  if (ReadParamTable(*this, kKeys, key, value)) return;
  // RunType is handled apart from the table because one word can set four fields: the run type,
  // the clip, its stride and the clip_move_ switch.
  if (!ParamKeyIs(key, "RunType")) return;
  uint32_t keyword = 0;
  ReadParamValue(ParamKind::kHash, &keyword, 0, value);
  const RunTypeWord* word = FindRunType(keyword, true);
  // An unknown word means walking; it doesn't keep the run type read before.
  run_type_ = word != nullptr ? word->run_type : kRunWalk;
  // A run-and-fire word sets the clip; a later ordinary word leaves it.
  if (word != nullptr && word->clip != nullptr) {
    clip_ = CrcString(0, word->clip);
    clip_move_ = 1;
    clip_stride_ = word->stride;
  }
}

// Returns true even when the point is missing. Activate then queues nothing, because it checks
// named_point_ itself.
bool CMoveAndFire::OnActivate() {
  CNPCCombatBehavior::OnActivate();
  named_point_ = CScriptManager::Get().FindNamedRecord(locator_);
  if (named_point_ == nullptr)
    LOG_WARN(logcat::kScript, "move and fire 0x%08X: its Locator 0x%08X names no level point; it stays idle", NameHash(),
             locator_);
  reaction_id_ = FindScriptIdByName(reaction_script_);
  finished_id_ = FindScriptIdByName(finished_script_);
  return true;
}

void CMoveAndFire::Activate(bool on) {
  CNPCCombatBehavior::Activate(on);
  CCore* core = UnitCore();
  if (core == nullptr || named_point_ == nullptr) return;
  ScheduleCallback(kOnMovingCallback, NPCWhenIdle(core), 0.0f);
  if (TargetActor() != nullptr && core->GetAIActor() != nullptr)
    core->GetAIActor()->threat_list.SetAssignedTarget(true, TargetUnit());
  // The watch is queued once, at the start, and stays open during the move until OnArrived cancels
  // it.
  if (reaction_ != 0) ScheduleCallback(kOnSeeThreatCallback, CThreatTrigger::Create(core), 0.0f);
}

// The unit and the point are checked again because this runs later than Activate, once the unit is
// idle, and the unit may have become unusable by then.
bool CMoveAndFire::OnMoving() {
  CCore* core = UnitCore();
  CEntityScript* script = core != nullptr ? core->GetScript() : nullptr;
  CAIActor* soldier = UsableSoldier();
  if (script == nullptr || soldier == nullptr || named_point_ == nullptr) return false;
  StopUnitSoldier(soldier);
  if (clip_move_ == 0) {
    NPCMoveToPathPoint(NPCMovePoint{named_point_->position, named_point_->direction}, script, -1.0f, run_type_,
                       run_type_ == kRunRushSight ? 1 : 0);
  } else {
    const Vector3 from = script->GetPosition();
    const Vector3 d{named_point_->position.x - from.x, named_point_->position.y - from.y,
                    named_point_->position.z - from.z};
    // The clip calls below are given no destination, so the unit must face the point before they
    // are queued.
    script->SetFacing(d);
    // The height difference counts too: an offset of (2, 3, 6) gives a distance of 7, which is
    // then divided into plays by the clip's stride.
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    clip_plays_ = CountClipPlays(distance, clip_stride_);
    // The cast gives null when the unit has no human or one of another type. No clip is queued
    // then, though clip_plays_ keeps the computed number.
    if (auto* character = dynamic_cast<CSoldier*>(core->GetHuman())) {
      for (int32_t i = 0; i < clip_plays_; ++i) character->PlayActionClip(clip_, 0, -1, -1, false, false, nullptr);
    }
    LOG_INFO(logcat::kScript, "move and fire 0x%08X: clip 0x%08X %d times over %.2f", NameHash(), clip_, clip_plays_,
             static_cast<double>(distance));
  }
  ScheduleCallback(kOnArrivedCallback, CLocatorTrigger::CreateForCore(named_point_->position, core, 1.0f), 0.0f);
  return false;
}

bool CMoveAndFire::OnArrived() {
  if (run_type_ == kRunRushSight) StopUnitSoldier(UnitSoldier());
  // Drops the threat watch, so a late threat can't start the reaction script after arrival. It
  // must come before the next line's scheduling, or OnChange would be cancelled as well.
  CScriptManager::Get().CancelEntriesFor(this);
  ScheduleCallback(kOnChangeCallback,
                   CTrigger(MakeOrExpression(NPCWhenIdle(UnitCore()), CTimerTrigger::Create(1.0f, false, true, false))),
                   0.0f);
  return false;
}

bool CMoveAndFire::OnChange() {
  CCore* core = UnitCore();
  if (core == nullptr || core->GetAIActor() == nullptr) return false;
  // The result decides the unit's fate: a clip-moved unit stays in the world if the finishing
  // script started, while a unit on an ordinary move stays either way.
  const bool restarted = StartScriptById(finished_id_);
  // A run-and-fire unit that nothing takes over leaves the world.
  if (!restarted && clip_move_ != 0) CSpawnManager::Get().DespawnCore(core);
  return false;
}

bool CMoveAndFire::OnSeeThreat() {
  StartScriptById(reaction_id_);
  return false;
}
