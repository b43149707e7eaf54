/*
 * Builds weapons in two ways, by instancing the record's model under a new weapon or by wrapping a
 * weapon around a node of a loaded scene, then keeps their ammunition and saved state. Both ways
 * construct the object with ids off and, once the model hangs under it, look up the muzzle and
 * shell nodes that later calls read. The record found from the id drives most of the rest, and
 * methods that need it return a neutral value when it is null. Rounds move from the pool into the
 * magazine or launcher counts, and the two save passes walk the same fields in the same order.
 */
#include "world/weapon.h"

#include "core/debug/stand_in.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "app/level/package_contents.h"
#include "effects/impacts/impact_manager.h"
#include "effects/weapon_laser.h"
#include "audio/positional_sound.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/ammo_pool.h"
#include "world/projectile.h"
#include "world/weapon_record.h"

namespace {

// Copies the bit pattern instead of converting the number, so a saved float comes back exactly
// through BitsFloat.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool IsRifleGrenadeWeapon(int id) { return id == 5 || id == 6 || id == 7 || id == 11 || id == 13; }

}  // namespace

// The root itself is not tested, only what lies below it. A node with the right hash but another
// type is passed over, yet its children are still searched. Hash 0 finds nothing.
VornObject* FindNodeInTree(VornBaseNode* root, uint32_t nameHash) {
  if (root == nullptr || nameHash == 0) return nullptr;
  for (VornBaseNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->NameHash() == nameHash && child->IsType(kTypeVornObject))
      return static_cast<VornObject*>(child);
    if (VornObject* found = FindNodeInTree(child, nameHash)) return found;
  }
  return nullptr;
}

// Compares the exact class name, so a class derived from one of these matches only if its own name
// is listed here.
bool IsCoreObject(const CSerializable* object) {
  if (object == nullptr) return false;
  const std::string_view name = object->GetClassName();
  return name == "CCore" || name == "CSoldierCore" || name == "CCivilianCore" || name == "CVehicleCore";
}

// Id 0 starts with an empty magazine even if it has a record; other ids with a record start full.
CWeapon::CWeapon(int id) : weaponId(id), record(GetWeaponRecord(id)) {
  if (id != 0 && record != nullptr) magazineCount = record->magazineSize;
}

// The laser effect belongs to the impact manager's list, so it is told to let go of the weapon and
// is not deleted here.
CWeapon::~CWeapon() {
  if (soundSource != nullptr) soundSource->Release();
  if (laserEffect != nullptr) laserEffect->DropWeapon();
}

void CWeapon::SetLaserOn(bool on) {
  if (laserEffect != nullptr) laserEffect->SetEnabled(on);
}
bool CWeapon::IsLaserOn() const { return laserEffect != nullptr && laserEffect->IsOn(); }
Vector3 CWeapon::GetLaserPoint() const {
  return laserEffect != nullptr ? laserEffect->Point() : Vector3{0.0f, 0.0f, 0.0f};
}

// The id is checked before anything is allocated. The guard's scope ends before LoadModel, so only
// the weapon's own construction runs with ids off.
CWeapon* CWeapon::Create(int id) {
  if (GetWeaponRecord(id) == nullptr) return nullptr;
  CWeapon* weapon;
  {
    // A carried weapon is saved with its holder, never by itself.
    CSerializableIdsOff ids_off;
    weapon = new CWeapon(id);
  }
  weapon->LoadModel();
  return weapon;
}

CWeapon* CWeapon::CreateFromScene(uint32_t nameHash, VornObject* scene) {
  const int id = FindWeaponIdByName(nameHash);
  if (id == 0 || scene == nullptr) return nullptr;
  CWeapon* weapon;
  {
    CSerializableIdsOff ids_off;
    weapon = new CWeapon(id);
  }
  if (!weapon->AttachModel(scene)) {
    weapon->Release();
    return nullptr;
  }
  return weapon;
}

