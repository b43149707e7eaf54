#include "script/npc/civilian_script.h"

#include "foundation/class_table.h"

namespace {
int g_civilian_script_index = -1;
const CClassRegistrar g_civilian_script_registrar("CCivilianScript", &CCivilianScript::Create,
                                                  g_civilian_script_index);
}  // namespace

CSerializable* CCivilianScript::Create() { return CreateClassTableObject<CCivilianScript>(); }
int CCivilianScript::ClassIndex() { return g_civilian_script_index; }
