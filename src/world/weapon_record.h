#pragma once
// Weapon records: the static description of every weapon of the game, from a
// rifle to a vehicle cannon and a vehicle's smoke dischargers. The 36 records
// form the weapon table; a weapon id (1 to 36) indexes it, id 0 has no
// record.
//
// The built-in values are a constant table. Look-ups read a working copy in
// static storage (it outlives every engine-heap reset); a level changes the
// copy with its "WEPN" chunks, and the copy is restored from the constant
// table at each level start before they apply, so a level never inherits the
// overrides of the one before it.
#include <cstddef>
#include <cstdint>

class CWeapon;

struct CWeaponRecord {
  uint32_t nameHash;     // CrcString of the weapon name
  int32_t magazineSize;  // cartridges in a full magazine
  uint32_t modelHash;    // the weapon's model template
  uint32_t hudNameHash;  // read by the HUD's weapon panel; set only by overrides
  uint8_t hasLaser;      // a laser on the "muzzle" locator
  uint8_t noAmmoUse;     // a bullet shot consumes nothing
  uint8_t lightMgFlag;   // the light machine guns
  uint8_t precisionFireDisabled;
  uint8_t canCallAirstrike;
  uint8_t isScoped;        // sniper rifles
  uint16_t randomTracers;  // not 0: 30 % of bullet shots draw a tracer
  uint32_t singleShotSound;
  uint32_t loopSound;
  uint32_t endSound;
  uint32_t muzzleFlashEffect;
  int32_t bulletAmmoKind;  // 0 to 17, -1 for a pure launcher
  int32_t burstMin;
  int32_t burstMax;
  int32_t burstMinMode1;
  int32_t burstMaxMode1;
  float pauseMin;
  float pauseMax;
  float shotInterval;
  float impactImpulse;
  float damageRating;
  float cycleTime;
  uint32_t projectileModelHash;  // 0: no launcher
  int32_t launcherAmmoKind;      // -1: none
  float launchSpeed;
  int32_t launchKind;
  uint32_t launchSound;
  uint32_t launchEffect;
  int32_t launchesPerSalvo;
  int32_t gunnerPose[7];
  int32_t weaponClip[5];
  int32_t launcherClip;
  int32_t aimLimitYaw;    // degrees
  int32_t aimLimitPitch;  // degrees
  int32_t hudClass;       // 0 automatic, 1 rifle, 2 launcher
  uint32_t displayNameKey;
  uint32_t scopeOverlayHash;
  float hudScopeValue;
  // Read by the combat rules when a burst lands: the factor of the shield
  // damage it does and a flag that forbids lethal hits. The level's weapon
  // chunk does not carry them; every built-in record has 1.0 and 0.
  float shield_damage_factor = 1.0f;
  uint8_t no_lethal = 0;
  // The weapon's class: kWeaponClassNone for a device that is no weapon,
  // kWeaponClassPrecision for the precision rifles. The level's weapon chunk
  // does not carry it.
  int32_t weaponClass = 0;
  // Its rounds come from the team's pool (the launchers' rockets), not with
  // the magazine the soldier carries.
  uint8_t pooledAmmo = 0;
};

inline constexpr int kWeaponCount = 36;
// Weapon classes of the records.
inline constexpr int32_t kWeaponClassNone = -1;
inline constexpr int32_t kWeaponClassRifle = 0;
inline constexpr int32_t kWeaponClassMachineGun = 1;
inline constexpr int32_t kWeaponClassLauncher = 2;
inline constexpr int32_t kWeaponClassMounted = 3;
inline constexpr int32_t kWeaponClassPrecision = 6;
// The 32-bit tag of a level's weapon chunk ("WEPN").
inline constexpr uint32_t kWeaponChunkTag = 0x5745504Eu;
// Bytes of a weapon chunk's payload.
inline constexpr uint32_t kWeaponOverrideBytes = 108;

// The built-in record of weapon `id` (1 to 36), as the constant table holds
// it; null for any other id.
const CWeaponRecord* GetBuiltInWeaponRecord(int id);

// The working record of weapon `id`; null for 0 and for ids outside 1..36.
const CWeaponRecord* GetWeaponRecord(int id);
// The first id (1 to 36) whose record carries the name hash; 0 when none.
int FindWeaponIdByName(uint32_t nameHash);
// The launcher's ammunition kind with the flag set, else the bullets'; -1
// for an id without a record.
int32_t GetAmmoKind(int id, bool launcher);
// The record fields of a weapon's id; 0 for a weapon without a record.
int32_t GetHudClass(const CWeapon* weapon);
uint32_t GetDisplayNameKey(const CWeapon* weapon);

// Puts every working record back to its built-in values (each level start,
// before the level's weapon chunks apply).
void ResetWeaponRecords();

// Where a weapon chunk came from, for the messages about it.
struct WeaponChunkSource {
  const char* levelFile = nullptr;  // the level object file's name
  uint32_t offset = 0;              // of the chunk in that file
};

enum class WeaponOverrideResult {
  kApplied,
  kUnknownWeapon,  // no record has the payload's name hash: nothing changes
  kTooShort,       // fewer than 108 bytes: refused, nothing changes
  kOutOfRange,     // a field outside its range: refused, nothing changes
};

// The ranges a weapon chunk's fields must keep (bounds included); times are
// seconds, angles degrees, speeds metres a second.
inline constexpr int32_t kMaxWeaponMagazine = 10000;
inline constexpr int32_t kMaxWeaponBurst = 1000;
inline constexpr int32_t kMaxWeaponAimLimit = 180;
inline constexpr float kMaxWeaponTime = 60.0f;
inline constexpr float kMaxWeaponDamage = 1000.0f;
inline constexpr float kMaxWeaponScope = 1.0f;
inline constexpr float kMaxWeaponLaunchSpeed = 1000.0f;

// Applies one weapon chunk's payload (little-endian, 108 bytes) to the
// record its first word names, then sets that record's cycle time by the
// game mode. A chunk whose counts, angles or values lie outside the ranges
// above (a value that is not a finite number among them) is refused whole.
// Logs what it did, naming the level file and the chunk.
WeaponOverrideResult ApplyWeaponOverride(const uint8_t* payload, uint32_t length,
                                         const WeaponChunkSource& source = {});
// The level start's name for the same step.
inline void PlaceWeapon(const uint8_t* payload, uint32_t length, const WeaponChunkSource& source = {}) {
  ApplyWeaponOverride(payload, length, source);
}
