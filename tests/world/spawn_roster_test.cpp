// The campaign roster: losses and replacement chains, the network block's
// layout, and the roster file read, merged and refused.
#include "world/spawn_roster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/recording.h"
#include "content/campaign_writer.h"
#include "content/level_load_data_root.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/campaign_file.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "shell/campaign_options.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Cores get this faction by default. RecordLoss counts it as the player's side, while a soldier of
// "Axis" is left out.
constexpr uint32_t kPlayerFaction = CrcStringConst("FirstFaction");

// The spawn manager is one shared object, so each test starts and ends by resetting it. TearDown
// runs before cores_ is destroyed, which means the manager is reset while the cores registered
// with it still exist. Keep that order if the fixture grows.
class SpawnRosterTest : public ::testing::Test {
 protected:
  void SetUp() override { CSpawnManager::Get().Reset(); }
  void TearDown() override { CSpawnManager::Get().Reset(); }
  // Makes a core, owned by cores_, and registers its bare pointer with the spawn manager, because
  // the roster looks names up there. The unique_ptr keeps the core's address fixed when the vector
  // grows, so earlier returned pointers stay valid.
  CCore* Core(uint32_t name, uint32_t kind = kCoreControlSoldier, uint32_t faction = kPlayerFaction) {
    cores_.push_back(std::make_unique<CCore>(name, nullptr));
    cores_.back()->control_kind = kind;
    cores_.back()->faction = faction;
    CSpawnManager::Get().AddCore(cores_.back().get());
    return cores_.back().get();
  }
  std::vector<std::unique_ptr<CCore>> cores_;
};

// Soldier 1 gives way to 2, then 2 to 3. The second call finds 2 as the replacement in the pair
// {1, 2} and turns it into {1, 3} instead of adding {2, 3}, so the next level can go straight from
// the first name to the last.
TEST_F(SpawnRosterTest, AReplacementOfAReplacementKeepsOnePairFromTheFirstSoldier) {
  CSpawnRoster roster;
  CCore* a = Core(1);
  CCore* b = Core(2);
  CCore* c = Core(3);
  roster.RecordReplacement(a, b);
  roster.RecordReplacement(b, c);
  ASSERT_EQ(roster.pairs.size(), 1u);
  EXPECT_EQ(roster.pairs[0], (std::pair<uint32_t, uint32_t>{1, 3}));
  // A replacement by nobody adds no pair.
  roster.RecordReplacement(a, nullptr);
  EXPECT_EQ(roster.pairs.size(), 1u);
}

TEST_F(SpawnRosterTest, OnlyThePlayersSoldiersAreRecordedLostAndEachOnce) {
  struct Case {
    uint32_t kind;
    uint32_t faction;
    bool recorded;
  } const cases[] = {{kCoreControlSoldier, kPlayerFaction, true},
                     {kCoreControlCivilian, kPlayerFaction, false},
                     {kCoreControlSoldier, CrcStringConst("Axis"), false},
                     {kCoreControlVehicle, kPlayerFaction, false}};
  uint32_t name = 10;
  for (const Case& c : cases) {
    CSpawnRoster roster;
    // The manager keeps the cores of the earlier cases, so each case takes a fresh name, 11 to 14.
    CCore* core = Core(++name, c.kind, c.faction);
    roster.RecordLoss(core);
    // The second call for the same core must leave the list at one entry.
    roster.RecordLoss(core);
    EXPECT_EQ(roster.lost.size(), c.recorded ? 1u : 0u) << c.kind;
  }
}

