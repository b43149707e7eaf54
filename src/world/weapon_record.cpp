/*
 * Holds the 36 weapon records and lets a level change them. The constant table is computed at
 * compile time: MakeRecord joins an identity row, a firing row and several per-id choices into one
 * record. The game's look-ups read g_records, a mutable copy of that table. ResetWeaponRecords
 * restores the copy and has to run before a level's chunks go through ApplyWeaponOverride, since
 * each override builds on the record as it then stands. Ids start at 1 and array indexes at 0, so
 * every access subtracts one.
 */
#include "world/weapon_record.h"

#include <array>
#include <cstring>
#include <string_view>

#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "rules/rules_services.h"
#include "world/weapon.h"

namespace {

constexpr const char* kLogWorld = "world";

constexpr uint32_t Hash(std::string_view text) { return CrcStringConst(text); }

// The printed rows of the table, one per weapon id.
struct IdentityRow {
  // The name is what override chunks are matched by; the key only selects the displayed text, so
  // several rows may share it.
  std::string_view name, key, model, flash, single, loop, end;
};
// A row's position is its weapon id less one: SAW stands at index 7 and is id 8. Inserting a row
// in the middle would shift all later ids, which the firing rows and the switches below also use.
// Names must differ, because the search by name stops at the first match.
constexpr IdentityRow kIdentity[kWeaponCount] = {
    {"M4", "WeaponNames.M4", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_Airstrike", "WeaponNames.M4", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_1", "WeaponNames.M4", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_2", "WeaponNames.M4", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_M203", "WeaponNames.M4M203", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_M203_1", "WeaponNames.M4M203", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_M203_2", "WeaponNames.M4M203", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"SAW", "WeaponNames.SAW", "US_SAW", "muzzle_flash_saw", "", "Weapons::wpn_saw_loop", "Weapons::wpn_saw_end"},
    {"HKG3", "WeaponNames.HKG3", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"HKG3_Airstrike", "WeaponNames.HKG3", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"HKG3_GRENADE", "WeaponNames.HKG3GR", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_MILES", "WeaponNames.M4", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M4_M203_MILES", "WeaponNames.M4", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"SAW_MILES", "WeaponNames.SAW", "US_SAW", "muzzle_flash_saw", "", "Weapons::wpn_saw_loop",
     "Weapons::wpn_saw_end"},
    {"AK47", "WeaponNames.AK47", "GB_wpn_AK47_01", "muzzle_flash_ak47", "Weapons::wpn_m4_sshot", "", ""},
    {"AK47_1", "WeaponNames.AK47", "GB_wpn_AK47_01", "muzzle_flash_ak47", "Weapons::wpn_m4_sshot", "", ""},
    {"AK47_2", "WeaponNames.AK47", "GB_wpn_AK47_01", "muzzle_flash_ak47", "Weapons::wpn_m4_sshot", "", ""},
    {"RPK", "WeaponNames.RPK", "US_SAW", "muzzle_flash_saw", "", "Weapons::wpn_saw_loop", "Weapons::wpn_saw_end"},
    {"RPG7", "WeaponNames.RPG7", "GB_wpn_RPG7_01", "", "", "", ""},
    {"RPG7_EMPTY", "WeaponNames.RPG7", "GB_wpn_RPG7_01", "", "", "", ""},
    {"RPG27", "WeaponNames.RPG27", "GB_wpn_RPG27_01", "", "", "", ""},
    {"M82A1", "WeaponNames.M82A1", "GB_wpn_M82A1_01", "muzzle_flash_ak47", "Weapons::wpn_m4_sshot", "", ""},
    {"M24", "WeaponNames.M24", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"M1014", "WeaponNames.M1014", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"SMAW", "WeaponNames.SMAW", "GB_wpn_RPG7_01", "", "", "", ""},
    {"MINI50", "WeaponNames.MINI50", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"HKPSG1", "WeaponNames.HKPSG1", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"DRAGUNOV", "WeaponNames.Dragunov", "GB_wpn_M4_grenade", "muzzle_flash_m4", "Weapons::wpn_m4_sshot", "", ""},
    {"SA7", "WeaponNames.SA7", "GB_wpn_RPG7_01", "", "", "", ""},
    {"HUMVEE_GUN", "WeaponNames.HMMVMG", "GB_wpn_EmplacedMK19_01", "muzzle_flash_crewserve", "Weapons::wpn_m4_sshot",
     "", ""},
    {"CREWSERVE", "WeaponNames.MG", "GB_wpn_EmplacedM2HB_01", "muzzle_flash_crewserve", "Weapons::wpn_m4_sshot", "",
     ""},
    {"PKMB", "WeaponNames.MG", "GB_wpn_EmplacedPKMB_01", "muzzle_flash_m4", "", "Weapons::wpn_tech_gun_loop",
     "Weapons::wpn_tech_gun_end"},
    {"BRADLEY_MACHINEGUN", "WeaponNames.BradleyMG", "Machinegun", "muzzle_flash_bradley", "",
     "Weapons::wpn_bradley_machinegun_loop", ""},
    {"BRADLEY_CANNON", "WeaponNames.BradleyCannon", "Cannon", "", "", "", ""},
    {"BMP_CANNON", "WeaponNames.BMPCannon", "Machinegun", "", "", "", ""},
    {"SMOKE_LAUNCHER", "WeaponNames.BMPCannon", "smoke_dischargers", "", "", "", ""},
};

// Ammunition and firing. Flags: L laser, U no ammunition use, M light machine
// gun, A airstrike, S scoped (a precision rifle), T random tracers, P rounds
// from the team's pool.
struct FiringRow {
  // For bullets and launcher, -1 means that the weapon has no such ammunition. A weapon with both,
  // such as kRifleGrenade, has a kind of 0 or more in each.
  int32_t magazine, bullets, launcher, burstMin, burstMax;
  float pauseMin, pauseMax, interval, impulse, damage;
  int32_t hudClass;
  std::string_view flags;
};
constexpr FiringRow kRifle{30, 0, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "T"};
constexpr FiringRow kRifleLaser{30, 0, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "LAT"};
constexpr FiringRow kRifleGrenade{30, 0, 6, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 2, "T"};
constexpr FiringRow kLauncher{0, -1, 7, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2, "P"};
constexpr FiringRow kMounted{30, 14, -1, 15, 15, 0.5f, 1.0f, 0.1f, 0.1f, 4.0f, 0, "UT"};
// Runs in the same order as kIdentity; the number after each row is the weapon id. The two tables
// are joined by position alone, so a row added to one needs its partner in the other.
constexpr FiringRow kFiring[kWeaponCount] = {
    kRifle,                                                               // 1
    kRifleLaser,                                                          // 2
    kRifle,                                                               // 3
    kRifle,                                                               // 4
    kRifleGrenade,                                                        // 5
    kRifleGrenade,                                                        // 6
    kRifleGrenade,                                                        // 7
    {200, 0, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 0, "M"},             // 8
    {20, 0, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "T"},              // 9
    {20, 0, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "LAT"},            // 10
    {20, 0, 6, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 2, "T"},               // 11
    kRifle,                                                               // 12
    kRifleGrenade,                                                        // 13
    {200, 0, -1, 15, 15, 0.5f, 1.0f, 0.1f, 0.1f, 1.0f, 0, "M"},           // 14
    {30, 1, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "T"},              // 15
    {30, 1, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "T"},              // 16
    {30, 1, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "T"},              // 17
    {200, 1, -1, 15, 15, 0.5f, 1.0f, 0.1f, 0.1f, 1.0f, 0, "M"},           // 18
    kLauncher,                                                            // 19
    kLauncher,                                                            // 20
    {0, -1, 8, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2, "LP"},              // 21
    {10, 9, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "ST"},             // 22
    {5, 2, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "ST"},              // 23
    {6, 10, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "T"},              // 24
    kLauncher,                                                            // 25
    {60, 12, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 0, "T"},             // 26
    {6, 10, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "ST"},             // 27
    {5, 2, -1, 3, 5, 0.5f, 1.0f, 0.2f, 0.1f, 1.0f, 1, "LST"},             // 28
    kLauncher,                                                            // 29
    kMounted,                                                             // 30
    kMounted,                                                             // 31
    {100, 14, -1, 15, 15, 0.5f, 1.0f, 0.1f, 0.1f, 4.0f, 0, "UT"},         // 32
    {30, 14, -1, 15, 15, 0.5f, 1.0f, 0.1f, 0.3f, 4.0f, 0, "UT"},          // 33
    {5, -1, 16, 5, 5, 0.5f, 1.0f, 0.1f, 0.1f, 4.0f, 2, ""},               // 34
    {1, -1, 17, 5, 5, 0.5f, 1.0f, 0.1f, 0.1f, 4.0f, 2, ""},               // 35
    {1, -1, 17, 5, 5, 0.5f, 1.0f, 0.1f, 0.1f, 4.0f, 2, ""},               // 36
};

struct LauncherRow {
  std::string_view projectile;
  float speed;
  int32_t kind;
  std::string_view sound, effect;
  int32_t perSalvo;
};
// Even without a launcher the salvo count is 1, not 0.
constexpr LauncherRow kNoLauncher{"", 0.0f, 0, "", "", 1};
constexpr LauncherRow kGrenadeLauncher{"GB_wpn_M203grenade_01", 25.0f, 3, "Weapons::wpn_m203_grenade_launch", "", 1};
constexpr LauncherRow kRocketLauncher{"GB_wpn_RPG7_rocket_01", 25.0f, 5, "Weapons::wpn_m203_grenade_launch", "", 1};

// The ids listed here are the ones whose firing row has a launcher kind other than -1. The two
// must change together, or a record would have launcher ammunition without a projectile, or the
// reverse.
constexpr LauncherRow LauncherOf(int id) {
  switch (id) {
    case 5: case 6: case 7: case 11: case 13: return kGrenadeLauncher;
    case 19: case 20: case 25: case 29: return kRocketLauncher;
    case 21: return {"GB_wpn_RPG27_rocket_01", 25.0f, 5, "Weapons::wpn_m203_grenade_launch", "", 1};
    case 34:
      return {"GB_wpn_M203grenade_01", 200.0f, 7, "Weapons::wpn_bradley_maingun_fire", "muzzle_flash_tank", 5};
    case 35: return {"GB_wpn_M203grenade_01", 200.0f, 8, "Weapons::tank_gun", "muzzle_flash_tank", 1};
    case 36: return {"GB_wpn_M203grenade_01", 100.0f, 2, "Vehicles::bradley_smoke", "muzzle_flash_tank", 4};
    default: return kNoLauncher;
  }
}

// Weapon-clip ids are base + 6 x action; -1 for every action without a base.
constexpr int32_t ClipBaseOf(int id) {
  // The exact ids and short ranges are tested first and 10 is what remains, for example for ids 1
  // to 7. Id 25 lies outside the 19 to 21 range and has a base of its own; from 29 upwards there
  // is no base.
  if (id == 15 || id == 16 || id == 17) return 11;
  if (id == 8 || id == 14 || id == 18) return 12;
  if (id >= 19 && id <= 21) return 13;
  if (id == 25) return 14;
  if (id == 22) return 15;
  if (id >= 29) return -1;
  return 10;
}

// Separate from ClipBaseOf: id 29 has no clip base there but gets launcher clip 8 here, while ids
// 34 to 36 have a launcher and no clip at all.
constexpr int32_t LauncherClipOf(int id) {
  switch (id) {
    case 5: case 6: case 7: case 11: case 13: case 29: return 8;
    case 19: case 20: case 21: case 25: return 9;
    default: return -1;
  }
}

// Flags are single letters looked up anywhere in the text, so their order is free: "LST" and "ST"
// both contain S.
constexpr bool Has(std::string_view flags, char flag) { return flags.find(flag) != std::string_view::npos; }

// The class of a weapon: the smoke dischargers are no weapon, the vehicles'
// guns are mounted, then by the firing row's flags and launcher.
constexpr int32_t ClassOf(int id, const FiringRow& fire) {
  // The order of the tests decides. Id 36 must be caught before the test for 30 and above, and ids
  // 34 and 35 have bullets of -1 but count as mounted because the id is tested before the bullets.
  // Id 22, with flags "ST", falls through to precision; id 19, with bullets of -1 and neither S
  // nor M, becomes a launcher.
  if (id == 36) return kWeaponClassNone;
  if (id >= 30) return kWeaponClassMounted;
  if (Has(fire.flags, 'S')) return kWeaponClassPrecision;
  if (Has(fire.flags, 'M')) return kWeaponClassMachineGun;
  if (fire.bullets < 0) return kWeaponClassLauncher;
  return kWeaponClassRifle;
}

// Expects an id from 1 to kWeaponCount. As the table is a compile-time constant, an index outside
// the rows would stop the build instead of reading past them.
constexpr CWeaponRecord MakeRecord(int id) {
  const IdentityRow& who = kIdentity[id - 1];
  const FiringRow& fire = kFiring[id - 1];
  const LauncherRow launch = LauncherOf(id);
  // The braces zero the plain fields and apply the defaults written in the struct. The shield
  // damage factor and the lethal flag are not set below and get their 1.0 and 0 here.
  CWeaponRecord r{};
  r.nameHash = Hash(who.name);
  r.magazineSize = fire.magazine;
  r.modelHash = Hash(who.model);
  r.hudNameHash = 0;
  r.hasLaser = Has(fire.flags, 'L') ? 1 : 0;
  r.noAmmoUse = Has(fire.flags, 'U') ? 1 : 0;
  r.lightMgFlag = Has(fire.flags, 'M') ? 1 : 0;
  r.precisionFireDisabled = 0;
  r.canCallAirstrike = Has(fire.flags, 'A') ? 1 : 0;
  r.isScoped = Has(fire.flags, 'S') ? 1 : 0;
  r.randomTracers = Has(fire.flags, 'T') ? 1 : 0;
  r.singleShotSound = Hash(who.single);
  r.loopSound = Hash(who.loop);
  r.endSound = Hash(who.end);
  r.muzzleFlashEffect = Hash(who.flash);
  r.bulletAmmoKind = fire.bullets;
  // Both modes start with the same burst; only a level override can make them differ.
  r.burstMin = r.burstMinMode1 = fire.burstMin;
  r.burstMax = r.burstMaxMode1 = fire.burstMax;
  r.pauseMin = fire.pauseMin;
  r.pauseMax = fire.pauseMax;
  r.shotInterval = fire.interval;
  r.impactImpulse = fire.impulse;
  r.damageRating = fire.damage;
  // The same start value for every weapon; an override replaces it and may then adjust it by game
  // mode.
  r.cycleTime = 2.5f;
  r.projectileModelHash = Hash(launch.projectile);
  r.launcherAmmoKind = fire.launcher;
  r.launchSpeed = launch.speed;
  r.launchKind = launch.kind;
  r.launchSound = Hash(launch.sound);
  r.launchEffect = Hash(launch.effect);
  r.launchesPerSalvo = launch.perSalvo;
  // Fills all seven entries with -1 first, so the branches below only write what differs. For ids
  // 31 and 32 the loop stops at six, which leaves the last entry at -1, as the list for id 30 does
  // explicitly.
  for (int32_t& pose : r.gunnerPose) pose = -1;
  if (id == 30) {
    constexpr int32_t poses[7] = {27, 27, 28, 27, 27, 28, -1};
    for (int i = 0; i < 7; ++i) r.gunnerPose[i] = poses[i];
  } else if (id == 31 || id == 32) {
    for (int i = 0; i < 6; ++i) r.gunnerPose[i] = 26;
  }
  const int32_t base = ClipBaseOf(id);
  // With base 11 (id 15) the five clips are 11, 17, 23, 29 and 35. A base of -1 is tested first,
  // since adding to it would give 5, 11 and so on, which look like real clip ids.
  for (int action = 0; action < 5; ++action) r.weaponClip[action] = base < 0 ? -1 : base + 6 * action;
  r.launcherClip = LauncherClipOf(id);
  // Yaw is 45 up to id 29, 30 for id 30, 15 for ids 31 and 32, and 0 from id 33 on. Pitch below
  // differs only in giving id 30 the same 15 as ids 31 and 32.
  r.aimLimitYaw = id >= 33 ? 0 : (id == 30 ? 30 : (id == 31 || id == 32 ? 15 : 45));
  r.aimLimitPitch = id >= 33 ? 0 : (id >= 30 ? 15 : 45);
  r.hudClass = fire.hudClass;
  r.displayNameKey = Hash(who.key);
  // Set for every weapon, scoped or not; isScoped is what tells them apart.
  r.scopeOverlayHash = Hash("HUD_wpn_sniping_01");
  r.hudScopeValue = 0.03f;
  r.weaponClass = ClassOf(id, fire);
  r.pooledAmmo = Has(fire.flags, 'P') ? 1 : 0;
  return r;
}

constexpr std::array<CWeaponRecord, kWeaponCount> MakeTable() {
  std::array<CWeaponRecord, kWeaponCount> table{};
  for (int id = 1; id <= kWeaponCount; ++id) table[static_cast<size_t>(id - 1)] = MakeRecord(id);
  return table;
}

// Being constexpr, the table exists before any code runs, which lets the checks below read it and
// lets the working copy start from it without depending on initialization order.
constexpr std::array<CWeaponRecord, kWeaponCount> kBuiltIn = MakeTable();

// The working copy the game reads; static storage, filled from the constant
// table before main runs and again at each level start.
std::array<CWeaponRecord, kWeaponCount> g_records = kBuiltIn;

// These checks pin sample rows, so a shifted table fails to compile. Index 7 is id 8, and index 21
// is id 22.
static_assert(kBuiltIn[7].nameHash == CrcStringConst("SAW"));
// Id 22 has clip base 15, and its last action is number 4: 15 + 6 x 4 = 39.
static_assert(kBuiltIn[21].weaponClip[4] == 39);
static_assert(kBuiltIn[21].weaponClass == kWeaponClassPrecision && kBuiltIn[21].pooledAmmo == 0);
static_assert(kBuiltIn[18].weaponClass == kWeaponClassLauncher && kBuiltIn[18].pooledAmmo == 1);
static_assert(kBuiltIn[35].weaponClass == kWeaponClassNone);

// Both bounds are allowed values.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
// NaN fails both comparisons.
bool InRange(float value, float low, float high) { return value >= low && value <= high; }

// The first field of an overridden record outside its range, or null.
const char* FieldOutOfRange(const CWeaponRecord& r) {
  // Only counts, angles, times and other measured values are tested; hashes and flag bytes pass
  // unchecked. The text returned is put into the sentence "its ... is out of range", so it must
  // read as a noun phrase.
  if (!InRange(r.magazineSize, 0, kMaxWeaponMagazine)) return "magazine size";
  if (!InRange(r.aimLimitYaw, 0, kMaxWeaponAimLimit)) return "yaw limit";
  if (!InRange(r.aimLimitPitch, 0, kMaxWeaponAimLimit)) return "pitch limit";
  if (!InRange(r.burstMin, 0, kMaxWeaponBurst) || !InRange(r.burstMax, 0, kMaxWeaponBurst)) return "burst";
  if (!InRange(r.burstMinMode1, 0, kMaxWeaponBurst) || !InRange(r.burstMaxMode1, 0, kMaxWeaponBurst))
    return "second mode's burst";
  if (!InRange(r.pauseMin, 0.0f, kMaxWeaponTime) || !InRange(r.pauseMax, 0.0f, kMaxWeaponTime))
    return "pause";
  if (!InRange(r.shotInterval, 0.0f, kMaxWeaponTime)) return "shot interval";
  if (!InRange(r.damageRating, 0.0f, kMaxWeaponDamage)) return "damage rating";
  if (!InRange(r.cycleTime, 0.0f, kMaxWeaponTime)) return "cycle time";
  if (!InRange(r.hudScopeValue, 0.0f, kMaxWeaponScope)) return "scope value";
  if (!InRange(r.launchSpeed, 0.0f, kMaxWeaponLaunchSpeed)) return "launch speed";
  return nullptr;
}

const char* LevelFileOf(const WeaponChunkSource& source) {
  // Gives the log's %s a printable string when the name is null or empty. The null test has to
  // come first, as the second one reads a character.
  return source.levelFile != nullptr && source.levelFile[0] != '\0' ? source.levelFile : "(level file)";
}

}  // namespace

