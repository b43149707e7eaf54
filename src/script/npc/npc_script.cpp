/*
 * Hands a unit from one driving behaviour to the next, suspending the script's own AI while one
 * holds it, and marks an actor without a team on activation.
 */
#include "script/npc/npc_script.h"

#include "ai/ai_actor.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/unit_script_classes.h"
#include "script/script_records.h"
#include "world/core.h"

REGISTER_SCRIPT_TYPE(CNPCScript, "CNPCScript")

int CNPCScript::GetClassIndex() const { return UnitScriptClassIndex(kNPCScriptClass); }

void CNPCScript::Serialize(CBitStream& stream, int pass) {
  CHumanScript::Serialize(stream, pass);
  if (pass == 5) OnActivated();
}

void CNPCScript::Activate(bool) {
  if (CAIActor* actor = GetActor()) {
    if (actor->GetTeamActor() == nullptr) {
      actor->actor_flags |= kActorOnItsOwn;
      actor->actor_flags &= ~kActorFlag17;
    }
  }
  OnActivated();
}

void CNPCScript::AttachBehavior(CBehavior* behavior) {
  if (behavior_ != nullptr) {
    CBehavior* previous = behavior_;
    // Cleared before the release, so that anything ReleaseUnit asks of this script already finds
    // no driving behaviour.
    behavior_ = nullptr;
    previous->ReleaseUnit();
  }
  if (behavior != nullptr) {
    CAIActor* actor = GetActor();
    behavior->SetUnitCore(actor != nullptr ? FindCoreOfActor(actor) : nullptr);
    OnAISuspended();
  } else {
    OnAIResumed();
  }
}
