// The world registry: the health table of "health.ini", deferred hits, the
// vehicle maps, the level teardown and the placement records' fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "world/game_object.h"
#include "world/level_object_placement.h"
#include "world/world_services.h"

namespace {

// Drives the world registry singleton and the placement record helpers with small hand-made
// inputs, without loading a real level. The fixture clears the registry before and after each of
// its tests, because the singleton's state would otherwise carry over from one test to the next.
// Health tests feed text through an in-memory package, so the registry finds it by file hash as it
// would a packaged file. The remaining fixture tests hand records or objects to the registry, then
// look them up by name hash and compare reference counts. The hit point and record layout tests
// call free functions and need no fixture.
class WorldRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setter returns the former state, which TearDown puts back so that tests outside this
    // fixture see the setting they had.
    previous_ = CSerializable::SetIdsOn(false);
    CWorldRegistry::Get().Clear();
  }
  void TearDown() override {
    CWorldRegistry::Get().Clear();
    if (mounted_) UnmountPackage(&directory_);
    CSerializable::SetIdsOn(previous_);
  }
  // Mounts `text` as the level's "health.ini" and reads it.
  bool LoadHealth(const std::string& text) {
    // The one directory is reused for each text, so it is unmounted before its contents change; a
    // second load in the same test would otherwise rewrite a mounted directory.
    if (mounted_) UnmountPackage(&directory_);
    text_ = text;
    // The entry points into text_ without owning it, so text_ has to be assigned first and left
    // alone while the package is mounted.
    entry_ = PackageEntry{CrcString(0, "health.ini"), static_cast<uint32_t>(text_.size()),
                          reinterpret_cast<uint8_t*>(text_.data())};
    directory_ = PackageDirectory{1, &entry_};
    MountPackage(&directory_);
    mounted_ = true;
    return CWorldRegistry::Get().LoadHealthTable();
  }
  static float Health(const char* key) { return CWorldRegistry::Get().GetHealth(CrcString(0, key)); }

  // These back the mounted package by pointer: directory_ points to entry_, which points to the
  // characters of text_. As members they outlive LoadHealth and last until TearDown unmounts them.
  std::string text_;
  PackageEntry entry_{};
  PackageDirectory directory_{};
  bool mounted_ = false;
  bool previous_ = false;
};

TEST_F(WorldRegistryTest, TheHealthFileKeepsItsSectionKeysAndValuesAsTheLineReaderGivesThem) {
  struct Case {
    const char* name;
    const char* text;
    const char* key;
    float health;
    int32_t entries;  // health classes in the table
  };
  // A health of 100 is also the answer for an absent key, so the entry count tells the two apart.
  // "  Crate=5" looked up as "crate" gives 100 with one entry, since the entry exists under the
  // key with its spaces. "k=abc" is stored as 0, while a line starting with '=' adds nothing. The
  // section line has to match whole, apart from case: a trailing space or carriage return leaves
  // the table empty.
  const Case cases[] = {
      {"section in other case, spaces round '='", "[HEALTH]\nCrate = 250\n", "crate", 250.0f, 1},
      {"leading spaces stay in the key", "[Health]\n  Crate=5\n", "  crate", 5.0f, 1},
      {"the key without them is absent", "[Health]\n  Crate=5\n", "crate", 100.0f, 1},
      {"not a number", "[Health]\nk=abc\n", "k", 0.0f, 1},
      {"trailing spaces after the section line", "[Health] \nA=5\n", "a", 100.0f, 0},
      {"carriage return after the section line", "[Health]\r\nA=5\r\n", "a", 100.0f, 0},
      {"lines before the section", "A=5\n[Health]\nB=6\n", "a", 100.0f, 1},
      {"a later bracket line does not end it", "[Health]\n[Other]\nC=7\n", "c", 7.0f, 1},
      {"a line starting with '='", "[Health]\n=5\nD=1\n", "d", 1.0f, 1},
      {"the first of two keys differing in case wins", "[Health]\nKey=1\nKEY=2\n", "key", 1.0f, 1},
      {"a last line without a line feed", "[Health]\nE=9", "e", 100.0f, 0},
  };
  for (const Case& c : cases) {
    // Nothing clears the registry between cases, so the counts also show that a load replaces the
    // former table: the cases expecting 0 entries follow ones that left an entry behind.
    ASSERT_TRUE(LoadHealth(c.text)) << c.name;
    EXPECT_EQ(Health(c.key), c.health) << c.name;
    EXPECT_EQ(CWorldRegistry::Get().HealthEntryCount(), c.entries) << c.name;
  }
}

