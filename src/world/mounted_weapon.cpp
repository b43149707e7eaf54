#include "world/mounted_weapon.h"

#include "app/class_table.h"

namespace {
int g_mounted_weapon_index = -1;
const CClassRegistrar g_mounted_weapon_registrar("CMountedWeapon", &CMountedWeapon::Create, g_mounted_weapon_index);
}  // namespace

CSerializable* CMountedWeapon::Create() { return CreateClassTableObject<CMountedWeapon>(); }
int CMountedWeapon::ClassIndex() { return g_mounted_weapon_index; }