// The weapon is hung on the model's parent first, because that parent can no longer be read from
// the model once it is detached.
bool CWeapon::AttachModel(VornObject* scene) {
  if (record == nullptr || scene == nullptr) return false;
  VornObject* model = FindNodeInTree(scene, record->modelHash);
  if (model == nullptr || model->Parent() == nullptr) return false;
  AttachTo(model->Parent());
  model->AddRef();  // kept while it moves from its parent to the weapon
  model->Detach();
  model->AttachTo(this);
  model->Release();
  // The weapon takes over the model's local matrix and the model gets the identity, so the model
  // stays where it was. Elements 0, 5, 10 and 15 are the diagonal, hence the test on i % 5.
  Local() = model->Local();
  float* m = model->Local().m;
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  UpdateWorldMatrix(true);
  SetNameHash(record->nameHash);
  // These searches start at the weapon, so they find the nodes only after the model has been hung
  // under it.
  muzzleNode = FindNodeInTree(this, CrcStringConst("muzzle"));
  if (muzzleNode == nullptr) muzzleNode = FindNodeInTree(this, CrcStringConst("CannonBarrelFlashBig"));
  shellNode = FindNodeInTree(this, CrcStringConst("shell"));
  spread = 0.0f;
  return true;
}

// The fallback is static because the result is a reference that must outlive the call.
const Matrix44& CWeapon::GetMuzzleMatrix() const {
  static const Matrix44 kNone{};
  return muzzleNode != nullptr ? muzzleNode->world : kNone;
}

CWeapon* CWeapon::CreateByName(uint32_t nameHash) {
  const int id = FindWeaponIdByName(nameHash);
  return id != 0 ? Create(id) : nullptr;
}

