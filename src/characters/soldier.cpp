#include "characters/soldier.h"

#include "app/class_table.h"

namespace {
int g_soldier_index = -1;
const CClassRegistrar g_soldier_registrar("CSoldier", &CSoldier::Create, g_soldier_index);
}  // namespace

CSerializable* CSoldier::Create() { return CreateClassTableObject<CSoldier>(); }
int CSoldier::ClassIndex() { return g_soldier_index; }