TEST_F(WorldRegistryTest, WithoutAHealthFileTheTableStaysEmptyAndEveryClassCountsAsAHundred) {
  // The fixture mounts nothing by itself, so this load finds no file and reports false.
  EXPECT_FALSE(CWorldRegistry::Get().LoadHealthTable());
  EXPECT_EQ(Health("crate"), 100.0f);
  ASSERT_TRUE(LoadHealth("[Health]\nCrate=250\n"));
  // Clear drops the loaded table as well, so "crate" falls from 250 back to the default of 100.
  CWorldRegistry::Get().Clear();
  EXPECT_EQ(Health("crate"), 100.0f);
  EXPECT_EQ(CWorldRegistry::Get().GrenadeModel(0), nullptr);
  EXPECT_EQ(CWorldRegistry::Get().GrenadeModel(1), nullptr);
}

TEST(PlacedHitPointsTest, EachProductIsRoundedToFloatBeforeTheTruncation) {
  struct Case {
    float percent, health;
    int32_t points;
  };
  // Exact arithmetic would give 100 for 40 per cent of 250 and 10 for 10 per cent of 100; the
  // float steps land just below, and truncation makes them 99 and 9. 33 per cent of 250 is 82.5
  // and becomes 82, while 50 per cent of 100 stays 50.
  const Case cases[] = {{40, 250, 99}, {10, 100, 9}, {100, 250, 250}, {33, 250, 82}, {50, 100, 50}, {0, 100, 0}};
  for (const Case& c : cases) EXPECT_EQ(PlacedHitPoints(c.percent, c.health), c.points) << c.percent << " " << c.health;
  // A plain cast of NaN or an out-of-range float to an integer is undefined in C++, so these
  // results are pinned: NaN gives 0 and overflow stops at the nearest int32 limit.
  EXPECT_EQ(PlacedHitPoints(std::numeric_limits<float>::quiet_NaN(), 100), 0);
  EXPECT_EQ(PlacedHitPoints(1e30f, 1e30f), INT32_MAX);
  EXPECT_EQ(PlacedHitPoints(-1e30f, 1e30f), INT32_MIN);
}

TEST(LevelObjectRecordTest, FieldsLieAtTheirOffsets) {
  // Each field gets a value of its own, so two swapped fields would show up in the byte checks.
  LevelObjectRecord r;
  r.object_offset = 0x11223344;
  r.name_hash = 0xA1;
  r.health_key = 0xA2;
  r.kind_hash = 0xA3;
  r.vegetation_hash = 0xA4;
  r.region_index = -1;
  r.percent = 40.0f;
  r.lod_distance = 12.5f;
  r.destructible = 1;
  r.body_flag = 2;
  r.listener = 3;
  r.object_flag = 4;
  r.vulnerability = 5;
  r.display_flags = 6;
  uint8_t bytes[kLevelObjectRecordBytes];
  WriteLevelObjectRecord(r, bytes);
  // Copies the four bytes out instead of casting the pointer, since a byte array promises no
  // alignment for a uint32_t.
  auto u32 = [&](int at) {
    uint32_t v;
    std::memcpy(&v, bytes + at, 4);
    return v;
  };
  EXPECT_EQ(u32(0), 0x11223344u);
  EXPECT_EQ(u32(4), 0xA1u);
  EXPECT_EQ(u32(8), 0xA2u);
  EXPECT_EQ(u32(12), 0xA3u);
  EXPECT_EQ(u32(16), 0xA4u);
  EXPECT_EQ(u32(20), 0xFFFFFFFFu);
  float percent;
  std::memcpy(&percent, bytes + 24, 4);
  EXPECT_EQ(percent, 40.0f);
  // No field set above lands at offset 28; the writer leaves zero there.
  EXPECT_EQ(u32(28), 0u);
  EXPECT_EQ(bytes[36], 1);
  EXPECT_EQ(bytes[37], 2);
  EXPECT_EQ(bytes[38], 3);
  EXPECT_EQ(bytes[39], 4);
  EXPECT_EQ(bytes[40], 5);
  EXPECT_EQ(bytes[41], 6);
  const LevelObjectRecord back = ReadLevelObjectRecord(bytes);
  // The byte checks above skip lod_distance, so only this round trip covers it.
  EXPECT_EQ(back.lod_distance, 12.5f);
  EXPECT_EQ(back.region_index, -1);
  EXPECT_EQ(back.display_flags, 6);
}

