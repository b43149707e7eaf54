/*
 * Checks the weapon record table: the lookups, the built-in values, the overrides read from a
 * level's weapon chunk, and the reset. Override builds a raw chunk payload, ApplyWeaponOverride
 * merges it into the record whose name hash matches, and GetWeaponRecord shows the outcome next to
 * the untouched GetBuiltInWeaponRecord. The records, the mode held in CSideRelations and the log
 * sink are shared by the whole process, so the fixture sets them before a test and puts them back
 * after it. Refused chunks are judged three ways: by the result code, by a byte comparison with
 * the built-in record, and by the captured log text.
 */
#include "world/weapon_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "world/weapon.h"

namespace {

// A weapon chunk's payload: the name and the fields at their offsets.
std::vector<uint8_t> Override(const char* name, int32_t magazine, float cycle) {
  // Bytes that no line below writes stay 0, so the chunk carries 0 in those fields rather than
  // leaving them out.
  std::vector<uint8_t> p(kWeaponOverrideBytes, 0);
  auto put = [&](uint32_t at, uint32_t v) {
    // Stores the low byte first whatever the host's byte order: 0x12345678 at offset 16 becomes 78
    // 56 34 12.
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto putf = [&](uint32_t at, float f) {
    uint32_t v;
    // Copies the bit pattern; a cast would convert the number instead. 3.5f travels as 0x40600000.
    std::memcpy(&v, &f, 4);
    put(at, v);
  };
  put(0, CrcString(0, name));
  put(8, static_cast<uint32_t>(magazine));
  // The fixed values from here on differ from those of built-in weapon 1 (model GB_wpn_M4_grenade,
  // HUD name hash 0, no laser, burst 3 to 5), so a field that was not copied shows up as a
  // mismatch.
  put(12, CrcString(0, "GB_other_model"));
  put(16, 0x12345678u);
  p[20] = 1;     // laser
  p[21] = 1;     // no ammunition use
  put(24, 10);   // yaw
  put(28, 20);   // pitch
  p[32] = 0;     // tracers off
  put(52, 7);
  put(56, 9);
  putf(80, 3.5f);
  putf(84, cycle);
  putf(100, 40.0f);
  return p;
}

// Gives each test built-in records, mode 0 and an empty log. TearDown must remove the sink,
// because the lambda captures this and would outlive the fixture.
class WeaponRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWeaponRecords();
    CSideRelations::Get().difficulty = 0;
    SetLogLevel(LogLevel::Debug);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      // Other categories are dropped, so indexes such as log_[1] count only messages of the
      // "world" category.
      if (std::string(category) == "world") log_.push_back(text);
    });
  }
  void TearDown() override {
    ResetWeaponRecords();
    CSideRelations::Get().difficulty = 0;
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
  }
  std::vector<std::string> log_;
};

TEST_F(WeaponRecordTest, LooksUpByIdAndName) {
  // Valid ids run from 1 to kWeaponCount. Id 0 has no record, which is why FindWeaponIdByName can
  // return 0 for an unknown name.
  EXPECT_EQ(GetWeaponRecord(0), nullptr);
  EXPECT_EQ(GetWeaponRecord(37), nullptr);
  EXPECT_EQ(GetWeaponRecord(-1), nullptr);
  EXPECT_EQ(FindWeaponIdByName(CrcString(0, "SAW")), 8);
  EXPECT_EQ(FindWeaponIdByName(CrcString(0, "smoke_launcher")), 36);  // names fold case
  EXPECT_EQ(FindWeaponIdByName(CrcString(0, "NO_SUCH_GUN")), 0);
  // The flag picks the ammo column: for weapon 5, true gives the launcher kind 6 and false the
  // bullet kind 0. Kind 0 is therefore a real answer, and -1 stands for none, as for id 0.
  EXPECT_EQ(GetAmmoKind(5, true), 6);
  EXPECT_EQ(GetAmmoKind(5, false), 0);
  EXPECT_EQ(GetAmmoKind(19, false), -1);
  EXPECT_EQ(GetAmmoKind(0, false), -1);
}

