/*
 * Adds a target and two watch triggers to the unit take-over. The base's Activate runs OnActivate
 * during a take-over, which finds the target and marks the soldier; the triggers are then renewed
 * on each Activate that has a unit. Derived behaviours reach the soldier and the target through
 * accessors that return null when there is none to use.
 */
#include "script/npc/behaviour/npc_combat_behavior.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/serial/object_ref.h"
#include "script/behaviour_params.h"
#include "script/combat_state_triggers.h"
#include "script/unit_state_triggers.h"
#include "script/npc/npc_routines.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {
// Bit 16 of the flag word; it is ORed in, so the other bits stay as they are.
constexpr uint32_t kBehaviourDriven = 0x10000;
}  // namespace

void StopUnitSoldier(CAIActor* soldier) { NPCStopSoldier(soldier); }

namespace {

// A held trigger read back by reference: only an expression of the class.
CTrigger ReadHeldTrigger(CBitStream& stream, uint32_t type) {
  // The reference is consumed before its type is checked, so a mismatch gives an empty trigger and
  // the next reference is still read from the right place.
  CExpression* read = ReadObjectRefAs<CExpression>(stream);
  return CTrigger(read != nullptr && read->GetType() == type ? read : nullptr);
}

}  // namespace

void CNPCCombatBehavior::Serialize(CBitStream& stream, int pass) {
  CNPCBehavior::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, out_of_ammo_.Get());
    WriteObjectRef(stream, threat_.Get());
  } else if (pass == 3) {
    out_of_ammo_ = ReadHeldTrigger(stream, COutOfAmmoTrigger::kTypeHash);
    threat_ = ReadHeldTrigger(stream, CThreatTrigger::kTypeHash);
  }
}

void CNPCCombatBehavior::ReadParam(const char* key, const char* value) {
  CNPCBehavior::ReadParam(key, value);
  static const ParamKey<CNPCCombatBehavior> kKeys[] = {
      {"Target", ParamKind::kHash, BEHAVIOUR_PARAM(CNPCCombatBehavior, target_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

bool CNPCCombatBehavior::OnActivate() {
  CNPCBehavior::OnActivate();
  // A name of 0 means no target and skips the lookup. A target missing now stays null until
  // OnActivate runs again.
  target_unit_ = target_ != 0 ? CSpawnManager::Get().FindCore(target_) : nullptr;
  if (CCore* core = UnitCore(); core != nullptr) {
    // The soldier's second flag word: a behaviour drives it.
    if (auto* soldier = dynamic_cast<CAISoldier*>(core->GetAISoldier())) soldier->flag_b |= kBehaviourDriven;
  }
  return true;
}

void CNPCCombatBehavior::Activate(bool on) {
  // The base must go first: its OnActivate may replace the core the triggers are created for.
  CNPCBehavior::Activate(on);
  CCore* core = UnitCore();
  if (core == nullptr) return;
  ReplaceHeldTrigger(out_of_ammo_, COutOfAmmoTrigger::Create(core));
  ReplaceHeldTrigger(threat_, CThreatTrigger::Create(core));
}

// Both conditions matter: a core may exist while its unit is not spawned, and the result may still
// be null for a spawned unit without an AI soldier.
CAIActor* CNPCCombatBehavior::UnitSoldier() const {
  CCore* core = UnitCore();
  if (core == nullptr || core->spawn_state != CCore::kSpawned) return nullptr;
  return core->GetAISoldier();
}

CAIActor* CNPCCombatBehavior::UsableSoldier() const {
  CAIActor* soldier = UnitSoldier();
  return soldier != nullptr && !soldier->IsOutOfAction() ? soldier : nullptr;
}

// Null until OnActivate has found a target.
CAIActor* CNPCCombatBehavior::TargetActor() const {
  return target_unit_ != nullptr ? target_unit_->GetAIActor() : nullptr;
}
