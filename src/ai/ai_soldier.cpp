#include "ai/ai_soldier.h"

#include "app/class_table.h"

namespace {
int g_ai_soldier_index = -1;
const CClassRegistrar g_ai_soldier_registrar("CAISoldier", &CAISoldier::Create, g_ai_soldier_index);
}  // namespace

CSerializable* CAISoldier::Create() { return CreateClassTableObject<CAISoldier>(); }
int CAISoldier::ClassIndex() { return g_ai_soldier_index; }