TEST_F(WeaponRecordTest, BuiltInRecordsFollowThePrintedTables) {
  const CWeaponRecord* sniper = GetWeaponRecord(22);
  ASSERT_NE(sniper, nullptr);
  const int32_t clips[5] = {15, 21, 27, 33, 39};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sniper->weaponClip[i], clips[i]) << i;
  EXPECT_EQ(sniper->bulletAmmoKind, 9);
  EXPECT_EQ(sniper->isScoped, 1);
  EXPECT_EQ(sniper->randomTracers, 1);

  const CWeaponRecord* humvee = GetWeaponRecord(30);
  const int32_t poses[7] = {27, 27, 28, 27, 27, 28, -1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(humvee->gunnerPose[i], poses[i]) << i;
  EXPECT_EQ(humvee->aimLimitYaw, 30);
  EXPECT_EQ(humvee->aimLimitPitch, 15);
  EXPECT_EQ(humvee->noAmmoUse, 1);
  EXPECT_FLOAT_EQ(humvee->damageRating, 4.0f);

  // One line of expected values for a weapon id. The id is streamed into each check, since all
  // rows share the same expectations.
  struct Row {
    int id;
    int32_t magazine, bullets, launcher, burstMin, burstMax, hudClass, clip0, launcherClip;
    uint8_t laser, lightMg, airstrike;
  };
  const Row rows[] = {
      {1, 30, 0, -1, 3, 5, 1, 10, -1, 0, 0, 0},    {2, 30, 0, -1, 3, 5, 1, 10, -1, 1, 0, 1},
      {5, 30, 0, 6, 3, 5, 2, 10, 8, 0, 0, 0},      {8, 200, 0, -1, 3, 5, 0, 12, -1, 0, 1, 0},
      {14, 200, 0, -1, 15, 15, 0, 12, -1, 0, 1, 0}, {16, 30, 1, -1, 3, 5, 1, 11, -1, 0, 0, 0},
      {21, 0, -1, 8, 0, 0, 2, 13, 9, 1, 0, 0},     {25, 0, -1, 7, 0, 0, 2, 14, 9, 0, 0, 0},
      {29, 0, -1, 7, 0, 0, 2, -1, 8, 0, 0, 0},     {34, 5, -1, 16, 5, 5, 2, -1, -1, 0, 0, 0},
      {36, 1, -1, 17, 5, 5, 2, -1, -1, 0, 0, 0},
  };
  for (const Row& row : rows) {
    // Stops the test on a null record, because the checks below dereference it.
    const CWeaponRecord* r = GetWeaponRecord(row.id);
    ASSERT_NE(r, nullptr) << row.id;
    EXPECT_EQ(r->magazineSize, row.magazine) << row.id;
    EXPECT_EQ(r->bulletAmmoKind, row.bullets) << row.id;
    EXPECT_EQ(r->launcherAmmoKind, row.launcher) << row.id;
    EXPECT_EQ(r->burstMin, row.burstMin) << row.id;
    EXPECT_EQ(r->burstMaxMode1, row.burstMax) << row.id;
    EXPECT_EQ(r->hudClass, row.hudClass) << row.id;
    EXPECT_EQ(r->weaponClip[0], row.clip0) << row.id;
    EXPECT_EQ(r->launcherClip, row.launcherClip) << row.id;
    EXPECT_EQ(r->hasLaser, row.laser) << row.id;
    EXPECT_EQ(r->lightMgFlag, row.lightMg) << row.id;
    EXPECT_EQ(r->canCallAirstrike, row.airstrike) << row.id;
  }
  const CWeaponRecord* smoke = GetWeaponRecord(36);
  EXPECT_EQ(smoke->launchKind, 2);
  EXPECT_EQ(smoke->launchesPerSalvo, 4);
  EXPECT_FLOAT_EQ(smoke->launchSpeed, 100.0f);
  EXPECT_EQ(smoke->launchSound, CrcString(0, "Vehicles::bradley_smoke"));
  EXPECT_EQ(smoke->launchEffect, CrcString(0, "muzzle_flash_tank"));
  EXPECT_EQ(GetWeaponRecord(8)->singleShotSound, 0u);
  EXPECT_EQ(GetWeaponRecord(8)->loopSound, CrcString(0, "Weapons::wpn_saw_loop"));
  EXPECT_EQ(GetWeaponRecord(1)->modelHash, CrcString(0, "GB_wpn_M4_grenade"));
  // Values that every built-in record shares. A later change to a single weapon's cycle time, for
  // example, has to be exempted here.
  for (int id = 1; id <= kWeaponCount; ++id) {
    const CWeaponRecord* r = GetWeaponRecord(id);
    EXPECT_FLOAT_EQ(r->cycleTime, 2.5f) << id;
    EXPECT_FLOAT_EQ(r->hudScopeValue, 0.03f) << id;
    EXPECT_EQ(r->scopeOverlayHash, CrcString(0, "HUD_wpn_sniping_01")) << id;
    EXPECT_EQ(r->hudNameHash, 0u) << id;
    EXPECT_EQ(r->precisionFireDisabled, 0) << id;
    // Looks up each record's own hash. If two records shared a name, the lookup could return only
    // one of their ids and the other would fail here.
    EXPECT_EQ(FindWeaponIdByName(r->nameHash), id) << "names are distinct";
  }
}