// The pointer leads into constant data, so its values do not change when a level overrides the
// weapon.
const CWeaponRecord* GetBuiltInWeaponRecord(int id) {
  return id >= 1 && id <= kWeaponCount ? &kBuiltIn[static_cast<size_t>(id - 1)] : nullptr;
}

// The pointer stays valid for the whole run, because the array never moves, but the values behind
// it change with a reset or an override. Code that needs a steady value should copy it.
const CWeaponRecord* GetWeaponRecord(int id) {
  return id >= 1 && id <= kWeaponCount ? &g_records[static_cast<size_t>(id - 1)] : nullptr;
}

// Searches the working copy, yet overrides cannot rename a weapon, since they never write
// nameHash. The result 0 is free to mean "none" because ids start at 1.
int FindWeaponIdByName(uint32_t nameHash) {
  for (int id = 1; id <= kWeaponCount; ++id) {
    if (g_records[static_cast<size_t>(id - 1)].nameHash == nameHash) return id;
  }
  return 0;
}

int32_t GetAmmoKind(int id, bool launcher) {
  const CWeaponRecord* record = GetWeaponRecord(id);
  // The records also use -1 for missing ammunition, so a caller cannot tell an unknown id from a
  // weapon without that kind.
  if (record == nullptr) return -1;
  return launcher ? record->launcherAmmoKind : record->bulletAmmoKind;
}

