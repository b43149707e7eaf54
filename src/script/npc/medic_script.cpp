#include "script/npc/medic_script.h"

#include "ai/actions/medic_casevac_action.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "foundation/class_table.h"
#include "rules/rules_services.h"

namespace {
int g_medic_script_index = -1;
const CClassRegistrar g_medic_script_registrar("CMedicScript", &CMedicScript::Create, g_medic_script_index);
}  // namespace

CSerializable* CMedicScript::Create() { return CreateClassTableObject<CMedicScript>(); }
int CMedicScript::ClassIndex() { return g_medic_script_index; }

bool CMedicScript::QueueEvacuation(CAISoldier* medic, uint32_t drop_id) {
  NoteStandIn("CMedicScript (the medic script's least: it sends its medic to serve a drop)");
  if (medic == nullptr || medic->IsDownOrDead()) return false;
  CAIMedicCASEVACActionRequest request(medic);
  request.value = drop_id;
  const CAIActionHandle handle = CAIMedicCASEVACAction::Queue(request);
  if (handle.slot < 0) return false;
  medic->AddAction(handle, kChannelKindCode, nullptr, false);
  // Served from now on: the wounded handed over before the action starts
  // wait for this medic.
  if (CCasevacDrop* drop = CCasevacManager::Get().FindDrop(drop_id)) drop->medic_assigned = 1;
  LOG_INFO("script", "medic script: medic %08X serves drop %u", medic->name_hash, drop_id);
  return true;
}
