// The match options: the 128 bytes the profile stores, the campaign-option
// list and its wire form (the session's spawn data), the priority record,
// which options count as allowed, and where received spawn data go.
#include "shell/match_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "content/level_load_data_root.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "net/net_session.h"
#include "script/manual_trigger.h"
#include "shell/campaign_options.h"
#include "shell/lobby_faction_look.h"
#include "ui/ui_manager.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

// The buffer is filled with 0xEE first, so a byte that WriteProfileBytes leaves untouched shows up
// as a difference from the expected record, where the unnamed bytes are zero. The game name takes
// two bytes a character, low byte first, which is why 'K', 'V' and 'L' stand at 0, 2 and 4.
TEST(MatchOptionsTest, TheDefaultRecordIsTheProfilesDefault128Bytes) {
  MatchOptions options;
  uint8_t bytes[MatchOptions::kProfileBytes];
  std::memset(bytes, 0xEE, sizeof bytes);
  options.WriteProfileBytes(bytes);
  uint8_t expected[MatchOptions::kProfileBytes] = {};
  expected[0] = 'K';
  expected[2] = 'V';
  expected[4] = 'L';
  expected[66] = 1;  // recycle game
  // Writes a 32-bit field low byte first whatever the machine's own byte order: 0x91697D92 at 100
  // becomes 92 7D 69 91 in bytes 100 to 103.
  const auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(100, 0x91697D92u);  // "campaigns.MO_MP"
  put(104, 0x91697D92u);
  put(116, 0xA3945D54u);  // the main campaign
  put(120, 0x0CCB04E4u);  // "levels.PR"
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), std::vector<uint8_t>(expected, expected + sizeof expected));
  EXPECT_EQ(options.options.count, 0);
  EXPECT_EQ(options.CoopDifficulty(), 0u);

  // Read back field by field; a co-op difficulty out of range counts as 0
  // and a game name is cut to 31 characters.
  put(124, 7);
  // The 7 just put at byte 124 is the stored co-op difficulty. Reading must turn it into 0 and
  // still take the other fields, so one bad field does not cost the player the rest of the record.
  MatchOptions read;
  read.ReadProfileBytes(expected);
  EXPECT_EQ(read.CoopDifficulty(), 0u);
  EXPECT_TRUE(read.RecycleGame());
  EXPECT_EQ(read.MatchLevel(), 0x91697D92u);
  // The name passed in has 36 characters. The 26 letters and the digits 0 to 4 make the 31 that
  // stay.
  read.SetGameName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(std::u16string(read.GameName()), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

// The wire form is a 4-byte count followed by 8 bytes per entry, the value hash and then the
// value, each number low byte first. Two entries therefore need 4 + 2 * 8 = 20 bytes, and that
// size is what Encode returns.
TEST(MatchOptionsTest, TheSpawnDataAreTheCountAndTheEntriesWrittenFieldByField) {
  CampaignOptionList list;
  list.Add({0x11223344u, 1});
  list.Add({0xAABBCCDDu, 0});
  uint8_t bytes[CampaignOptionList::kMaxBytes];
  std::memset(bytes, 0xEE, sizeof bytes);
  ASSERT_EQ(list.Encode(bytes, sizeof bytes), 20u);
  const std::vector<uint8_t> expected = {0x02, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0x01, 0x00,
                                         0x00, 0x00, 0xDD, 0xCC, 0xBB, 0xAA, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 20), expected);
  // One byte short of the 20 needed: Encode answers 0 instead of writing part of the list, so a
  // caller can tell failure by the size alone.
  EXPECT_EQ(list.Encode(bytes, 19), 0u);  // too small a buffer takes nothing

  CampaignOptionList read;
  // Decode returns null on success and a non-null pointer when it refuses the data, the opposite
  // of what a truth test on the result would suggest.
  EXPECT_EQ(read.Decode(expected.data(), expected.size()), nullptr);
  ASSERT_EQ(read.count, 2);
  EXPECT_EQ(read.entries[0], (CampaignOptionEntry{0x11223344u, 1}));
  EXPECT_EQ(read.entries[1], (CampaignOptionEntry{0xAABBCCDDu, 0}));
}