TEST_F(WeaponRecordTest, ClassesAndPooledRoundsByRecord) {
  struct Row {
    int id;
    int32_t weapon_class;
    uint8_t pooled;
  };
  const Row rows[] = {
      {1, kWeaponClassRifle, 0},     {8, kWeaponClassMachineGun, 0}, {22, kWeaponClassPrecision, 0},
      {28, kWeaponClassPrecision, 0}, {19, kWeaponClassLauncher, 1},  {21, kWeaponClassLauncher, 1},
      {31, kWeaponClassMounted, 0},   {36, kWeaponClassNone, 0},
  };
  for (const Row& row : rows) {
    const CWeaponRecord* record = GetWeaponRecord(row.id);
    ASSERT_NE(record, nullptr) << row.id;
    EXPECT_EQ(record->weaponClass, row.weapon_class) << row.id;
    EXPECT_EQ(record->pooledAmmo, row.pooled) << row.id;
    CWeapon weapon(row.id);
    // Expected true only for the row of weapon 36, the one without a class.
    EXPECT_EQ(weapon.IsUnclassedWeapon(), row.weapon_class == kWeaponClassNone) << row.id;
  }
}

TEST_F(WeaponRecordTest, AnOverrideCopiesItsFieldsAndTheLaterChunkWins) {
  // A copy of the struct, not a pointer, so it keeps the values from before the two overrides.
  const CWeaponRecord before = *GetWeaponRecord(1);
  // The two chunks differ only in magazine size (40, then 50) and cycle time (1.0, then 1.5), so
  // those two fields tell which one won.
  std::vector<uint8_t> first = Override("M4", 40, 1.0f);
  std::vector<uint8_t> second = Override("M4", 50, 1.5f);
  EXPECT_EQ(ApplyWeaponOverride(first.data(), static_cast<uint32_t>(first.size())), WeaponOverrideResult::kApplied);
  EXPECT_EQ(ApplyWeaponOverride(second.data(), static_cast<uint32_t>(second.size())),
            WeaponOverrideResult::kApplied);
  const CWeaponRecord* m4 = GetWeaponRecord(1);
  EXPECT_EQ(m4->magazineSize, 50);
  EXPECT_FLOAT_EQ(m4->cycleTime, 1.5f);  // mode 0, not versus: the copied value stays
  EXPECT_EQ(m4->modelHash, CrcString(0, "GB_other_model"));
  EXPECT_EQ(m4->hudNameHash, 0x12345678u);
  EXPECT_EQ(m4->hasLaser, 1);
  EXPECT_EQ(m4->noAmmoUse, 1);
  EXPECT_EQ(m4->aimLimitYaw, 10);
  EXPECT_EQ(m4->aimLimitPitch, 20);
  EXPECT_EQ(m4->randomTracers, 0);
  EXPECT_EQ(m4->burstMin, 7);
  EXPECT_EQ(m4->burstMax, 9);
  EXPECT_FLOAT_EQ(m4->damageRating, 3.5f);
  EXPECT_FLOAT_EQ(m4->launchSpeed, 40.0f);
  // What the chunk cannot override stays.
  EXPECT_EQ(m4->bulletAmmoKind, before.bulletAmmoKind);
  EXPECT_FLOAT_EQ(m4->impactImpulse, before.impactImpulse);
  EXPECT_EQ(m4->hudClass, before.hudClass);
  EXPECT_EQ(m4->displayNameKey, before.displayNameKey);
  EXPECT_EQ(m4->weaponClip[2], before.weaponClip[2]);
  ASSERT_FALSE(log_.empty());
  EXPECT_NE(log_.back().find("overrides weapon 1"), std::string::npos) << log_.back();
}