// An empty record is skipped; a record whose image offset names no object of
// the package (a damaged or hand-made level) is refused and counted, never
// followed as a pointer, and the records after it are still read.
TEST_F(WorldRegistryTest, ARecordNamingNoObjectOfThePackageIsRefusedAndTheRestAreRead) {
  uint8_t records[3 * kLevelObjectRecordBytes];
  LevelObjectRecord r;
  WriteLevelObjectRecord(r, records);  // offset 0: an empty slot
  r.object_offset = 0x7FFFFFF0u;
  r.name_hash = CrcString(0, "stray");
  r.destructible = 1;
  r.region_index = 1000;
  WriteLevelObjectRecord(r, records + kLevelObjectRecordBytes);
  // A small offset is refused just like the huge one before it; the name and flags carried over
  // from that record do not help it.
  r.object_offset = 0x40u;
  WriteLevelObjectRecord(r, records + 2 * kLevelObjectRecordBytes);
  CWorldRegistry::Get().FillFromLevel(3, records, 0);
  const LevelPlacementCounts& counts = LastLevelPlacementCounts();
  EXPECT_EQ(counts.refused, 2);
  EXPECT_EQ(counts.placed, 0);
  EXPECT_EQ(counts.destructible, 0);
  EXPECT_EQ(CWorldRegistry::Get().LevelObjectCount(), 0);
  EXPECT_EQ(CWorldRegistry::Get().FindLevelObject(CrcString(0, "stray")), nullptr);
}

// A record whose navigation outline lies outside the level's table (none is
// loaded here) is warned about and placed without a region; the rest of the
// record still applies: hit points, render flags on the whole subtree, the
// registry entry.
TEST_F(WorldRegistryTest, AnOutlineOutsideTheTableIsWarnedAboutAndTheObjectIsPlacedWithoutARegion) {
  std::vector<std::string> warnings;
  // The sink captures the local vector by reference, so it has to be removed before the test
  // returns.
  SetLogSink([&](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Warning) warnings.push_back(text);
  });
  struct Case {
    int32_t region;
    // Only -1 means "no outline" and stays silent. With an empty table even index 0 is outside,
    // and other negative values are warned about instead of being taken for -1.
    bool warned;
  } cases[] = {{-1, false}, {0, true}, {7, true}, {-2, true}, {INT32_MIN, true}};
  for (const Case& c : cases) {
    warnings.clear();
    ResetLevelPlacementCounts();  // a level loaded before this test leaves its counts
    auto* object = new CGameObject;
    auto* child = new VornObject;
    child->AttachTo(object);
    // The parent keeps the child alive from here on, so the test gives up its own reference and
    // never releases the child again.
    child->Release();
    LevelObjectRecord r;
    r.name_hash = CrcString(0, "drum");
    r.destructible = 1;
    r.percent = 40.0f;
    r.vulnerability = 3;
    r.display_flags = 3;
    r.region_index = c.region;
    CWorldRegistry::Get().PlaceLevelObject(r, object, 0);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.region;
    if (c.warned) {
      EXPECT_NE(warnings[0].find("is outside the table of 0; no region"), std::string::npos) << warnings[0];
    }
    EXPECT_EQ(LastLevelPlacementCounts().with_regions, 0);
    EXPECT_EQ(CWorldRegistry::Get().FindLevelObject(CrcString(0, "drum")), object);
    EXPECT_EQ(object->HitPoints(), 39);  // 40 % of the default 100, in float steps
    EXPECT_EQ(child->flags & kRenderFlagMask, kRenderFlagMask);
    // The registry keeps the first object of a name, so without this the next case's "drum" would
    // not replace this one.
    CWorldRegistry::Get().Clear();
    object->Release();
  }
  SetLogSink(nullptr);
}