// Decode has to check the whole block before it touches the list. Every case starts with one entry
// in the list and expects that entry to be there after the refusal.
TEST(MatchOptionsTest, BadSpawnDataAreRefusedAndTheListStays) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t length;
  } cases[] = {
      {"no count", {0x01, 0x00}, 2},
      {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 4},
      {"a count of 25", std::vector<uint8_t>(4 + 25 * 8, 0), 4 + 25 * 8},
      {"entries past the data", {0x02, 0x00, 0x00, 0x00, 1, 2, 3, 4, 1, 0, 0, 0}, 12},
  };
  // Sets the low byte of the count. The block is 4 + 25 * 8 = 204 bytes long, enough for 25
  // entries, so it is the limit of 24 that refuses it and not a lack of data. The last case is the
  // reverse: a legal count of 2 over 12 bytes, which hold one entry.
  cases[2].bytes[0] = 25;
  for (const Case& c : cases) {
    CampaignOptionList list;
    list.Add({0x1234u, 1});
    EXPECT_NE(list.Decode(c.bytes.data(), c.length), nullptr) << c.what;
    ASSERT_EQ(list.count, 1) << c.what;
    EXPECT_EQ(list.entries[0].value_hash, 0x1234u) << c.what;
  }
  CampaignOptionList list;
  EXPECT_NE(list.Decode(nullptr, 0), nullptr);
  // Four zero bytes are a count of 0, which is a valid empty list, unlike the missing block above.
  const uint8_t empty[4] = {};
  EXPECT_EQ(list.Decode(empty, sizeof empty), nullptr);
  EXPECT_EQ(list.count, 0);
}

TEST(MatchOptionsTest, TheListFindsOnlyWhatItHoldsAndKeeps24EntriesAtMost) {
  CampaignOptionList list;
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(list.Add({100 + i, 0}), static_cast<int32_t>(i));
  // Add returns the index of the new entry, 0 to 23 here. On a full list it returns 24, one past
  // the last index, so a caller must not use the result as an index without comparing it first.
  EXPECT_EQ(list.Add({999, 1}), 24);  // the 25th leaves the list as it is
  EXPECT_EQ(list.count, 24);
  EXPECT_FALSE(list.Contains(999));
  EXPECT_EQ(list.Find(999), nullptr);  // a miss binds nothing
  ASSERT_NE(list.Find(105), nullptr);
  // Entry i holds the hash 100 + i, so 105 sits at index 5. The replacement takes over that place
  // and brings its own value with it.
  list.ReplaceAll(105, {205, 1});
  EXPECT_EQ(list.entries[5], (CampaignOptionEntry{205, 1}));
  // Removal closes the gap and keeps the order: 106 moves from index 6 to 5, and the last hash,
  // 123, from 23 to 22.
  list.Remove(205);
  EXPECT_EQ(list.count, 23);
  EXPECT_EQ(list.entries[5].value_hash, 106u);
  EXPECT_EQ(list.entries[22].value_hash, 123u);
}

// In the stored record the faction is at byte 0, the count at 4 and the slots from 8 on, 4 bytes
// each, so slots[2] lands at 8 + 2 * 4 = 16.
TEST(MatchOptionsTest, APriorityRecordsCountIsHeldToFour) {
  uint8_t bytes[SlotPriorityRecord::kBytes] = {};
  SlotPriorityRecord record;
  record.faction = 0xCAFEu;
  record.count = 3;
  record.slots[0] = 7;
  record.slots[2] = 9;
  record.Encode(bytes);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes[8], 7);
  EXPECT_EQ(bytes[16], 9);
  // With bytes 4 and 7 changed, the count reads 0x7F0000FF. Decode must cut it to 4, or a loop
  // over the slots would run far past the array. The faction beside it is still read as stored.
  bytes[4] = 0xFF;  // a damaged profile
  bytes[7] = 0x7F;
  SlotPriorityRecord read;
  read.Decode(bytes);
  EXPECT_EQ(read.count, 4u);
  EXPECT_EQ(read.faction, 0xCAFEu);
  PriorityEntry entry;
  // The same limit holds on the way in: an entry that claims 40 slots gives a record with a count
  // of 4.
  entry.slotCount = 40;
  EXPECT_EQ(SlotPriorityRecord::From(entry).count, 4u);
}

