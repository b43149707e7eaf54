// Debug-console commands of firing and projectiles.
//
//   Weapon.Fire NAME X Y Z TX TY TZ   fires the weapon of that record name
//                                     from the point at the target: a burst
//                                     (which the frames then fire shot by
//                                     shot), or a launcher's projectile
//   Weapon.Throw KIND X Y Z TX TY TZ  throws a grenade ("frag", "smoke") or a
//                                     rock ("rock") from the point so that it
//                                     comes down near the target
//   Projectile.List                   lists the live projectiles and their
//                                     checksum
//
// A weapon fired from the console stays in the level (one per record name),
// held by the world registry, whose frame step runs its burst clock.
#include <cmath>
#include <string>

#include "audio/positional_sound.h"
#include "core/debug/console.h"
#include "world/console_name_hash.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

bool ReadPoint(CConsole& console, int first, Vector3& out) {
  return console.GetArgFloat(first, out.x) && console.GetArgFloat(first + 1, out.y) &&
         console.GetArgFloat(first + 2, out.z) && std::isfinite(out.x) && std::isfinite(out.y) &&
         std::isfinite(out.z);
}

// The weapon the console fires under the record's name, made and handed to
// the world registry the first time; its "muzzle" moves to the point.
CWeapon* ConsoleWeapon(uint32_t name_hash, const Vector3& at) {
  CWorldRegistry& registry = CWorldRegistry::Get();
  auto* weapon = dynamic_cast<CWeapon*>(registry.FindUpdatable(name_hash));
  if (weapon == nullptr) {
    weapon = CWeapon::CreateByName(name_hash);
    if (weapon == nullptr) return nullptr;
    registry.AddUpdatable(weapon);
    weapon->Release();
    if (registry.FindUpdatable(name_hash) != weapon) return nullptr;
  }
  if (weapon->muzzleNode == nullptr) {
    auto* muzzle = new VornObject;
    muzzle->SetName("muzzle");
    muzzle->AttachTo(weapon);
    muzzle->Release();
    weapon->muzzleNode = muzzle;
  }
  Matrix44& local = weapon->Local();
  local.m[12] = at.x;
  local.m[13] = at.y;
  local.m[14] = at.z;
  weapon->UpdateWorldMatrix(true);
  return weapon;
}

void FireWeapon(CConsole& console, uint32_t) {
  std::string name;
  Vector3 from{}, target{};
  if (console.GetArgCount() < 8 || !console.GetArgString(1, name) || !ReadPoint(console, 2, from) ||
      !ReadPoint(console, 5, target)) {
    console.Print("usage: Weapon.Fire NAME X Y Z TX TY TZ");
    return;
  }
  CWeapon* weapon = ConsoleWeapon(ConsoleNameHash(name), from);
  if (weapon == nullptr) {
    console.Print("no weapon named %s", name.c_str());
    return;
  }
  if (weapon->IsLauncherOnly()) {
    CProjectile* loaded = weapon->LaunchProjectile(nullptr);
    if (loaded == nullptr) {
      console.Print("%s has no projectile", name.c_str());
      return;
    }
    weapon->SetLoadedProjectile(loaded);
    const uint32_t id = loaded->id;
    weapon->FireShot(nullptr, target);
    loaded->Release();
    console.Print("%s launches projectile %08X", name.c_str(), id);
    return;
  }
  // The burst sounds from a point source at the muzzle, as a soldier's does.
  CSoundSource* source = CSoundSource::Take(CSoundSource::kKindPoint, from);
  const bool started = weapon->Fire(target, source, nullptr);
  source->Release();
  console.Print("%s %s: %d shots left, burst %.3f s", name.c_str(), started ? "fires" : "is busy", weapon->shotsLeft,
                static_cast<double>(weapon->burstTimer));
}

void ThrowProjectile(CConsole& console, uint32_t) {
  std::string kind_name;
  Vector3 from{}, target{};
  if (console.GetArgCount() < 8 || !console.GetArgString(1, kind_name) || !ReadPoint(console, 2, from) ||
      !ReadPoint(console, 5, target)) {
    console.Print("usage: Weapon.Throw frag|smoke|rock X Y Z TX TY TZ");
    return;
  }
  // A flight of about a second for every 8 m, under the share of gravity the
  // flight applies.
  const float dx = target.x - from.x, dy = target.y - from.y, dz = target.z - from.z;
  const float flat = std::sqrt(dx * dx + dz * dz);
  const float t = flat / 8.0f > 0.5f ? flat / 8.0f : 0.5f;
  const float g = CProjectile::kDefaultGravity * 0.3f;
  const Vector3 velocity{dx / t, (dy - 0.5f * g * t * t) / t, dz / t};
  CProjectileManager& manager = CProjectileManager::Get();
  CProjectile* projectile = nullptr;
  if (kind_name == "frag" || kind_name == "smoke") {
    projectile = CProjectile::CreateGrenadeInHand(nullptr, manager.live, nullptr, kind_name == "smoke" ? 1 : 2);
    projectile->Throw(velocity, &target, &from);
  } else if (kind_name == "rock") {
    projectile = CProjectile::ThrowRock(nullptr, manager.live, nullptr, velocity);
    projectile->position = from;
    projectile->ReleaseHeld();
  } else {
    console.Print("Weapon.Throw: KIND is frag, smoke or rock");
    return;
  }
  console.Print("projectile %08X (kind %d) thrown, velocity (%.2f, %.2f, %.2f)", projectile->id, projectile->kind,
                static_cast<double>(velocity.x), static_cast<double>(velocity.y), static_cast<double>(velocity.z));
  projectile->Release();
}

void ListProjectiles(CConsole& console, uint32_t) {
  const CProjectileManager& manager = CProjectileManager::Get();
  for (const CProjectile* p : manager.live) {
    console.Print("%08X kind %d at (%.2f, %.2f, %.2f) velocity (%.2f, %.2f, %.2f) life %.2f flags 0x%04X%s", p->id,
                  p->kind, static_cast<double>(p->position.x), static_cast<double>(p->position.y),
                  static_cast<double>(p->position.z), static_cast<double>(p->velocity.x),
                  static_cast<double>(p->velocity.y), static_cast<double>(p->velocity.z),
                  static_cast<double>(p->life), p->flags, p->body != nullptr ? " body" : "");
  }
  console.Print("%d projectiles, checksum 0x%08X, smoke clouds %d", manager.Count(), manager.Checksum(),
                ProjectileEffectCounter);
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Weapon.Fire", "fires a weapon from a point at a target: Weapon.Fire NAME X Y Z TX TY TZ",
                            console, &FireWeapon);
  CConsole::RegisterCommand("Weapon.Throw",
                            "throws a grenade or a rock from a point at a target: Weapon.Throw KIND X Y Z TX TY TZ",
                            console, &ThrowProjectile);
  CConsole::RegisterCommand("Projectile.List", "lists the live projectiles and their checksum", console,
                            &ListProjectiles);
  return true;
}();

}  // namespace
