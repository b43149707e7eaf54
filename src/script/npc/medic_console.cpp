// Debug-console commands of the medic scripts:
//   Medic.List   every medic script: unit, state, resume state, the drop it
//                serves with its post and facing, whether it stands there,
//                and the action it runs
#include "ai/ai_actor.h"
#include "core/debug/console.h"
#include "script/npc/medic_script.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

// Only the two medic states are named here; every other number is passed on to the civilian names,
// since a medic script also runs through the civilian states.
const char* MedicStateName(int32_t state) {
  if (state == kMedicCasevac) return "casualty evacuation";
  if (state == kMedicCasevac2) return "casualty evacuation 2";
  return CivilianStateName(state);
}

void ListMedics(CConsole& console, uint32_t) {
  int count = 0;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    // The cast picks the medics out of the list of all scripts; anything else gives null and is
    // not counted.
    const auto* medic = dynamic_cast<const CMedicScript*>(script);
    if (medic == nullptr) continue;
    ++count;
    const CCore* core = medic->Core();
    const CAIActor* actor = medic->GetActor();
    const int32_t state = medic->State().state;
    // A negative index means no post. The stored position and facing, and AtPost with them, mean
    // nothing then, so a shorter line without them is printed.
    if (medic->PostIndex() < 0) {
      console.Print("medic 0x%08X unit 0x%08X state %d (%s) resume %d no post action %s", medic->NameHash(),
                    core != nullptr ? core->entity_id : 0u, state, MedicStateName(state), medic->Resume().state,
                    actor != nullptr && actor->HasLiveAction() ? "running" : "-");
      continue;
    }
    const Vector3& at = medic->PostPosition();
    const Vector3& facing = medic->PostFacing();
    console.Print("medic 0x%08X unit 0x%08X state %d (%s) resume %d drop %d post (%.2f, %.2f, %.2f) facing "
                  "(%.2f, %.2f, %.2f) %s action %s",
                  medic->NameHash(), core != nullptr ? core->entity_id : 0u, state, MedicStateName(state),
                  medic->Resume().state, medic->PostIndex(), at.x, at.y, at.z, facing.x, facing.y, facing.z,
                  medic->AtPost() ? "at post" : "off post",
                  actor != nullptr && actor->HasLiveAction() ? "running" : "-");
  }
  console.Print("%d medic scripts", count);
}

// The flag exists for its initializer: running the lambda during static initialization registers
// the command, with no call needed elsewhere.
const bool g_medic_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Medic.List", "lists the medic scripts: state, drop, post, action", console, ListMedics);
  return true;
}();

}  // namespace