// A versus campaign of two levels whose chapter carries the option table:
// an on/off option, a 3-value choice and an option never allowed.
constexpr uint32_t kCampaign = 0x5005u;
// An option has no identifier of its own. Entries and records are matched by these value hashes,
// and the three choice hashes are the alternative values of a single option.
constexpr uint32_t kSwitch = CrcStringConst("opt_switch");
constexpr uint32_t kChoice1 = CrcStringConst("opt_choice_1");
constexpr uint32_t kChoice2 = CrcStringConst("opt_choice_2");
constexpr uint32_t kChoice3 = CrcStringConst("opt_choice_3");
constexpr uint32_t kNever = CrcStringConst("opt_never");

// Builds a campaign file in memory, parses it and makes it the current campaign, so the tests go
// through the same lookup as the shell. The options, the session, the campaign list and the roster
// block are shared by the whole process, so TearDown has to put them back for the next test.
class CampaignOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CampaignFileSpec layout;
    layout.campaignId = kCampaign;
    layout.fileName = "versus";
    CampaignChapterSpec chapter;
    for (const char* name : {"range", "outpost_match"}) {
      CampaignLevelSpec level;
      level.name = name;
      chapter.levels.push_back(level);
    }
    // A record is its count, its first value and then a run of words: the name key, five places
    // for further values and the text keys. The choice fills two of the five places and needs the
    // three zeros, or 11, 12 and 13 would be read as values instead of texts.
    chapter.extras = {{1, kSwitch, {CrcStringConst("name.switch")}},
                      {3, kChoice1, {CrcStringConst("name.choice"), kChoice2, kChoice3, 0, 0, 0, 11, 12, 13}},
                      {-1, kNever, {}}};
    layout.chapters.push_back(chapter);
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    CampaignData* data = CampaignData::Create();
    ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "versus.cam"));
    CampaignEntry entry;
    entry.Fill(data, kCampaign, data->LevelCount(), 1, 0, 0, true, nullptr);
    // The entry is used long after this reference is given up, so Fill must leave it with whatever
    // it needs to reach the option table.
    data->Release();
    CCampaignList::Get().Clear();
    CCampaignList::Get().Append(entry);
    setup_ = CGameSetup::Create();
    setup_->SelectCampaign(kCampaign);
    saved_ = ShellMatchOptions();
  }
  void TearDown() override {
    ShellMatchOptions() = saved_;
    CNetSession::Get().Reset();
    CCampaignList::Get().Clear();
    CGameSetup::Create();
    CSpawnManager::Get().RosterBlock().Clear();
  }
  CGameSetup* setup_ = nullptr;
  MatchOptions saved_;
};

TEST_F(CampaignOptionsTest, TheOptionTableComesFromTheCampaignsChapterRecords) {
  const std::vector<CampaignOptionRecord> table = CurrentCampaignOptionTable();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].count, 1);
  EXPECT_EQ(table[0].values[0], kSwitch);
  EXPECT_EQ(table[0].name_key, CrcStringConst("name.switch"));
  EXPECT_EQ(table[1].ValueCount(), 3);
  // The index counts from 0 with the record's first value as 0, so the third choice is 2. Its text
  // stands at the same index in texts.
  EXPECT_EQ(table[1].IndexOfValue(kChoice3), 2);
  EXPECT_EQ(table[1].texts[1], 12u);
  EXPECT_EQ(table[2].count, -1);
}

