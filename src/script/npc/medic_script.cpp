#include "script/npc/medic_script.h"

#include "foundation/class_table.h"

namespace {
int g_medic_script_index = -1;
const CClassRegistrar g_medic_script_registrar("CMedicScript", &CMedicScript::Create, g_medic_script_index);
}  // namespace

CSerializable* CMedicScript::Create() { return CreateClassTableObject<CMedicScript>(); }
int CMedicScript::ClassIndex() { return g_medic_script_index; }
