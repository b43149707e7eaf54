// Debug-console commands of the world objects.
//
//   Object.List                     lists the live game objects: name hash,
//                                   class, id, hit points, maximum and
//                                   vulnerability
//   Object.HitPoints NAME HP [MAX]  gives a game object hit points (maximum
//                                   100 unless given), open to every damage
//   Object.Damage NAME AMOUNT       damages a game object as a mission script
//                                   does and prints its hit points, damage
//                                   level, shown sub-model and whether it is
//                                   destroyed
//   Weapon.Record NAME              prints the working weapon record
//
// NAME is a name or a hash written as 0x followed by eight hex digits; of
// several objects so named, one in the level's world is taken first.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "render/level_render.h"
#include "world/console_name_hash.h"
#include "world/game_object.h"
#include "world/weapon_record.h"

namespace {

// The first live game object of the name; one placed in the level's world
// (a copy of a package template) before the template's own.
CGameObject* FindLiveGameObject(uint32_t nameHash) {
  CGameObject* first = nullptr;
  VornObject* world = CLevelRender::Get().world_object;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    auto* object = dynamic_cast<CGameObject*>(o);
    if (object == nullptr || object->NameHash() != nameHash) continue;
    if (world != nullptr && object->TopmostAncestor() == world) return object;
    if (first == nullptr) first = object;
  }
  return first;
}

// The name hash of the child a damage-state object shows, 0 when none.
uint32_t ShownSubModel(const CGameObject* object) {
  for (VornBaseNode* child = object->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->IsType(kTypeVornObject) && (static_cast<VornObject*>(child)->flags & VornObject::kFlagHidden) == 0)
      return child->NameHash();
  }
  return 0;
}

void ListObjects(CConsole& console, uint32_t) {
  int count = 0;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    auto* object = dynamic_cast<CGameObject*>(o);
    if (object == nullptr) continue;
    console.Print("0x%08X %s id %u: hit points %d of %d, vulnerability %d", object->NameHash(),
                  object->GetClassName(), CSerializable::GetId(object), object->HitPoints(), object->MaxHitPoints(),
                  static_cast<int>(object->Vulnerability()));
    ++count;
  }
  console.Print("%d game objects", count);
}

CGameObject* ObjectArg(CConsole& console, const char* usage) {
  std::string name;
  if (console.GetArgCount() < 3 || !console.GetArgString(1, name)) {
    console.Print("usage: %s", usage);
    return nullptr;
  }
  CGameObject* object = FindLiveGameObject(ConsoleNameHash(name));
  if (object == nullptr) console.Print("no game object named %s", name.c_str());
  return object;
}

void SetObjectHitPoints(CConsole& console, uint32_t) {
  CGameObject* object = ObjectArg(console, "Object.HitPoints NAME HP [MAX]");
  if (object == nullptr) return;
  int hp = 0;
  int max = 100;
  if (!console.GetArgInt(2, hp) || hp < 0 || hp > 32767 ||
      (console.GetArgCount() > 3 && (!console.GetArgInt(3, max) || max < 1 || max > 32767))) {
    console.Print("Object.HitPoints: HP 0..32767, MAX 1..32767");
    return;
  }
  object->SetHitPoints(hp, max, 7);
  console.Print("0x%08X: hit points %d of %d, damage level %d", object->NameHash(), object->HitPoints(),
                object->MaxHitPoints(), object->DamageLevel());
}

void DamageObject(CConsole& console, uint32_t) {
  CGameObject* object = ObjectArg(console, "Object.Damage NAME AMOUNT");
  if (object == nullptr) return;
  int amount = 0;
  if (!console.GetArgInt(2, amount) || amount < 0) {
    console.Print("Object.Damage: AMOUNT must be 0 or more");
    return;
  }
  const bool accepted = object->Damage(CGameObject::kDamageScript, amount, 7, nullptr);
  console.Print("0x%08X: damage %d %s; hit points %d, damage level %d, sub-model 0x%08X%s", object->NameHash(), amount,
                accepted ? "taken" : "refused", object->HitPoints(), object->DamageLevel(), ShownSubModel(object),
                object->HitPoints() == 0 ? ", destroyed" : "");
}

void PrintWeaponRecord(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Weapon.Record NAME");
    return;
  }
  const int id = FindWeaponIdByName(ConsoleNameHash(name));
  const CWeaponRecord* r = GetWeaponRecord(id);
  if (r == nullptr) {
    console.Print("no weapon named %s", name.c_str());
    return;
  }
  console.Print("weapon %d %s: magazine %d, bullets %d, launcher %d, burst %d-%d, pause %g-%g, interval %g, damage %g, "
                "cycle %g, class %d",
                id, name.c_str(), r->magazineSize, r->bulletAmmoKind, r->launcherAmmoKind, r->burstMin, r->burstMax,
                static_cast<double>(r->pauseMin), static_cast<double>(r->pauseMax),
                static_cast<double>(r->shotInterval), static_cast<double>(r->damageRating),
                static_cast<double>(r->cycleTime), r->hudClass);
}

const bool g_world_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Object.List", "lists the game objects with hit points and vulnerability", console,
                            &ListObjects);
  CConsole::RegisterCommand("Object.HitPoints", "gives a game object hit points: Object.HitPoints NAME HP [MAX]",
                            console, &SetObjectHitPoints);
  CConsole::RegisterCommand("Object.Damage", "damages a game object by name: Object.Damage NAME AMOUNT", console,
                            &DamageObject);
  CConsole::RegisterCommand("Weapon.Record", "prints a weapon record: Weapon.Record NAME", console,
                            &PrintWeaponRecord);
  return true;
}();

}  // namespace