// The campaign description's "option" lines become the same table: an
// on/off option, a 3-value choice and one never allowed; bad lines are
// refused with their line number.
TEST(CampaignDescriptionOptionsTest, OptionLinesBecomeTheChaptersOptionTable) {
  // An option line gives the count, the name and then pairs of a value and its text. A count of 3
  // is followed by three pairs, and a count of -1 still takes one pair. The words are stored as
  // hashes.
  const std::string text =
      "separate 1\nchapter\nlevel range\n"
      "option 1 name.switch opt_switch text.on\n"
      "option 3 name.choice opt_choice_1 text.1 opt_choice_2 text.2 opt_choice_3 text.3\n"
      "option -1 name.never opt_never text.never\n";
  CampaignFileSpec layout;
  std::string error;
  ASSERT_TRUE(ParseCampaignDescription(text, "versus.cam", &layout, &error)) << error;
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  CampaignData* data = CampaignData::Create();
  ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "versus.cam"));
  CampaignEntry entry;
  entry.Fill(data, kCampaign, data->LevelCount(), 1, 0, 0, true, nullptr);
  data->Release();
  // The table is read straight from the entry. This test does not use the fixture, so nothing is
  // added to the campaign list and no campaign is selected.
  const std::vector<CampaignOptionRecord> table = CampaignOptionTable(&entry);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].count, 1);
  EXPECT_EQ(table[0].values[0], kSwitch);
  EXPECT_EQ(table[0].name_key, CrcStringConst("name.switch"));
  EXPECT_EQ(table[0].texts[0], CrcStringConst("text.on"));
  EXPECT_EQ(table[1].ValueCount(), 3);
  EXPECT_EQ(table[1].values[0], kChoice1);
  EXPECT_EQ(table[1].IndexOfValue(kChoice3), 2);
  EXPECT_EQ(table[1].texts[2], CrcStringConst("text.3"));
  EXPECT_EQ(table[1].values[3], 0u);
  EXPECT_EQ(table[2].count, -1);
  EXPECT_EQ(table[2].values[0], kNever);

  // In order: an option before any chapter, a count of 0, a count of 7 where a record has room for
  // six values, a count that is no number, two values announced but one given, and one announced
  // but two given.
  for (const char* bad : {"option 1 n v t\n", "chapter\noption 0 n v t\n", "chapter\noption 7 n v t\n",
                          "chapter\noption x n v t\n", "chapter\noption 2 n v t\n", "chapter\noption 1 n v t w u\n"}) {
    EXPECT_FALSE(ParseCampaignDescription(bad, "bad.cam", &layout, &error)) << bad;
    EXPECT_NE(error.find("bad.cam: line "), std::string::npos) << error;
  }
}

// A faction line's name, colour and briefing words reach the faction's
// description, which the lobby's rows and briefing read; a word without a
// value, an unknown word or a colour that is not eight hex digits is
// refused with its line number.
TEST(CampaignDescriptionFactionsTest, FactionWordsBecomeTheLobbysLookOfTheFaction) {
  // The words after a faction's name come in pairs of a keyword and its value. A slot line belongs
  // to the faction line above it, so each of the two factions here gets one slot.
  const std::string text =
      "chapter\nlevel range\nfaction Allies name faction.allies colour FF5A8CDC briefing briefing.allies\n"
      "slot AlliesSlot 10 20\nfaction Axis\nslot AxisSlot 12 22 closed\n";
  CampaignFileSpec layout;
  std::string error;
  ASSERT_TRUE(ParseCampaignDescription(text, "factions.cam", &layout, &error)) << error;
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  CampaignData* data = CampaignData::Create();
  ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "factions.cam"));
  // The looks are taken before the data are released and read afterwards, so they must not depend
  // on the parsed campaign.
  const std::vector<LobbyFactionLook> looks = LobbyFactionLooks(data->Level(0));
  data->Release();
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0].hash, CrcStringConst("Allies"));
  EXPECT_EQ(looks[0].name_key, CrcStringConst("faction.allies"));
  EXPECT_EQ(looks[0].colour, 0xFF5A8CDCu);
  EXPECT_EQ(looks[0].briefing_key, CrcStringConst("briefing.allies"));
  ASSERT_EQ(looks[0].slots.size(), 1u);
  // A faction without the words keeps none.
  EXPECT_EQ(looks[1].name_key, 0u);
  EXPECT_EQ(looks[1].colour, 0u);
  EXPECT_EQ(looks[1].briefing_key, 0u);

  for (const char* bad : {"chapter\nlevel range\nfaction Allies name\n",
                          "chapter\nlevel range\nfaction Allies flag x\n",
                          "chapter\nlevel range\nfaction Allies colour 5A8CDC\n",
                          "chapter\nlevel range\nfaction Allies colour +F5A8CDC\n",
                          "chapter\nlevel range\nfaction Allies colour FF5A8CDG\n"}) {
    EXPECT_FALSE(ParseCampaignDescription(bad, "bad.cam", &layout, &error)) << bad;
    EXPECT_NE(error.find("bad.cam: line 3"), std::string::npos) << error;
  }
}