void CWeapon::LoadModel() {
  if (record == nullptr) return;
  AttachNamedTemplate(this, record->modelHash, true);
  // Clears any offset the template's first node carries, so the model sits exactly at the weapon's
  // origin.
  if (auto* first = FirstChild(); first != nullptr && first->IsType(kTypeVornObject)) {
    float* m = static_cast<VornObject*>(first)->Local().m;
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  SetNameHash(record->nameHash);
  muzzleNode = FindNodeInTree(this, CrcStringConst("muzzle"));
  shellNode = FindNodeInTree(this, CrcStringConst("shell"));
  // A model without the named node is left as it is.
  auto hide = [this](uint32_t name) {
    if (VornObject* node = FindNodeInTree(this, name)) node->flags |= VornObject::kFlagHidden;
  };
  if (weaponId <= 4 || weaponId == 9 || weaponId == 10) hide(CrcStringConst("grenade"));
  if (weaponId == 22) hide(CrcStringConst("bipod_open"));
  // From here GetLoaded(-1) reports the launcher count for such a weapon, not the magazine.
  if (IsLauncherOnly()) fireMode = kFireModeLauncher;
  // 5. The laser on the muzzle, switched off, in the impact manager's list.
  if (muzzleNode != nullptr && record->hasLaser != 0 && laserEffect == nullptr) {
    muzzleNode->flags &= ~VornObject::kFlagHidden;
    // The null test on laserEffect above keeps a second LoadModel from adding another laser to the
    // manager's list.
    laserEffect = new CWeaponLaser(this, muzzleNode);
    CImpactManager::Get().AddEnvironmentEffect(laserEffect);
  }
  burstUnit = nullptr;
  spread = 0.0f;
}

// A bullet ammunition kind of -1 marks a record that has no bullets to fire.
bool CWeapon::IsLauncherOnly() const { return record != nullptr && record->bulletAmmoKind == -1; }

bool CWeapon::IsUnclassedWeapon() const { return record != nullptr && record->weaponClass == kWeaponClassNone; }

int32_t CWeapon::GetWeaponClip(int action) const {
  if (record == nullptr || action < 0 || action > 4) return -1;
  if (IsRifleGrenadeWeapon(weaponId) && fireMode == kFireModeLauncher) return -1;
  return record->weaponClip[action];
}

int32_t CWeapon::GetGunnerPose(int index) const {
  if (record == nullptr || index < 0 || index > 6) return -1;
  return record->gunnerPose[index];
}

int32_t CWeapon::GetMagazineSize() const { return record != nullptr ? record->magazineSize : 0; }

// Takes what is missing or what the pool has, whichever is less. With a magazine of 30 holding 12
// and 10 rounds in the pool, 18 are needed, 10 are taken and the magazine ends at 22.
void CWeapon::Reload() {
  if (ammoPool == nullptr || record == nullptr) return;
  const int32_t needed = GetMagazineSize() - magazineCount;
  if (needed <= 0) return;
  const int32_t available = ammoPool->GetCount(record->bulletAmmoKind);
  const int32_t take = needed < available ? needed : available;
  if (take <= 0) return;
  ammoPool->Consume(record->bulletAmmoKind, take);
  magazineCount += take;
}

// Values other than 0 and 1 all follow the fire mode, not just -1.
int32_t CWeapon::GetLoaded(int which) const {
  if (which == 0) return magazineCount;
  if (which == 1) return launcherLoaded;
  return fireMode == kFireModeLauncher ? launcherLoaded : magazineCount;
}

// The projectile is kept by id, not by pointer, so one that has since gone is looked up as null
// instead of leaving a dangling pointer.
void CWeapon::SetLoadedProjectile(CProjectile* projectile) {
  launcherLoaded = 1;
  if (ammoPool != nullptr && record != nullptr) ammoPool->Consume(record->launcherAmmoKind, 1);
  loadedProjectileId = projectile != nullptr ? CSerializable::GetId(projectile) : 0;
  // The loaded projectile hangs on the muzzle until it is fired.
  if (projectile != nullptr && muzzleNode != nullptr) projectile->SetAnchorNode(muzzleNode);
}

CProjectile* CWeapon::LoadedProjectile() const {
  CSerializable* object = loadedProjectileId != 0 ? CSerializable::FindById(loadedProjectileId) : nullptr;
  // The class name is checked before the static_cast, since the lookup returns a general
  // serializable object.
  return object != nullptr && std::string_view(object->GetClassName()) == "CProjectile"
             ? static_cast<CProjectile*>(object)
             : nullptr;
}

// Pass 5 must read in exactly the order pass 4 writes; a field added to one branch needs its twin
// at the same place in the other.
void CWeapon::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(magazineCount), 32);
    stream.WriteBits(static_cast<uint32_t>(launcherLoaded), 32);
    stream.WriteBits(static_cast<uint32_t>(fireMode), 32);
    stream.WriteBits(static_cast<uint32_t>(shotsLeft), 32);
    stream.WriteBits(FloatBits(shotTimer), 32);
    stream.WriteBits(FloatBits(burstPause), 32);
    for (float v : burstTarget) stream.WriteBits(FloatBits(v), 32);
    stream.WriteBits(FloatBits(spread), 32);
    WriteObjectRef(stream, LoadedProjectile());
    // The burst clock and the unit fired at: without them a loaded burst
    // would end at once and start again on the next shot.
    stream.WriteBits(FloatBits(burstTimer), 32);
    WriteObjectRef(stream, burstUnit);
  } else if (pass == 5) {
    magazineCount = static_cast<int32_t>(stream.ReadBits(32));
    launcherLoaded = static_cast<int32_t>(stream.ReadBits(32));
    fireMode = static_cast<int32_t>(stream.ReadBits(32));
    shotsLeft = static_cast<int32_t>(stream.ReadBits(32));
    shotTimer = BitsFloat(stream.ReadBits(32));
    burstPause = BitsFloat(stream.ReadBits(32));
    for (float& v : burstTarget) v = BitsFloat(stream.ReadBits(32));
    spread = BitsFloat(stream.ReadBits(32));
    // The reference is read even if it is then dropped, so that the stream stands at the burst
    // clock afterwards.
    CSerializable* loaded = ReadObjectRef(stream);
    const bool is_projectile = loaded != nullptr && std::string_view(loaded->GetClassName()) == "CProjectile";
    loadedProjectileId = is_projectile ? CSerializable::GetId(loaded) : 0;
    const float timer = BitsFloat(stream.ReadBits(32));
    // A NaN clock would never compare as run out and an infinite one would never count down, so
    // Update could not end the burst; both become 0.
    burstTimer = std::isfinite(timer) ? timer : 0.0f;
    // A null reference or an object that is not a game object gives a null unit.
    burstUnit = dynamic_cast<CGameObject*>(ReadObjectRef(stream));
  }
}