// The offsets follow from the layout: ten pairs of two words fill bytes 0 to 79, 26 lost names
// fill 80 to 183, the mask is byte 184, three zero bytes follow, and the level id is at 188.
// Whatever goes beyond these places is dropped.
TEST_F(SpawnRosterTest, TheBlockHoldsTenPairsAnd26LostAtItsOffsets) {
  CSpawnRoster roster;
  roster.level_id = 0x0A0B0C0D;
  roster.mask = 0x5A;
  // The export skips names without a core, so every name meant to arrive needs one here. The pairs
  // reach up to 13 and the lost names up to 28.
  for (uint32_t i = 1; i <= 30; ++i) Core(i);
  roster.pairs.emplace_back(99, 1);  // 99 names no core: skipped
  for (uint32_t i = 1; i <= 12; ++i) roster.pairs.emplace_back(i, i + 1);
  for (uint32_t i = 1; i <= 28; ++i) roster.lost.push_back(i);
  // Put in front to show that a skipped name uses up no place: the word at 80 is 1, not 777 or 0.
  roster.lost.insert(roster.lost.begin(), 777);  // no core
  CSpawnRosterBlock block;
  roster.ExportBlock(block);
  EXPECT_EQ(block.Word(0), 1u);
  EXPECT_EQ(block.Word(4), 2u);
  // The tenth pair starts at 9 * 8 = 72. It is {10, 11}, since {99, 1} took no place; the pairs
  // from 11 and 12 no longer fit.
  EXPECT_EQ(block.Word(72), 10u);
  EXPECT_EQ(block.Word(76), 11u);
  EXPECT_EQ(block.Word(80), 1u);
  // The last lost place is 80 + 25 * 4 = 180 and holds 26; 27 and 28 are cut off.
  EXPECT_EQ(block.Word(180), 26u);
  EXPECT_EQ(block.bytes[184], 0x5A);
  EXPECT_EQ(block.bytes[185] | block.bytes[186] | block.bytes[187], 0);
  EXPECT_EQ(block.Word(188), 0x0A0B0C0Du);
  // Words are stored low byte first, so 0x0A0B0C0D begins with 0x0D.
  EXPECT_EQ(block.bytes[188], 0x0D);
  CSpawnRoster copy;
  copy.ImportBlock(block);
  EXPECT_EQ(copy.pairs.size(), 10u);
  EXPECT_EQ(copy.lost.size(), 26u);
  EXPECT_EQ(copy.level_id, roster.level_id);
  EXPECT_EQ(copy.mask, 0x5A);
  // Zero words are empty places.
  CSpawnRosterBlock sparse;
  // Byte 8 is the first half of the second pair. Its other half at 12 stays 0, so no pair is read.
  sparse.SetWord(8, 5);  // a pair with one word 0
  // This is the second lost place. The empty first one at 80 is passed over and does not end the
  // list.
  sparse.SetWord(84, 6);
  // copy still holds ten pairs and 26 losses here, so this also shows that an import replaces the
  // old lists.
  copy.ImportBlock(sparse);
  EXPECT_TRUE(copy.pairs.empty());
  EXPECT_EQ(copy.lost, std::vector<uint32_t>{6});
}

// A recording keeps the session's spawn data in its header: outside a
// flagged campaign the spawn manager's roster block. Played back, the block
// comes back into the spawn manager before the level starts, and with more
// than one player the level start imports it.
TEST_F(SpawnRosterTest, TheSessionSpawnDataCarriesTheRosterBlockThroughARecordingHeader) {
  CSpawnManager& spawns = CSpawnManager::Get();
  // Without these cores the export would skip the pair and the loss.
  for (uint32_t i = 1; i <= 3; ++i) Core(i);
  CSpawnRoster host;
  host.level_id = 0x11223344;
  host.mask = 0x81;
  host.pairs.emplace_back(1, 2);
  host.lost.push_back(3);
  host.ExportBlock(spawns.RosterBlock());
  ASSERT_EQ(GetSessionSpawnData(), spawns.RosterBlock().bytes);
  RecordingHeader header;
  header.Init();
  header.SetPlayerRecord(GetSessionSpawnData());
  uint8_t encoded[kRecordingHeaderBytes];
  header.Encode(encoded);
  RecordingHeader read;
  read.Decode(encoded);

  // The teardown cleared the block; the playback start puts it back.
  spawns.RosterBlock().Clear();
  ApplySessionSpawnData(read.GetPlayerRecord(), kRecordingBlockBytes);
  EXPECT_EQ(spawns.RosterBlock().Word(CSpawnRosterBlock::kLevelAt), 0x11223344u);
  EXPECT_EQ(spawns.RosterBlock().Word(CSpawnRosterBlock::kPairsAt), 1u);
  EXPECT_EQ(spawns.RosterBlock().Word(CSpawnRosterBlock::kPairsAt + 4), 2u);
  EXPECT_EQ(spawns.RosterBlock().Word(CSpawnRosterBlock::kLostAt), 3u);
  EXPECT_EQ(spawns.RosterBlock().bytes[CSpawnRosterBlock::kMaskAt], 0x81);
  // No data leaves the block as it is.
  ApplySessionSpawnData(nullptr, 0);
  EXPECT_EQ(spawns.RosterBlock().Word(CSpawnRosterBlock::kLevelAt), 0x11223344u);

  CPlayerManager& players = CPlayerManager::Get();
  // The player manager is shared and this fixture does not reset it, so the count is raised to 2
  // for the LoadRoster call alone and then put back for later tests.
  const uint32_t players_before = players.players;
  players.players = 2;
  spawns.LoadRoster();
  players.players = players_before;
  const CSpawnRoster& roster = spawns.Roster();
  EXPECT_EQ(roster.level_id, 0x11223344u);
  EXPECT_EQ(roster.pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
  EXPECT_EQ(roster.lost, std::vector<uint32_t>{3});
  EXPECT_EQ(roster.mask, 0x81);
}

// Writes the records into a buffer of exactly the size RosterFileBits gives, rounded up to whole
// bytes. The position check keeps that count and the writer in step: a field added to one must be
// added to the other.
std::vector<uint8_t> FileBytes(const std::vector<CRosterFileRecord>& records) {
  std::vector<uint8_t> bytes((RosterFileBits(records) + 7) / 8);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  WriteRosterFile(stream, records);
  EXPECT_EQ(stream.GetPosition(), RosterFileBits(records));
  return bytes;
}

TEST_F(SpawnRosterTest, TheFileReadsBackAndBadFilesAreRefused) {
  std::vector<CRosterFileRecord> records(2);
  records[0].level_id = 100;
  records[0].pairs = {{1, 2}};
  records[0].lost = {3, 4};
  records[0].mask = 0x81;
  records[1].level_id = 200;
  std::vector<uint8_t> bytes = FileBytes(records);
  std::vector<CRosterFileRecord> read;
  std::string error;
  {
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(ReadRosterFile(stream, &read, &error)) << error;
  }
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].pairs, records[0].pairs);
  EXPECT_EQ(read[0].lost, records[0].lost);
  EXPECT_EQ(read[0].mask, 0x81);
  EXPECT_EQ(read[1].level_id, 200u);

  // Each case overwrites one word of a good file and may cut its length; keep 0 leaves the length
  // alone. The last case writes the right version back, so the cut at 49 bytes is its only fault.
  struct Bad {
    size_t at;       // byte offset of the big-endian word changed
    uint32_t value;
    size_t keep;     // bytes kept
    const char* why;
  } const bad[] = {
      {0, 3, 0, "another version"},
      {4, 1000000, 0, "more records"},
      {12, 0x10000000, 0, "counts pass its end"},
      {0, kRosterFileVersion, 49, "ends inside a record"},
  };
  for (const Bad& b : bad) {
    std::vector<uint8_t> copy = bytes;
    // High byte first, unlike the roster block: 1000000 is written as 00 0F 42 40.
    for (int i = 0; i < 4; ++i) copy[b.at + static_cast<size_t>(i)] = static_cast<uint8_t>(b.value >> (24 - 8 * i));
    if (b.keep != 0) copy.resize(b.keep);
    CBitBuffer stream(copy.data(), copy.size(), false);
    // Starts with one record in the list, so the check for empty proves that a refused read clears
    // it.
    read.assign(1, CRosterFileRecord{});
    EXPECT_FALSE(ReadRosterFile(stream, &read, &error)) << b.why;
    EXPECT_TRUE(read.empty());
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
}