TEST_F(CampaignOptionsTest, AnOptionIsAllowedOnceItLeavesItsFirstState) {
  const std::vector<CampaignOptionRecord> table = CurrentCampaignOptionTable();
  // The held value's place in its record decides. An on/off option counts once its value is not 0.
  // A choice counts once the value held is not the first: kChoice1 is index 0 and does not,
  // kChoice2 is index 1 and does. An entry in its first state does not end the search, and an
  // entry without a record counts even at 0.
  struct Case {
    const char* what;
    std::vector<CampaignOptionEntry> entries;
    bool allowed;
  } cases[] = {
      {"an empty list", {}, false},
      {"the on/off option off", {{kSwitch, 0}}, false},
      {"the on/off option on", {{kSwitch, 1}}, true},
      {"the choice at its first value", {{kChoice1, 1}}, false},
      {"the choice at its second value", {{kChoice2, 1}}, true},
      {"the first at its first state, then an option on", {{kChoice1, 1}, {kSwitch, 1}}, true},
      {"an option never allowed, even on", {{kNever, 1}}, false},
      {"an entry no record matches", {{0x777u, 0}}, true},
  };
  for (const Case& c : cases) {
    MatchOptions options;
    for (const CampaignOptionEntry& entry : c.entries) options.options.Add(entry);
    EXPECT_EQ(HasAllowedCampaignOption(options, table), c.allowed) << c.what;
  }
}

TEST_F(CampaignOptionsTest, TheHostKeepsItsListAndAJoiningConsoleTakesTheHosts) {
  ASSERT_TRUE(CCampaignList::Get().IsCurrentCampaignFlagged());
  MatchOptions& options = ShellMatchOptions();
  options.options.Clear();
  // The console's own list has one entry at 0 and the host's has two at 1, so the checks can tell
  // which list is in force.
  options.options.Add({kSwitch, 0});
  CampaignOptionList host;
  host.Add({kSwitch, 1});
  host.Add({kChoice3, 1});
  uint8_t bytes[256] = {};
  // The two entries fill 20 bytes, and the rest of the 256 stays zero. The comparison of 196 bytes
  // further down relies on that.
  host.Encode(bytes, sizeof bytes);

  CNetSession::Get().host_flag = 1;
  ApplySessionSpawnData(bytes, sizeof bytes);
  EXPECT_EQ(options.options.count, 1);
  EXPECT_EQ(options.options.entries[0].value, 0);

  CNetSession::Get().host_flag = 0;
  ApplySessionSpawnData(bytes, sizeof bytes);
  ASSERT_EQ(options.options.count, 2);
  EXPECT_EQ(options.options.entries[1], (CampaignOptionEntry{kChoice3, 1}));
  // What this console sends or records is the list it holds.
  EXPECT_EQ(SessionSpawnDataBytes(), 196u);
  // The block sent has a fixed size, 4 + 24 * 8 = 196, however many entries are held. The
  // comparison also covers the 176 bytes after the second entry, so unused places must go out as
  // zeros.
  EXPECT_EQ(std::memcmp(GetSessionSpawnData(), bytes, 196), 0);
  // A damaged block from the host changes nothing.
  bytes[0] = 30;
  // A count of 30 is over the limit of 24, so the list taken from the host earlier stays.
  ApplySessionSpawnData(bytes, sizeof bytes);
  EXPECT_EQ(options.options.count, 2);
  ApplySessionSpawnData(nullptr, 0);
  EXPECT_EQ(options.options.count, 2);
}

