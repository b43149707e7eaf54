#pragma once
// Weapons in the world: CWeapon is a game object carrying a weapon id, its
// record, its magazine and launcher state, its burst state and the nodes of
// its model (CMountedWeapon, mounted_weapon.h, adds a gunner). Firing
// (bursts, shots, launches) belongs to the firing code; this holds the
// objects, their creation, reloading, loading a launcher and their saved
// state. The AI and the combat rules read the id, the record and the burst
// timers.
#include <cstdint>

#include "world/game_object.h"

class CAmmoPool;
class CProjectile;
class CSoundSource;
struct CWeaponRecord;

inline constexpr uint32_t kTypeCWeapon = CrcStringConst("CWeapon");

class CWeapon : public CGameObject {
 public:
  static constexpr int32_t kFireModeOne = 1;
  static constexpr int32_t kFireModePrecision = 2;
  static constexpr int32_t kFireModeLauncher = 3;
  // The weapon id of the "M82A1", whose target is never covered from.
  static constexpr int32_t kM82A1 = 22;

  explicit CWeapon(int weaponId);
  ~CWeapon() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCWeapon || CGameObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCWeapon; }
  const char* GetClassName() const override { return "CWeapon"; }
  // Pass 4 writes the magazine, launcher, fire mode, burst state and spread
  // (32 bits each), then a reference to the loaded projectile; pass 5 reads
  // them (a reference to anything but a projectile is dropped).
  void Serialize(CBitStream& stream, int pass) override;

  // A carried weapon (built with object ids off); null for an id without a
  // record.
  static CWeapon* Create(int weaponId);
  static CWeapon* CreateByName(uint32_t nameHash);
  // A weapon wrapped around a node that already hangs in a loaded model (a
  // vehicle's gun): the node named by the record's model takes the weapon's
  // place under its parent and hangs under the weapon. Built with object ids
  // off (the weapon is saved with its owner); null for a name without a
  // record or a scene without that node.
  static CWeapon* CreateFromScene(uint32_t nameHash, VornObject* scene);
  // The step of CreateFromScene that moves the model node under the weapon:
  // the weapon takes the node's local matrix and the node the identity; the
  // muzzle falls back to "CannonBarrelFlashBig". False when the scene has no
  // node of the record's model.
  bool AttachModel(VornObject* scene);

  bool IsLauncherOnly() const;
  // The weapon can be used now (it has its record).
  bool IsUsable() const { return record != nullptr; }
  // The weapon's record has no weapon class.
  bool IsUnclassedWeapon() const;
  virtual bool IsMounted() const { return false; }
  // The record's clip of an action (0 to 4); -1 for the rifle-grenade
  // weapons while the launcher is selected, and for an action out of range.
  int32_t GetWeaponClip(int action) const;
  int32_t GetGunnerPose(int index) const;

  // Instances the record's model under the weapon, names the weapon after
  // the record and finds its "muzzle" and "shell" nodes; hides the rifle
  // grenade of ids 1-4, 9, 10 and the open bipod of id 22.
  void LoadModel();

  void SetAmmoPool(CAmmoPool* pool) { ammoPool = pool; }
  void SetFireMode(int32_t mode) { fireMode = mode; }
  // Fills the magazine from the pool (nothing without a pool).
  void Reload();
  bool CanReload() const { return magazineCount < GetMagazineSize(); }
  // 0 the magazine, 1 the launcher, -1 by the fire mode.
  int32_t GetLoaded(int which) const;
  int32_t GetMagazineSize() const;
  // Loads a projectile in the launcher (one is taken from the pool's
  // launcher kind when there is a pool).
  void SetLoadedProjectile(CProjectile* projectile);
  // The laser of a record with one (made by LoadModel on the "muzzle"):
  // switched, asked and read through the weapon; off and (0, 0, 0) without.
  void SetLaserOn(bool on);
  bool IsLaserOn() const;
  Vector3 GetLaserPoint() const;
  // The muzzle node's world matrix; a shared all-zero matrix without one.
  const Matrix44& GetMuzzleMatrix() const;
  bool IsBurstRunning() const { return burstTimer > 0.0f; }
  bool IsFiringBurst() const { return burstTimer > burstPause; }
  // A burst runs or its pause has not yet run out: the weapon has just
  // fired (what frightens civilians).
  bool HasFiredRecently() const { return burstTimer > 0.0f; }

  // Firing (weapon_firing.cpp). A burst toward an aim point, with the sound
  // source its cues play on (may be null) and the unit it is fired at (may
  // be null); true when a burst starts or one is running with a shot due.
  bool StartBurst(const Vector3& aim, CSoundSource* source, CGameObject* targetUnit);
  // The one firing call of soldiers, vehicles and the AI: a burst toward the
  // point at the target's unit.
  bool Fire(const Vector3& point, CSoundSource* source, CGameObject* targetUnit) {
    return StartBurst(point, source, targetUnit);
  }
  // The burst clock, once a frame while the weapon is held.
  using VornObject::Update;
  virtual void Update(float seconds);
  void FireBurstShot();
  void FireOneShot();
  void EndBurst();
  // Lights the muzzle at a position; false (the light's use dropped) while
  // the weapon's node is hidden or excluded.
  bool UpdateMuzzleLight(const Vector3& position);
  void EjectShell();
  // The world position of the muzzle; the smoke launcher's "Smoke%d"
  // locators cycle with its salvo; (0, 0, 0) without either.
  Vector3 GetMuzzlePosition() const;
  // Loads the record's projectile at the muzzle for the owner; null for a
  // record without a projectile model.
  CProjectile* LaunchProjectile(CGameObject* owner);
  // Fires the loaded projectile at a target point; false without one.
  bool FireShot(CGameObject* owner, const Vector3& target);

  // The muzzle light: colour, position, radius, lifetime, elapsed time and
  // flags of the point light a shot lights, and its use count.
  struct MuzzleLight {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float lifetime = 0.0f;
    float elapsed = 0.0f;
    uint32_t flags = 0;
    int32_t uses = 0;
  };
  MuzzleLight muzzleLight;
  // The unit the running burst is fired at (not counted).
  CGameObject* burstUnit = nullptr;
  CSoundSource* soundSource = nullptr;
  uint32_t loopSoundHandle = 0;

  VornObject* muzzleNode = nullptr;
  VornObject* shellNode = nullptr;
  int32_t weaponId = 0;
  const CWeaponRecord* record = nullptr;
  int32_t magazineCount = 0;
  int32_t launcherLoaded = 0;
  CAmmoPool* ammoPool = nullptr;
  int32_t fireMode = 0;
  float spread = 0.0f;
  int32_t shotsLeft = 0;
  float shotTimer = 0.0f;
  float burstTimer = 0.0f;
  float burstPause = 0.0f;
  float burstTarget[3] = {0.0f, 0.0f, 0.0f};
  int32_t salvoCount = 0;
  int32_t salvoShot = 0;
  // The loaded projectile, held by its object id and looked up on use.
  uint32_t loadedProjectileId = 0;
  // The laser effect (owned by the impact manager's list), or null.
  class CWeaponLaser* laserEffect = nullptr;
  CProjectile* LoadedProjectile() const;
};

// A core (the lasting identity of a unit) by its class name.
bool IsCoreObject(const CSerializable* object);
// A node of a subtree by name hash (depth first), or null.
VornObject* FindNodeInTree(VornBaseNode* root, uint32_t nameHash);