TEST_F(SpawnRosterTest, ALevelsRecordIsFoundAfterThePreviousLevelsAndReplacedInPlace) {
  // Level 2 was played before, then level 1 again: its record lies after.
  std::vector<CRosterFileRecord> records(3);
  records[0].level_id = 1;
  records[0].lost = {11};
  records[1].level_id = 2;
  records[1].lost = {22};
  records[2].level_id = 3;
  CSpawnRoster roster;
  roster.level_id = 2;
  // The 1 is the previous level. The record of level 1 that stands before level 2's is taken, so
  // the roster starts from the loss 11 and not from 22 in level 2's own old record.
  roster.TakeFromRecords(records, 1);
  EXPECT_TRUE(roster.present);
  EXPECT_EQ(roster.lost, std::vector<uint32_t>{11});
  roster.lost.push_back(33);
  // Level 2's old record is overwritten where it stands: 22 is gone, {11, 33} takes its place, and
  // level 3 still comes after it.
  const std::vector<CRosterFileRecord> merged = roster.MergeInto(&records);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[1].level_id, 2u);
  EXPECT_EQ(merged[1].lost, (std::vector<uint32_t>{11, 33}));
  EXPECT_EQ(merged[2].level_id, 3u);
  // Without an old file, or a new level: the record is appended.
  EXPECT_EQ(roster.MergeInto(nullptr).size(), 1u);
  // No record has level 4, so the three old ones stay and a fourth is added.
  roster.level_id = 4;
  EXPECT_EQ(roster.MergeInto(&records).size(), 4u);
}

// The index counts from 0 and the digits in the name from 1, so index 7 gives "08".
TEST_F(SpawnRosterTest, SavedFlagNamesFollowTheirDigits) {
  EXPECT_EQ(SavedFlagName(0), 0x10271254u);
  EXPECT_EQ(SavedFlagName(7), CrcStringConst("MT_Saved08"));
}

}  // namespace