int32_t GetHudClass(const CWeapon* weapon) {
  const CWeaponRecord* record = weapon != nullptr ? GetWeaponRecord(weapon->weaponId) : nullptr;
  // The fallback 0 is also the class of the automatic weapons, so the result alone does not show
  // that a record was found.
  return record != nullptr ? record->hudClass : 0;
}

uint32_t GetDisplayNameKey(const CWeapon* weapon) {
  const CWeaponRecord* record = weapon != nullptr ? GetWeaponRecord(weapon->weaponId) : nullptr;
  return record != nullptr ? record->displayNameKey : 0;
}

// Copies all records in place, so pointers handed out earlier remain usable and show the built-in
// values again.
void ResetWeaponRecords() { g_records = kBuiltIn; }

WeaponOverrideResult ApplyWeaponOverride(const uint8_t* payload, uint32_t length, const WeaponChunkSource& source) {
  // Must come before any read: the last field below starts at byte 104 and takes four bytes, which
  // ends exactly at 108. A longer payload is accepted and its extra bytes are ignored.
  if (payload == nullptr || length < kWeaponOverrideBytes) {
    LOG_WARN(kLogWorld, "%s: weapon chunk at offset %u refused: %u bytes, a weapon override needs %u",
             LevelFileOf(source), source.offset, payload != nullptr ? length : 0u, kWeaponOverrideBytes);
    return WeaponOverrideResult::kTooShort;
  }
  // The first word names the weapon. The following word, bytes 4 to 7, is not read.
  const uint32_t name = LoadLE32(payload);
  const int id = FindWeaponIdByName(name);
  // Logged at debug level only, unlike the two refusals, which are warnings.
  if (id == 0) {
    LOG_DEBUG(kLogWorld, "%s: weapon chunk at offset %u names no weapon (0x%08X); nothing changes",
              LevelFileOf(source), source.offset, name);
    return WeaponOverrideResult::kUnknownWeapon;
  }
  // Read into a copy, which replaces the record only when every field is in
  // its range.
  CWeaponRecord r = g_records[static_cast<size_t>(id - 1)];
  const uint8_t* p = payload;
  // The word is unsigned in the file. One with its top bit set turns negative here, such as
  // 0xFFFFFFFF into -1, and then fails the lower bound of 0 in FieldOutOfRange.
  r.magazineSize = static_cast<int32_t>(LoadLE32(p + 8));
  r.modelHash = LoadLE32(p + 12);
  r.hudNameHash = LoadLE32(p + 16);
  // The two flags are single bytes at 20 and 21. The next field starts at 24, so bytes 22 and 23
  // are skipped.
  r.hasLaser = p[20];
  r.noAmmoUse = p[21];
  r.aimLimitYaw = static_cast<int32_t>(LoadLE32(p + 24));
  r.aimLimitPitch = static_cast<int32_t>(LoadLE32(p + 28));
  // The chunk supplies only the low byte of this 16-bit field; the mask keeps the high byte as it
  // was.
  r.randomTracers = static_cast<uint16_t>((r.randomTracers & 0xFF00u) | p[32]);
  r.singleShotSound = LoadLE32(p + 36);
  r.loopSound = LoadLE32(p + 40);
  r.endSound = LoadLE32(p + 44);
  r.muzzleFlashEffect = LoadLE32(p + 48);
  r.burstMin = static_cast<int32_t>(LoadLE32(p + 52));
  r.burstMax = static_cast<int32_t>(LoadLE32(p + 56));
  r.burstMinMode1 = static_cast<int32_t>(LoadLE32(p + 60));
  r.burstMaxMode1 = static_cast<int32_t>(LoadLE32(p + 64));
  r.pauseMin = LoadLEF32(p + 68);
  r.pauseMax = LoadLEF32(p + 72);
  r.shotInterval = LoadLEF32(p + 76);
  r.damageRating = LoadLEF32(p + 80);
  r.cycleTime = LoadLEF32(p + 84);
  r.scopeOverlayHash = LoadLE32(p + 88);
  r.hudScopeValue = LoadLEF32(p + 92);
  r.projectileModelHash = LoadLE32(p + 96);
  r.launchSpeed = LoadLEF32(p + 100);
  r.launchSound = LoadLE32(p + 104);
  // Runs on the local copy, so returning here leaves the weapon's record untouched, including the
  // fields that were in range.
  if (const char* field = FieldOutOfRange(r)) {
    LOG_WARN(kLogWorld,
             "%s: weapon chunk at offset %u refused: its %s is out of range; weapon %d keeps its values",
             LevelFileOf(source), source.offset, field, id);
    return WeaponOverrideResult::kOutOfRange;
  }

  // The cycle time by the game mode (the difficulty word, 0 to 2) and the
  // campaign's flag.
  const uint32_t mode = CSideRelations::Get().difficulty;
  const bool versus = CCampaignList::Get().IsCurrentCampaignFlagged();
  // Compares with names from the constant table. As names are never overridden, this amounts to a
  // test on the weapon id.
  auto builtInName = [](int builtInId) { return kBuiltIn[static_cast<size_t>(builtInId - 1)].nameHash; };
  // In mode 0 or a flagged campaign the chunk's cycle time stands, except that a flagged campaign
  // gives id 28 a time of 2.0. The flag wins over the mode: with it set, modes 1 and 2 do not
  // reach the branch below.
  if (mode == 0 || versus) {
    if (versus && r.nameHash == builtInName(28)) r.cycleTime = 2.0f;
  } else if (mode == 1 || mode == 2) {
    // In modes 1 and 2 these ids get a fixed time whatever the chunk says: a chunk giving id 15 a
    // cycle of 4.0 ends with 2.0, and id 3 ends with 3.0. Other weapons keep the chunk's value. A
    // weapon without a chunk never gets here and stays at its built-in 2.5.
    if (r.nameHash == builtInName(1) || r.nameHash == builtInName(2) || r.nameHash == builtInName(15) ||
        r.nameHash == builtInName(9) || r.nameHash == builtInName(10)) {
      r.cycleTime = 2.0f;
    } else if (r.nameHash == builtInName(3)) {
      r.cycleTime = 3.0f;
    }
  }
  LOG_DEBUG(kLogWorld, "%s: weapon chunk at offset %u overrides weapon %d (magazine %d, damage %g, cycle %g)",
            LevelFileOf(source), source.offset, id, r.magazineSize, static_cast<double>(r.damageRating),
            static_cast<double>(r.cycleTime));
  // The only write to the working table in this function, made once all fields are checked and the
  // cycle time is settled, so a record is never left half changed.
  g_records[static_cast<size_t>(id - 1)] = r;
  return WeaponOverrideResult::kApplied;
}