TEST_F(WeaponRecordTest, UnknownNamesAndShortChunksChangeNothing) {
  std::vector<uint8_t> unknown = Override("NOT_A_WEAPON", 99, 1.0f);
  EXPECT_EQ(ApplyWeaponOverride(unknown.data(), static_cast<uint32_t>(unknown.size())),
            WeaponOverrideResult::kUnknownWeapon);
  std::vector<uint8_t> shortChunk = Override("M4", 99, 1.0f);
  const WeaponChunkSource source{"outpost", 1234};
  // The buffer is full size and names a real weapon; only the length passed in is one byte short,
  // so the refusal can come from nothing else.
  EXPECT_EQ(ApplyWeaponOverride(shortChunk.data(), kWeaponOverrideBytes - 1, source),
            WeaponOverrideResult::kTooShort);
  EXPECT_EQ(ApplyWeaponOverride(nullptr, 0, source), WeaponOverrideResult::kTooShort);
  for (int id = 1; id <= kWeaponCount; ++id) {
    // Compares whole records, so a change to any field of any weapon is caught, not just to the
    // M4.
    EXPECT_EQ(std::memcmp(GetWeaponRecord(id), GetBuiltInWeaponRecord(id), sizeof(CWeaponRecord)), 0) << id;
  }
  ASSERT_GE(log_.size(), 2u);
  // The unknown name is logged first and without a source; the second message belongs to the short
  // chunk and must carry its level and offset.
  EXPECT_NE(log_[1].find("outpost"), std::string::npos) << log_[1];
  EXPECT_NE(log_[1].find("1234"), std::string::npos) << log_[1];
  EXPECT_NE(log_[1].find("refused"), std::string::npos) << log_[1];
}

