// Unit cores: reset values, the table of live cores, fire modes, and the
// fills from the 'SLDR', 'CIVL' and 'VHCL' records.
#include "world/core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "ai/core_registry.h"
#include "physics/vehicle.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "rules/side_relations.h"

namespace {

// Builds unit cores directly and checks what they hold after construction, after a fill from
// record bytes and after a trip through a bit stream, and which slot they take in the registry's
// shared table. The record tests write fields into a byte buffer by offset. The stream tests write
// with pass 0 or 2, rewind, and read into another core with pass 1 or 3. The fixture empties the
// table around each test so that counts start at 0, and turns ids off, putting the earlier setting
// back at the end.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CSerializable::SetIdsOn(false);
    CCoreRegistry::Reset();
  }
  void TearDown() override {
    CCoreRegistry::Reset();
    CSerializable::SetIdsOn(previous_);
  }
  bool previous_ = false;
};

// A record body of `size` bytes with little-endian fields.
struct Record {
  explicit Record(size_t size) : bytes(size, 0) {}
  Record& U32(uint32_t at, uint32_t value) {
    StoreLE32(bytes.data() + at, value);
    return *this;
  }
  Record& U16(uint32_t at, uint16_t value) {
    StoreLE16(bytes.data() + at, value);
    return *this;
  }
  Record& U8(uint32_t at, uint8_t value) {
    bytes[at] = value;
    return *this;
  }
  Record& Text(uint32_t at, const std::string& text) {
    // The terminator is copied too, so "Dan" at 160 fills bytes 160 to 163 and the next name can
    // start at 164. The caller keeps the text within the record.
    std::memcpy(bytes.data() + at, text.c_str(), text.size() + 1);
    return *this;
  }
  const uint8_t* data() const { return bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
  std::vector<uint8_t> bytes;
};

TEST_F(CoreTest, ANewCoreHasTheResetValuesAndNoLinks) {
  CSoldierCore core;
  EXPECT_EQ(core.spawn_node, CrcString(0, "Random"));
  EXPECT_EQ(core.faction, CrcString(0, "Default"));
  // Both spellings give the same hash: names are hashed without regard to case.
  EXPECT_EQ(core.faction, CrcString(0, "default"));
  EXPECT_EQ(core.spawn_weight, 1);
  EXPECT_EQ(core.path_index, -1);
  EXPECT_EQ(core.team_slot, 4u);
  EXPECT_EQ(core.side, 0xFFFF);
  EXPECT_EQ(core.control_kind, kCoreControlSoldier);
  EXPECT_EQ(core.GetAIActor(), nullptr);
  EXPECT_EQ(core.GetAISoldier(), nullptr);
  EXPECT_EQ(core.GetHuman(), nullptr);
  EXPECT_EQ(core.GetScript(), nullptr);
  EXPECT_EQ(core.GetTeam(), nullptr);
  EXPECT_EQ(core.fire_mode, CFireModeRecord{});
  EXPECT_STREQ(CVehicleCore().GetName(), "#ERR:NOT SUPPORTED BY CORE TYPE");
  EXPECT_STREQ(core.GetClassName(), "CCore");
  EXPECT_EQ(core.GetClassIndex(), -1);
}

TEST_F(CoreTest, DestroyingACoreMovesTheLastLiveCoreIntoItsSlot) {
  auto first = std::make_unique<CCivilianCore>();
  auto second = std::make_unique<CSoldierCore>();
  auto third = std::make_unique<CSoldierCore>();
  ASSERT_EQ(CCoreRegistry::Count(), 3);
  // The slots are 0, 1 and 2; the third core moves from slot 2 to slot 0 and is told its new
  // index, while the second keeps slot 1. The table stays without gaps, but its order changes.
  first.reset();
  EXPECT_EQ(CCoreRegistry::Count(), 2);
  EXPECT_EQ(CCoreRegistry::At(0), third.get());
  EXPECT_EQ(third->LiveTableIndex(), 0);
  EXPECT_EQ(second->LiveTableIndex(), 1);
  // After the table is emptied the cores leave no trace when they go.
  CCoreRegistry::Reset();
  second.reset();
  third.reset();
  EXPECT_EQ(CCoreRegistry::Count(), 0);
}

TEST_F(CoreTest, The257thCoreIsRefusedAndGetsNoSlot) {
  std::vector<std::unique_ptr<CSoldierCore>> cores;
  for (int i = 0; i < CCoreRegistry::kCapacity; ++i) cores.push_back(std::make_unique<CSoldierCore>());
  EXPECT_TRUE(CCoreRegistry::IsFull());
  // Built while the table is full: construction succeeds, but index -1 says it holds no slot.
  // Being declared last, it is destroyed before the others, with no slot to give back.
  CSoldierCore extra;
  EXPECT_EQ(extra.LiveTableIndex(), -1);
  EXPECT_FALSE(CCoreRegistry::Contains(&extra));
  EXPECT_EQ(CCoreRegistry::Count(), CCoreRegistry::kCapacity);
}

// A side of 32 or more is no side: the actor takes it with empty hostile
// and curious masks; a core without an actor keeps the side alone.
TEST_F(CoreTest, ASideReachesTheActorWithItsMasksAndNoSideHasNone) {
  CCore alone;
  alone.SetSide(3);
  EXPECT_EQ(alone.GetSide(), 3u);
  CAISoldier soldier;
  CCore core(CrcStringConst("sided"), &soldier);
  const CSideRelations& relations = CSideRelations::Get();
  // 31 is the last side with a bit in a 32-bit mask; 32, 255 and 0xFFFF are kept as numbers but
  // count as no side.
  for (const uint32_t side : {0u, 1u, 31u, 32u, 255u, 0xFFFFu}) {
    // Both masks start with every bit set, so a mask that SetSide failed to write would show.
    soldier.threat_list.hostile_mask = 0xFFFFFFFFu;
    soldier.threat_list.curious_mask = 0xFFFFFFFFu;
    core.SetSide(side);
    EXPECT_EQ(core.GetSide(), side);
    EXPECT_EQ(soldier.side, side);
    const bool none = side >= 32;
    EXPECT_EQ(soldier.threat_list.hostile_mask, none ? 0u : relations.GetHostileMask(side)) << side;
    EXPECT_EQ(soldier.threat_list.curious_mask, none ? 0u : relations.GetCuriousMask(side)) << side;
  }
}

TEST_F(CoreTest, FireModesFiveSixAndSevenAreNormalised) {
  CSoldierCore core;
  CFireModeRecord record;
  record.mode = 6;
  core.SetFireMode(record);
  EXPECT_EQ(core.fire_mode.mode, 0u);
  record.mode = 7;
  core.SetFireMode(record);
  EXPECT_EQ(core.fire_mode.mode, 0u);
  record.mode = 5;
  record.advance_mode = 123;
  record.aim_at = 456;
  // With the flags at 0, the 4 found in the core's copy can only come from SetFireMode.
  record.flags = 0;
  core.SetFireMode(record);
  EXPECT_EQ(core.fire_mode.mode, 5u);
  EXPECT_EQ(core.fire_mode.advance_mode, CrcString(0, "Follow"));
  EXPECT_EQ(core.fire_mode.aim_at, CrcString(0, "AimAtLast"));
  EXPECT_EQ(core.fire_mode.flags & 4u, 4u);
  // The record still holds 123, because mode 5 changed the core's copy and not the caller's
  // record; mode 3 is then taken over as given.
  record.mode = 3;
  core.SetFireMode(record);
  EXPECT_EQ(core.fire_mode.mode, 3u);
  EXPECT_EQ(core.fire_mode.advance_mode, 123u);
}

TEST_F(CoreTest, TheSoldierFillReadsEveryFieldAtItsOffset) {
  Record r(200);
  for (uint32_t i = 0; i < 16; ++i) {
    const float f = static_cast<float>(i + 1);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    r.U32(4 * i, bits);
  }
  r.U32(64, 0xA0).U32(68, 0xA1).U32(72, 0xA2).U32(76, 0x7F).U32(80, 9).U16(84, 1).U32(88, 3).U32(92, CrcString(0, "Player"));
  for (uint32_t i = 0; i < 7; ++i) r.U32(96 + 4 * i, 10 + i);
  // The delay at 140 is a whole number in the record and a float in the core, so 5 is expected
  // back as 5.0.
  r.U32(124, 0).U32(128, 0xB0).U32(132, 2).U32(136, 4).U32(140, 5).U8(144, 1).U8(145, 1);
  r.Text(160, "Dan").Text(164, "Hartley");
  CSoldierCore core;
  ASSERT_TRUE(core.FillFromRecord(r.data(), r.size()));
  EXPECT_EQ(core.placement.m[0], 1.0f);
  EXPECT_EQ(core.placement.m[15], 16.0f);
  EXPECT_EQ(core.entity_id, 0xA0u);
  EXPECT_EQ(core.character_template, 0xA1u);
  EXPECT_EQ(core.character_variant, 0xA2u);
  EXPECT_EQ(core.soldier_flags, 0x7Fu);
  EXPECT_EQ(core.soldier_value, 9u);
  EXPECT_EQ(core.side, 1);
  EXPECT_EQ(core.team_slot, 3u);
  EXPECT_FALSE(core.IsNonPlayerSoldier());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(core.GetLoadout()[i], 10 + i);
  EXPECT_EQ(core.spawn_weight, 0);
  EXPECT_EQ(core.spawn_node, 0xB0u);
  EXPECT_EQ(core.path_index, 2);
  EXPECT_EQ(core.spawn_order, 4);
  EXPECT_EQ(core.spawn_delay, 5.0f);
  EXPECT_EQ(core.placed_at_start, 1);
  EXPECT_EQ(core.own_node_only, 1);
  EXPECT_STREQ(core.GetName(), "Dan");
  EXPECT_STREQ(core.GetSecondName(), "Hartley");
  // With weight 1 the start flag is ignored; another script kind is a
  // non-player soldier.
  r.U32(124, 1).U32(92, CrcString(0, "CNPCScript"));
  // The start byte at 144 is still 1, so the 0 expected below comes from the weight.
  CSoldierCore weighted;
  ASSERT_TRUE(weighted.FillFromRecord(r.data(), r.size()));
  EXPECT_EQ(weighted.placed_at_start, 0);
  EXPECT_TRUE(weighted.IsNonPlayerSoldier());
}

TEST_F(CoreTest, TheCivilianFillReadsEveryFieldAtItsOffset) {
  Record r(140);
  // The weight of -1 is stored as 0xFFFFFFFF and must come back signed. Unlike weight 1 in a
  // soldier's record, it leaves the core placed at the start.
  r.U32(64, 0xC0).U32(68, 0xC1).U32(72, 0xC2).U16(76, 2).U32(80, 0).U32(84, -1).U32(88, 0xC3).U32(92, 7);
  r.U32(96, 1).U32(100, 5).U8(104, 1).U8(105, 0).U8(106, 1).Text(112, "Ana").Text(116, "Vidal");
  CCivilianCore core;
  ASSERT_TRUE(core.FillFromRecord(r.data(), r.size()));
  EXPECT_EQ(core.entity_id, 0xC0u);
  EXPECT_EQ(core.character_template, 0xC1u);
  EXPECT_EQ(core.character_variant, 0xC2u);
  EXPECT_EQ(core.side, 2);
  EXPECT_EQ(core.script_kind, 0u);
  EXPECT_EQ(core.spawn_weight, -1);
  EXPECT_EQ(core.spawn_node, 0xC3u);
  EXPECT_EQ(core.path_index, 7);
  EXPECT_EQ(core.spawn_order, 1);
  EXPECT_EQ(core.spawn_delay, 5.0f);
  EXPECT_EQ(core.placed_at_start, 1);
  EXPECT_EQ(core.civilian_flag, 1);
  EXPECT_EQ(core.control_kind, kCoreControlCivilian);
  EXPECT_STREQ(core.GetName(), "Ana");
  EXPECT_STREQ(core.GetSecondName(), "Vidal");
}

TEST_F(CoreTest, NamesAreCutToTheirFieldsAndNeverReadPastTheRecord) {
  const std::string long_first(80, 'f');
  const std::string long_second(90, 's');
  Record r(112 + long_first.size() + 1 + long_second.size() + 1);
  r.Text(112, long_first).Text(112 + static_cast<uint32_t>(long_first.size()) + 1, long_second);
  CCivilianCore core;
  ASSERT_TRUE(core.FillFromRecord(r.data(), r.size()));
  EXPECT_EQ(std::string(core.GetName()), std::string(59, 'f'));
  // The second name starts after the whole first one, at 112 + 80 + 1 = 193, and not after the 59
  // characters kept of it. Starting earlier would put leftover f's in front.
  EXPECT_EQ(std::string(core.GetSecondName()), std::string(67, 's'));
  // A name without its terminator ends at the record's end.
  Record cut(115);
  // Bytes 112 to 114 are the last of the record, so no 0 follows the name, and the second name has
  // no byte to start from and comes out empty.
  cut.U8(112, 'a').U8(113, 'b').U8(114, 'c');
  CCivilianCore short_core;
  ASSERT_TRUE(short_core.FillFromRecord(cut.data(), cut.size()));
  EXPECT_STREQ(short_core.GetName(), "abc");
  EXPECT_STREQ(short_core.GetSecondName(), "");
}

TEST_F(CoreTest, RecordsShorterThanTheirFieldsAndUnknownVehicleTypesAreRefused) {
  CSoldierCore soldier;
  // A soldier's names start at 160 and a civilian's at 112, so 159 and 111 bytes end just before
  // them. The temporary record lives until the call has returned.
  EXPECT_FALSE(soldier.FillFromRecord(Record(159).data(), 159));
  CCivilianCore civilian;
  EXPECT_FALSE(civilian.FillFromRecord(Record(111).data(), 111));
  CVehicleCore vehicle;
  EXPECT_FALSE(vehicle.FillFromRecord(Record(121).data(), 121));
  Record unknown(128);
  unknown.U32(64, 0xD0).U32(112, CrcString(0, "hovercraft"));
  EXPECT_FALSE(vehicle.FillFromRecord(unknown.data(), unknown.size()));
  // A vehicle record of the registered type that ends before its physics
  // block does is named and skipped: no vehicle, no AI.
  for (const size_t size : {size_t(128), kVehicleFullRecordBytes - 1}) {
    Record short_vehicle(size);
    // This type passes the check that stopped the record before, so only the length is left to
    // refuse it; the larger size is one byte short of a full record.
    short_vehicle.U32(64, 0xD1).U32(112, kVehicleTypeHash);
    EXPECT_FALSE(vehicle.FillFromRecord(short_vehicle.data(), static_cast<uint32_t>(size))) << size;
  }
  EXPECT_EQ(vehicle.GetAIActor(), nullptr);
  EXPECT_EQ(vehicle.spawn_state, kCoreIdle);
}

TEST_F(CoreTest, ASoldierWithoutCopiedIdentityWritesItsBlockABitAndNoUnit) {
  CSoldierCore core;
  core.shot_count = 12;
  core.kill_count = 3;
  std::vector<uint8_t> bytes(256);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  core.Serialize(stream, 0);
  // Base block: 6 words, the shot, kill and precision-kill counters, the 8
  // rating times, 9 floats, 7 words, 1 bit, 7 fire-mode words, 2 bits; then
  // the identity bit and the unit's presence bit.
  EXPECT_EQ(stream.GetPosition(), (6 + 3 + 8 + 9 + 7 + 7) * 32u + 1 + 2 + 1 + 1);
  ASSERT_TRUE(stream.SetPosition(0));
  CSoldierCore read;
  read.Serialize(stream, 1);
  EXPECT_EQ(read.faction, core.faction);
  EXPECT_EQ(read.shot_count, 12);
  EXPECT_EQ(read.kill_count, 3);
  EXPECT_EQ(read.identity_copied, 0);
  EXPECT_EQ(read.GetAIActor(), nullptr);
}

TEST_F(CoreTest, CopiedIdentityTravelsWithTheLoadoutInItsOrder) {
  CSoldierCore lost;
  const int32_t counts[7] = {1, 2, 3, 4, 5, 6, 7};
  lost.SetLoadout(counts);
  lost.team_slot = 2;
  lost.side = 1;
  lost.script_kind = 0x55;
  CSoldierCore core;
  // Copying sets identity_copied, which puts the identity into the stream. The seven counts all
  // differ, so a loadout read in another order would show.
  core.CopyIdentityFrom(lost);
  ASSERT_EQ(core.identity_copied, 1);
  std::vector<uint8_t> bytes(512);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  core.Serialize(stream, 0);
  ASSERT_TRUE(stream.SetPosition(0));
  CSoldierCore read;
  read.Serialize(stream, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(read.GetLoadout()[i], counts[i]);
  EXPECT_EQ(read.team_slot, 2u);
  EXPECT_EQ(read.side, 1);
  EXPECT_EQ(read.script_kind, 0x55u);
}

// The reference passes: what pass 2 writes pass 3 reads back to the same
// bits. An inventory id in the stream names no game-mode object of the
// unit-inventory kind (the level has none), so nothing is taken as the
// inventory, even a live object of that id.
TEST_F(CoreTest, TheReferencePassesRoundTripAndTakeNoOtherObjectAsTheInventory) {
  // The fixture turned ids off, but this test puts a core's id into a stream, so they go on before
  // any core is built.
  CSerializable::SetIdsOn(true);
  CSoldierCore core;
  core.player_id = 3;
  CBitBuffer first(64);
  core.Serialize(first, 2);
  const uint32_t bits = first.GetPosition();
  CSoldierCore read;
  ASSERT_TRUE(first.SetPosition(0));
  read.Serialize(first, 3);
  EXPECT_EQ(first.GetPosition(), bits);
  EXPECT_EQ(read.player_id, 3);
  CBitBuffer second(64);
  read.Serialize(second, 2);
  ASSERT_EQ(second.GetPosition(), bits);
  // The bit count is rounded up to whole bytes: 36 bits would compare (36 + 7) / 8 = 5 bytes.
  EXPECT_EQ(std::memcmp(first.Data(), second.Data(), (bits + 7) / 8), 0);

  // A stream naming a live core as the inventory.
  CBitBuffer stream(64);
  stream.WriteBool(false);  // no actor
  stream.WriteBool(false);  // no script
  stream.WriteBool(false);  // no team
  stream.WriteBits(CSerializable::GetId(&core), 32);
  stream.WriteBool(false);  // no player
  ASSERT_TRUE(stream.SetPosition(0));
  read.Serialize(stream, 3);
  // Three bits for the absent links, 32 for the id and one for the player make 36; the id is read
  // in full even though its object is turned down.
  EXPECT_EQ(stream.GetPosition(), 36u);
  EXPECT_EQ(read.FindInventory(), nullptr);  // a core is no inventory
  // The player was 3 after the first read; a clear bit resets it to -1 instead of leaving the old
  // value.
  EXPECT_EQ(read.player_id, -1);
}

}  // namespace
