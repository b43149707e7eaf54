#include "characters/civilian.h"

#include "app/class_table.h"

namespace {
int g_civilian_index = -1;
const CClassRegistrar g_civilian_registrar("CCivilian", &CCivilian::Create, g_civilian_index);
}  // namespace

CSerializable* CCivilian::Create() { return CreateClassTableObject<CCivilian>(); }
int CCivilian::ClassIndex() { return g_civilian_index; }