TEST_F(WeaponRecordTest, AChunkWithAFieldOutOfRangeIsRefusedWhole) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Describes one bad field. The raw word is used for integers and the float's bits for the rest,
  // so NaN and infinity reach the payload unchanged.
  struct Case {
    const char* field;
    uint32_t offset;
    bool isFloat;
    uint32_t word;
    float value;
  };
  // Integers are read as signed, so 0xFFFFFFFF is a magazine of -1. NaN needs rows of its own
  // because every ordered comparison with it is false, and a plain "below minimum or above
  // maximum" test would let it through.
  const Case cases[] = {
      {"magazine size", 8, false, 0xFFFFFFFFu, 0.0f},
      {"yaw limit", 24, false, 100000, 0.0f},
      {"pitch limit", 28, false, 0x80000000u, 0.0f},
      {"burst", 52, false, 0x80000000u, 0.0f},  // INT_MIN
      {"burst", 56, false, 0x7FFFFFFFu, 0.0f},  // INT_MAX
      {"second mode's burst", 64, false, 0x7FFFFFFFu, 0.0f},
      {"pause", 68, true, 0, nan},
      {"pause", 72, true, 0, inf},
      {"shot interval", 76, true, 0, -1.0f},
      {"damage rating", 80, true, 0, nan},
      {"cycle time", 84, true, 0, inf},
      {"scope value", 92, true, 0, nan},
      {"launch speed", 100, true, 0, nan},
      {"launch speed", 100, true, 0, 1.0e9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " at " + std::to_string(c.offset));
    log_.clear();
    // Starts from a chunk that is otherwise acceptable and spoils one word. Its other fields would
    // alter the M4, so the byte comparison below also proves that nothing was copied before the
    // refusal.
    std::vector<uint8_t> p = Override("M4", 40, 1.0f);
    uint32_t word = c.word;
    if (c.isFloat) std::memcpy(&word, &c.value, 4);
    for (int i = 0; i < 4; ++i) p[c.offset + i] = static_cast<uint8_t>(word >> (8 * i));
    EXPECT_EQ(
        ApplyWeaponOverride(p.data(), static_cast<uint32_t>(p.size()), WeaponChunkSource{"outpost", 96}),
        WeaponOverrideResult::kOutOfRange);
    EXPECT_EQ(std::memcmp(GetWeaponRecord(1), GetBuiltInWeaponRecord(1), sizeof(CWeaponRecord)), 0);
    ASSERT_FALSE(log_.empty());
    // The 96 in the message is the chunk's offset given in the source, not the offset of the
    // field, which appears only in the trace.
    EXPECT_NE(log_.back().find("outpost: weapon chunk at offset 96 refused: its " + std::string(c.field) +
                               " is out of range"),
              std::string::npos)
        << log_.back();
  }
  // The bounds themselves are taken.
  std::vector<uint8_t> p = Override("M4", kMaxWeaponMagazine, kMaxWeaponTime);
  // Raises only the upper burst value at offset 56; the lower one at 52 stays 7.
  for (int i = 0; i < 4; ++i)
    p[56 + i] = static_cast<uint8_t>(static_cast<uint32_t>(kMaxWeaponBurst) >> (8 * i));
  EXPECT_EQ(ApplyWeaponOverride(p.data(), static_cast<uint32_t>(p.size())), WeaponOverrideResult::kApplied);
  EXPECT_EQ(GetWeaponRecord(1)->burstMax, kMaxWeaponBurst);
}

TEST_F(WeaponRecordTest, CycleTimeFollowsTheModeOutsideVersusCampaigns) {
  struct Case {
    uint32_t mode;
    const char* name;
    float expected;
  };
  // The chunk always asks for 1.25. Modes 0 and 3 keep it for the weapons listed; modes 1 and 2
  // replace it with 2.0 or 3.0 for certain names, while SAW in mode 2 and M4_2 in mode 1 keep it.
  const Case cases[] = {
      {0, "M4", 1.25f},         {0, "DRAGUNOV", 1.25f},   {1, "M4", 2.0f},
      {2, "M4_Airstrike", 2.0f}, {1, "AK47", 2.0f},       {2, "HKG3", 2.0f},
      {1, "HKG3_Airstrike", 2.0f}, {2, "M4_1", 3.0f},     {1, "M4_2", 1.25f},
      {2, "SAW", 1.25f},        {3, "M4", 1.25f},
  };
  for (const Case& c : cases) {
    // Returns the cycle time to the built-in 2.5, which no row expects, so an override that failed
    // to apply cannot pass on a value left by an earlier row.
    ResetWeaponRecords();
    CSideRelations::Get().difficulty = c.mode;
    std::vector<uint8_t> p = Override(c.name, 30, 1.25f);
    ApplyWeaponOverride(p.data(), static_cast<uint32_t>(p.size()));
    EXPECT_FLOAT_EQ(GetWeaponRecord(FindWeaponIdByName(CrcString(0, c.name)))->cycleTime, c.expected)
        << c.name << " mode " << c.mode;
  }
}

TEST_F(WeaponRecordTest, ResetRestoresTheBuiltInRecords) {
  std::vector<uint8_t> p = Override("SAW", 7, 0.5f);
  ApplyWeaponOverride(p.data(), static_cast<uint32_t>(p.size()));
  // Confirms that the override took effect; otherwise the checks after the reset would pass
  // without proving anything.
  ASSERT_EQ(GetWeaponRecord(8)->magazineSize, 7);
  ResetWeaponRecords();
  EXPECT_EQ(GetWeaponRecord(8)->magazineSize, 200);
  EXPECT_EQ(std::memcmp(GetWeaponRecord(8), GetBuiltInWeaponRecord(8), sizeof(CWeaponRecord)), 0);
}

}  // namespace