TEST_F(CampaignOptionsTest, OutsideAVersusCampaignTheRosterBlockTravelsWhateverTheRole) {
  CCampaignList::Get().GetEntry(0)->flag = 0;
  ASSERT_FALSE(CCampaignList::Get().IsCurrentCampaignFlagged());
  // Here the spawn data are the roster block's own bytes and not a copy, so the pointer shows
  // later changes to the block.
  EXPECT_EQ(GetSessionSpawnData(), CSpawnManager::Get().RosterBlock().bytes);
  EXPECT_EQ(SessionSpawnDataBytes(), 192u);
  uint8_t block[256] = {};
  // Byte 188 starts the last 4-byte word of the 192-byte block, the one kLevelAt names. Finding
  // 0x44 there shows that the block arrived to its end.
  block[188] = 0x44;
  for (uint8_t host : {1, 0}) {
    // Cleared on each pass, or the value from the host's pass would satisfy the check for the
    // client.
    CSpawnManager::Get().RosterBlock().Clear();
    CNetSession::Get().host_flag = host;
    ApplySessionSpawnData(block, sizeof block);
    EXPECT_EQ(CSpawnManager::Get().RosterBlock().Word(CSpawnRosterBlock::kLevelAt), 0x44u);
  }
  // Too short a block is refused.
  CSpawnManager::Get().RosterBlock().Clear();
  ApplySessionSpawnData(block, 100);
  EXPECT_EQ(CSpawnManager::Get().RosterBlock().Word(CSpawnRosterBlock::kLevelAt), 0u);
}

// At the level start each entry sets the manual trigger of its value hash;
// an entry whose trigger the level lacks changes nothing.
TEST_F(CampaignOptionsTest, TheOptionsBecomeTheMissionScriptsManualTriggers) {
  std::vector<CTrigger> triggers;
  for (uint32_t name : {kSwitch, kChoice2}) triggers.push_back(CManualTrigger::Create(false, true, name));
  MatchOptions options;
  // The entry without a trigger stands between two that have one. The failed lookup at the end
  // shows that applying it did not create a trigger either.
  options.options.Add({kSwitch, 1});
  options.options.Add({0x9999u, 1});  // no such trigger
  options.options.Add({kChoice2, 0});
  ApplyCampaignOptions(options);
  bool value = false;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kSwitch, value));
  EXPECT_TRUE(value);
  // The first lookup left the variable true, so the false expected here has to come from this
  // lookup.
  ASSERT_TRUE(CManualTrigger::GetValueByName(kChoice2, value));
  EXPECT_FALSE(value);
  EXPECT_FALSE(CManualTrigger::GetValueByName(0x9999u, value));
  triggers.clear();
  // Triggers are found by name through a register that outlives the test, so it is emptied for the
  // tests that follow.
  CManualTrigger::ForgetAll();
}

TEST_F(CampaignOptionsTest, APrivateFlagCountsOnlyOutsideTheLocalNetwork) {
  CUIManager& ui = CUIManager::Get();
  const uint8_t lan = ui.lan_mode;
  // The stored flag stays true through both checks. The local network mode overrides it when it is
  // read and does not change it.
  ShellMatchOptions().SetPrivateFlag(true);
  ui.lan_mode = 1;
  EXPECT_FALSE(IsMatchPrivate());
  ui.lan_mode = 0;
  EXPECT_TRUE(IsMatchPrivate());
  // Storing hands the search level over to the UI manager and sets it to 0 in the options, so the
  // level is passed on once.
  ShellMatchOptions().SetSearchLevel(0x4242u);
  StoreMatchOptions();  // no profile: only the hand-over
  EXPECT_EQ(ui.match_search_level, 0x4242u);
  EXPECT_EQ(ShellMatchOptions().SearchLevel(), 0u);
  ui.lan_mode = lan;
}

}  // namespace