namespace {

// The lists run backwards within a team: the cases fit 4 * team + 4 - slot, so Alpha's slot 1
// gives 3 and Bravo's slot 2 gives 4 + 4 - 2 = 6. An unknown team or a slot outside 1 to 4 must
// give -1; by the sum alone, Alpha's slot 0 would land on list 4, which is Bravo's.
TEST_F(SpawnRosterTest, TheReplacementListFollowsTheFireTeamAndSlot) {
  CFaction faction;
  faction.fire_teams[0] = CrcStringConst("Alpha");
  faction.fire_teams[1] = CrcStringConst("Bravo");
  struct Case {
    uint32_t team;
    uint32_t slot;
    int list;
  } const cases[] = {{CrcStringConst("Alpha"), 1, 3}, {CrcStringConst("Alpha"), 4, 0},
                     {CrcStringConst("Bravo"), 2, 6}, {CrcStringConst("Bravo"), 4, 4},
                     {CrcStringConst("Charlie"), 1, -1}, {CrcStringConst("Alpha"), 5, -1},
                     {CrcStringConst("Alpha"), 0, -1}};
  for (const Case& c : cases) {
    CSoldierCore lost;
    lost.team_record = c.team;
    lost.team_slot = c.slot;
    EXPECT_EQ(ReplacementListIndex(faction, lost), c.list) << c.slot;
  }
}

TEST_F(SpawnRosterTest, TheFirstIdleNeverLostCoreOfTheListReplaces) {
  ChapterRecord chapter;
  const uint32_t names[] = {50, 51, 52, 53};
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = (6 * kReplacementListLength + i) * 4;  // list 6
    // The record holds its names as raw bytes, low byte first.
    for (int b = 0; b < 4; ++b) chapter.rest[at + static_cast<size_t>(b)] = static_cast<uint8_t>(names[i] >> (8 * b));
  }
  Core(51)->spawn_state = kCoreInWorld;
  Core(52)->lost = 1;
  CCore* spare = Core(53);
  // 50 names no core, 51 is in the world, 52 was lost in an earlier level.
  EXPECT_EQ(CSpawnManager::Get().FindListedReplacement(chapter, 6), spare);
  // A despawn count of 1 alone rules the spare out, although its state was not touched. With it
  // gone, all four names fail and the result is null.
  spare->despawn_count = 1;
  EXPECT_EQ(CSpawnManager::Get().FindListedReplacement(chapter, 6), nullptr);
  // Nothing was written to list 5, so the search must not run over into list 6 beside it.
  EXPECT_EQ(CSpawnManager::Get().FindListedReplacement(chapter, 5), nullptr);
}

// The campaign description's "replacements" instruction fills a chapter's
// list; the built file's chapter record gives the spawn manager that list.
TEST_F(SpawnRosterTest, TheCampaignDescriptionsReplacementListsReachTheChapterRecord) {
  const std::string text =
      "chapter\nlevel outpost\nreplacements 6 gone spare_a\nreplacements 0 spare_b\nlevel range\n";
  CampaignFileSpec layout;
  std::string error;
  ASSERT_TRUE(ParseCampaignDescription(text, "sample.campaign", &layout, &error)) << error;
  ASSERT_EQ(layout.chapters.size(), 1u);
  EXPECT_EQ(layout.chapters[0].replacements[6][0], CrcStringConst("gone"));
  EXPECT_EQ(layout.chapters[0].replacements[6][1], CrcStringConst("spare_a"));
  // Places after the last given name stay 0.
  EXPECT_EQ(layout.chapters[0].replacements[6][2], 0u);
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  CampaignData* data = CampaignData::Create();
  ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "sample.campaign", &error)) << error;
  const ChapterRecord* chapter = data->Chapter(0);
  ASSERT_NE(chapter, nullptr);
  // "gone" gets no core on purpose: the search in list 6 has to pass it and settle on the second
  // name.
  CCore* spare_a = Core(CrcStringConst("spare_a"));
  CCore* spare_b = Core(CrcStringConst("spare_b"));
  EXPECT_EQ(CSpawnManager::Get().FindListedReplacement(*chapter, 6), spare_a);
  EXPECT_EQ(CSpawnManager::Get().FindListedReplacement(*chapter, 0), spare_b);
  EXPECT_EQ(CSpawnManager::Get().FindListedReplacement(*chapter, 3), nullptr);
  data->Release();

  // Lists are 0 to 7 and hold at most ten names; they belong to a chapter.
  for (const char* bad : {"chapter\nreplacements 8 a\n", "chapter\nreplacements 1 a b c d e f g h i j k\n",
                          "replacements 1 a\n", "chapter\nreplacements x a\n"}) {
    EXPECT_FALSE(ParseCampaignDescription(bad, "bad.campaign", &layout, &error)) << bad;
    EXPECT_NE(error.find("bad.campaign: line "), std::string::npos) << error;
  }
}

}  // namespace