TEST_F(WorldRegistryTest, AQueuedHitLandsAtTheNextUpdateInQueueOrderAndADestroyedObjectRefusesIt) {
  auto* object = new CGameObject;
  object->SetNameHash(CrcString(0, "drum"));
  object->SetHitPoints(100, 100, 1);
  CWorldRegistry& registry = CWorldRegistry::Get();
  const Vector3 at{0, 0, 0};
  EXPECT_TRUE(registry.QueueDamage(1, 30, 5, object, at, nullptr));
  // Acceptance looks at the current hit points, not at what is already queued: 30 + 80 exceeds
  // 100, yet both hits are taken.
  EXPECT_TRUE(registry.QueueDamage(1, 80, 5, object, at, nullptr));
  EXPECT_EQ(object->HitPoints(), 100);  // nothing lands before the next frame
  EXPECT_EQ(registry.PendingDamageCount(), 2);
  registry.Update(0.033f);
  EXPECT_EQ(object->HitPoints(), 0);  // 100 - 30, then 70 - 80
  EXPECT_EQ(registry.PendingDamageCount(), 0);
  // With 0 hit points left the object takes no more hits, and a null target is refused the same
  // way; both answer false.
  EXPECT_FALSE(registry.QueueDamage(1, 10, 5, object, at, nullptr));
  EXPECT_FALSE(registry.QueueDamage(1, 10, 5, nullptr, at, nullptr));
  object->Release();
}

TEST_F(WorldRegistryTest, AVehicleIsFoundAsAVehicleOnlyAndSteppedByBothFrameSteps) {
  auto* vehicle = new CVehicle;
  vehicle->SetNameHash(CrcString(0, "jeep"));
  CWorldRegistry& registry = CWorldRegistry::Get();
  registry.AddVehicle(vehicle);
  EXPECT_EQ(vehicle->RefCount(), 4);  // the creator's and one for each of the three maps
  EXPECT_EQ(registry.FindVehicle(CrcString(0, "jeep")), vehicle);
  EXPECT_EQ(registry.FindObject(CrcString(0, "jeep")), nullptr);
  EXPECT_EQ(registry.FindLevelObject(CrcString(0, "jeep")), nullptr);
  registry.Update(0.033f);
  registry.LateUpdate();
  EXPECT_EQ(vehicle->updates, 1u);
  EXPECT_EQ(vehicle->late_updates, 1u);
  // Clear gives back the references of all three maps, leaving the creator's, so the vehicle can
  // still be read until the test releases it.
  registry.Clear();
  EXPECT_EQ(registry.FindVehicle(CrcString(0, "jeep")), nullptr);
  EXPECT_EQ(vehicle->RefCount(), 1);
  vehicle->Release();
}

TEST_F(WorldRegistryTest, TheFirstObjectOfANameIsKeptAndADestructibleKeepsItsBounds) {
  auto* first = new CGameObject;
  auto* second = new CGameObject;
  first->SetNameHash(7);
  second->SetNameHash(7);
  first->box.radius = 2.5f;
  CWorldRegistry& registry = CWorldRegistry::Get();
  registry.AddLevelObject(first);
  registry.AddLevelObject(second);
  // Registering as a destructible takes a reference besides the level object map's, which makes
  // the 3 below: the creator's and one for each registration.
  registry.AddDestructible(first);
  EXPECT_EQ(registry.FindLevelObject(7), first);
  EXPECT_EQ(second->RefCount(), 1);  // the map took no reference on it
  ASSERT_NE(registry.FindDestructible(7), nullptr);
  EXPECT_EQ(registry.FindDestructible(7)->radius, 2.5f);
  EXPECT_EQ(first->RefCount(), 3);
  registry.Clear();
  EXPECT_EQ(registry.FindLevelObject(7), nullptr);
  EXPECT_EQ(registry.DestructibleCount(), 0);
  EXPECT_EQ(first->RefCount(), 1);
  first->Release();
  second->Release();
}

}  // namespace
