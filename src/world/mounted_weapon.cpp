#include "world/mounted_weapon.h"

#include "app/class_table.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/weapon_record.h"

namespace {
int g_mounted_weapon_index = -1;
const CClassRegistrar g_mounted_weapon_registrar("CMountedWeapon", &CMountedWeapon::CreateFromTable,
                                                 g_mounted_weapon_index);
}  // namespace

CSerializable* CMountedWeapon::CreateFromTable() {
  // The table's objects are made with ids on; the reader gives them theirs.
  CMountedWeapon* weapon = new CMountedWeapon();
  return weapon;
}

int CMountedWeapon::ClassIndex() { return g_mounted_weapon_index; }

CMountedWeapon* CMountedWeapon::Create(uint32_t nameHash) {
  const int id = FindWeaponIdByName(nameHash);
  if (id == 0) return nullptr;
  auto* weapon = new CMountedWeapon(id);
  weapon->LoadModel();
  weapon->gunnerPositionNode = FindNodeInTree(weapon, CrcStringConst("gunner_position"));
  weapon->gunNode = FindNodeInTree(weapon, CrcStringConst("gun"));
  return weapon;
}

void CMountedWeapon::SetGunner(CSerializable* core) {
  gunnerCoreId = core != nullptr && IsCoreObject(core) ? CSerializable::GetId(core) : 0;
}

CSerializable* CMountedWeapon::Gunner() const {
  CSerializable* core = gunnerCoreId != 0 ? CSerializable::FindById(gunnerCoreId) : nullptr;
  return core != nullptr && IsCoreObject(core) ? core : nullptr;
}

void CMountedWeapon::Serialize(CBitStream& stream, int pass) {
  CWeapon::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, Gunner());
  } else if (pass == 3) {
    // Only a core may man the weapon: a reference to anything else is
    // dropped.
    SetGunner(ReadObjectRef(stream));
  }
}
