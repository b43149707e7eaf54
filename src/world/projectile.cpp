#include "world/projectile.h"

#include "app/class_table.h"

namespace {
int g_projectile_index = -1;
const CClassRegistrar g_projectile_registrar("CProjectile", &CProjectile::Create, g_projectile_index);
}  // namespace

CSerializable* CProjectile::Create() { return CreateClassTableObject<CProjectile>(); }
int CProjectile::ClassIndex() { return g_projectile_index; }
