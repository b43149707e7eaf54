// The player roster: reinforcement totals, the level slot list, the slot
// distribution, the merge into the local player, the end-of-match test and
// the roster's snapshot share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/campaign_file.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "rules/score_keeper.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"

namespace {

// The tests fill the player manager with hand-made records and check how it shares out, merges,
// removes and serializes them. The fixture creates nine faction slots and a level slot list whose
// entries match them by index, so one small number names a slot, its hash and its place in a
// record's eligible list. Records hold pointers to those slots, and the managers, the session, the
// score keeper and the campaign list are shared by the whole program. Tests therefore reset or
// preset the state they depend on before acting.
constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");

class PlayerRosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFactionManager::Get().Reset();
    CPlayerManager::Get().Reset();
    saved_list_ = CLevelSlotList::Get();
    CLevelSlotList& list = CLevelSlotList::Get();
    list.count = 9;
    for (uint8_t i = 0; i < 9; ++i) {
      // Index, hash and pointer stay in step: index 3 is hash 1003 in the list and slots_[3] here.
      // Tests rely on this when they give eligible slots as plain indices.
      list.hashes[i] = 1000u + i;
      slots_[i] = CFactionManager::Get().CreateSlot(1000u + i, CList<uint32_t>{}, true, false, 0, 0, 0);
    }
  }
  void TearDown() override {
    // The records point at slots created by the faction manager, so they are dropped before that
    // manager is reset.
    CPlayerManager::Get().Reset();
    CPlayerManager::Get().automatic_slots = 0;
    CFactionManager::Get().Reset();
    CLevelSlotList::Get() = saved_list_;
  }
  // Appends a record to the roster in call order. `owned` picks entries of slots_, while
  // `eligible` is stored as level list indices from position 0 on; positions not given keep the
  // value of a blank record. The roster keeps the pointer, and the tests never delete it
  // themselves.
  CPlayerRecord* Add(int32_t id, std::initializer_list<int> owned, std::initializer_list<uint8_t> eligible,
                     uint32_t faction = kAllies) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = id;
    record->faction = faction;
    for (int i : owned) record->slots.push_back(slots_[i]);
    int at = 0;
    for (uint8_t index : eligible) record->eligible[at++] = index;
    CPlayerManager::Get().records.push_back(record);
    return record;
  }
  CFactionSlot* slots_[9] = {};
  CLevelSlotList saved_list_;
};

TEST_F(PlayerRosterTest, TotalCountSumsTheSlotsUnlessOneIsUnlimited) {
  struct Case {
    int32_t first, second;
    // How many of the two slots the record holds. With 3 and 2 tickets both give 5, a single -1
    // makes the whole total -1 on either side, and no slots give 0.
    int owned;
    int32_t total;
  } cases[] = {{3, 2, 2, 5}, {3, -1, 2, -1}, {-1, 4, 2, -1}, {3, 2, 0, 0}};
  for (const Case& c : cases) {
    slots_[0]->SetTickets(c.first);
    slots_[1]->SetTickets(c.second);
    CPlayerRecord record{CPlayerRecord::Blank{}};
    for (int i = 0; i < c.owned; ++i) record.slots.push_back(slots_[i]);
    EXPECT_EQ(record.TotalCount(), c.total) << c.first << " " << c.second << " " << c.owned;
  }
}

TEST_F(PlayerRosterTest, TheSlotListAnswersNothingPastItsEnd) {
  const CLevelSlotList& list = CLevelSlotList::Get();
  EXPECT_EQ(list.GetHash(8), 1008u);
  // The list holds nine entries, so 8 is the last valid index and 9 the first one past the end.
  EXPECT_EQ(list.GetHash(9), kInvalidHash);
  EXPECT_EQ(list.GetHash(kNoSlotIndex), kInvalidHash);
  EXPECT_EQ(list.IndexOf(1003u), 3);
  EXPECT_EQ(list.IndexOf(77u), kNoSlotIndex);
}

TEST_F(PlayerRosterTest, FreeSlotsGoRoundByRoundToThePlayersWithTheFewest) {
  CPlayerRecord* a = Add(1, {0}, {1, 2, 3});
  CPlayerRecord* b = Add(2, {4, 5}, {6, 7, 8});
  CPlayerRecord* watcher = Add(3, {}, {8});
  // The watcher lists slot 8 as eligible, so only the spectator flag can keep it from receiving
  // that slot.
  watcher->spectator = 1;
  CPlayerManager& roster = CPlayerManager::Get();
  roster.DistributeFreeSlots();
  // Player a starts with one slot and b with two. Taking eligible slots in list order, a gains 1,
  // 2 and 3 and b gains 6 and 7, which leaves both with four. By then a has nothing left to take,
  // and slot 8 stays free although b lists it too.
  EXPECT_EQ(a->slots.size(), 4u);
  EXPECT_EQ(b->slots.size(), 4u);
  EXPECT_EQ(a->slots.back(), slots_[3]);
  EXPECT_EQ(b->slots.back(), slots_[7]);
  EXPECT_TRUE(watcher->slots.empty());
  EXPECT_FALSE(roster.IsSlotCommanded(slots_[8]));
  EXPECT_EQ(roster.FindPlayerOfSlot(slots_[6]), b);
}

TEST_F(PlayerRosterTest, MergingListsEverySlotOnceUnderTheLocalPlayer) {
  CPlayerRecord* local = Add(1, {0, 1}, {});
  CPlayerRecord* other = Add(2, {1, 2}, {});
  CPlayerManager::Get().MergeIntoLocalPlayer();
  // Slot 1 belongs to both players but is counted once: the local player keeps 0 and 1 and gains
  // only 2, at the end of its list.
  ASSERT_EQ(local->slots.size(), 3u);
  EXPECT_EQ(local->slots[2], slots_[2]);
  EXPECT_TRUE(other->slots.empty());
  EXPECT_EQ(other->active, 0);
  EXPECT_FALSE(CPlayerManager::Get().IsSlotCommanded(slots_[5]));
}

TEST_F(PlayerRosterTest, ALeavingPlayerEndsTheMatchWithoutAutomaticAssignment) {
  CPlayerRecord* a = Add(1, {}, {});
  // This watcher is known by its faction alone; its spectator flag is not set by the test.
  CPlayerRecord* watcher = Add(2, {}, {}, CrcStringConst("SpectatorFaction"));
  CPlayerManager& roster = CPlayerManager::Get();
  EXPECT_FALSE(roster.ShouldEndMatchOnLeave(nullptr));
  EXPECT_FALSE(roster.ShouldEndMatchOnLeave(watcher));
  roster.automatic_slots = 0;
  EXPECT_TRUE(roster.ShouldEndMatchOnLeave(a));
}

// The roster built at a session's level start takes the host's slot
// setting from the table's options byte; outside a session (no players in
// the table or no network game) there is no automatic assignment.
TEST_F(PlayerRosterTest, TheRosterTakesAutomaticAssignmentFromTheHostsSettingsByte) {
  struct Case {
    const char* what;
    // The first row sets a different option bit to show that only the manual-slots bit turns
    // automatic assignment off. The last row has no option bits at all, so its 0 comes from the
    // idle mode.
    uint32_t mode;
    uint8_t options;
    uint8_t automatic;
  } cases[] = {{"a session, manual slots off", CNetSession::kModeInSession, kSettingsSpectators, 1},
               {"a session, manual slots on", CNetSession::kModeInSession, kSettingsManualSlots, 0},
               {"no session", CNetSession::kModeIdle, 0, 0}};
  for (const Case& c : cases) {
    CNetSlotTable table;
    table.max_players = 8;
    NetPlayerSlot host;
    std::strncpy(host.name, "Ann", sizeof host.name - 1);
    ASSERT_NE(table.AddHostPlayer(host, false), nullptr);
    table.options = c.options;
    uint8_t image[CNetSlotTable::kBytes];
    table.WriteImage(image);
    // Confirms that the image is well formed, so a later mismatch points at how the roster reads
    // it.
    ASSERT_EQ(SlotTableImageFault(image, sizeof image), nullptr) << SlotTableImageFault(image, sizeof image);
    CNetSession::Get().Reset();
    CNetSession::Get().mode = c.mode;
    // Presets the opposite of the expected value, so the check passes only if BuildFromSession
    // really writes the field.
    CPlayerManager::Get().automatic_slots = 1 - c.automatic;
    CPlayerManager::Get().BuildFromSession(image);
    EXPECT_EQ(CPlayerManager::Get().automatic_slots, c.automatic) << c.what;
  }
  CNetSession::Get().Reset();
}

// A player leaves a running versus match: with automatic assignment, while
// both factions still have players, the leaver's slots go to the remaining
// player of its faction and the match goes on; with manual selection the
// same leave ends the match. Either way the record goes inactive.
TEST_F(PlayerRosterTest, ALeaverInAVersusMatchHandsItsSlotsOnOrEndsTheMatch) {
  // Builds the smallest campaign that can be selected, one chapter with one level, as file bytes
  // and parses it from memory, so the test needs no file on disk.
  CampaignFileSpec layout;
  layout.campaignId = 0x7007u;
  layout.fileName = "versus";
  CampaignChapterSpec chapter;
  CampaignLevelSpec level;
  level.name = "range";
  chapter.levels.push_back(level);
  layout.chapters.push_back(chapter);
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
  CampaignData* data = CampaignData::Create();
  ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "versus.cam"));
  CampaignEntry entry;
  entry.Fill(data, 0x7007u, data->LevelCount(), 1, 0, 0, true, nullptr);
  data->Release();
  CCampaignList::Get().Clear();
  CCampaignList::Get().Append(entry);
  CGameSetup::Create()->SelectCampaign(0x7007u);
  // The leave cases need a flagged campaign to be current; a failed setup stops here instead of
  // showing up as a wrong match result.
  ASSERT_TRUE(CCampaignList::Get().IsCurrentCampaignFlagged());

  struct Case {
    const char* what;
    uint8_t automatic;
    bool ends;
  } cases[] = {{"automatic assignment", 1, false}, {"manual selection", 0, true}};
  for (const Case& c : cases) {
    CPlayerManager& roster = CPlayerManager::Get();
    roster.Reset();
    // The abort flags live in the score keeper, outside the roster, so they are cleared for each
    // case as well.
    CScoreKeeper::Get().aborted[0] = CScoreKeeper::Get().aborted[1] = 0;
    slots_[2]->required = 0;
    // Only this player lists slot 2 as eligible, so the leaver's slot can go nowhere else. The
    // Axis player keeps the second faction occupied and must still hold exactly its one slot
    // afterwards.
    CPlayerRecord* stays = Add(1, {0}, {0, 2});
    CPlayerRecord* axis = Add(2, {4}, {4}, kAxis);
    CPlayerRecord* leaver = Add(3, {2}, {2});
    roster.automatic_slots = c.automatic;
    roster.RemovePlayer(3);
    EXPECT_EQ(leaver->active, 0) << c.what;
    EXPECT_EQ(roster.removed_players.back(), 3u) << c.what;
    EXPECT_EQ(CScoreKeeper::Get().Aborted(), c.ends) << c.what;
    const bool handed = std::find(stays->slots.begin(), stays->slots.end(), slots_[2]) != stays->slots.end();
    EXPECT_EQ(handed, c.automatic != 0) << c.what;
    EXPECT_EQ(axis->slots.size(), 1u) << c.what;
  }
  // A player the roster does not know changes nothing.
  CScoreKeeper::Get().aborted[0] = CScoreKeeper::Get().aborted[1] = 0;
  CPlayerManager::Get().OnPlayerLeft(99);
  EXPECT_FALSE(CScoreKeeper::Get().Aborted());
  CCampaignList::Get().Clear();
  CGameSetup::Create();
}

TEST_F(PlayerRosterTest, TheSnapshotShareRoundTripsAndRefusesBadCounts) {
  // The gap at position 2 checks that eligible entries keep their positions: index 4 must come
  // back at position 3.
  CPlayerRecord* a = Add(7, {0, 2}, {1, 2, kNoSlotIndex, 4});
  a->alive = 1;
  for (int i = 0; i < 15; ++i) a->name[i] = static_cast<char16_t>(u'A' + i);
  a->unit_ids = {11, 12};
  CPlayerRecord* b = Add(-1, {4}, {}, kAxis);
  b->spectator = 1;
  b->active = 0;
  b->name[0] = u'\u00E9';
  CPlayerManager& roster = CPlayerManager::Get();
  roster.radar_faction = kAxis;
  roster.automatic_slots = 1;

  CBitBuffer buffer(512);
  // Modes 0 and 2 write the two parts of the share, and modes 1 and 3 read them in the same order.
  // The first part ends at bit 775, not on a byte boundary, so the second follows without padding
  // and a reader must not realign.
  ASSERT_TRUE(roster.SerializeRoster(buffer, 0));
  EXPECT_EQ(buffer.GetPosition(), 775u);
  ASSERT_TRUE(roster.SerializeRoster(buffer, 2));
  const uint32_t written = buffer.GetPosition();
  // Empties the roster first, so everything checked below has to come from the buffer.
  roster.Reset();
  buffer.SetPosition(0);
  ASSERT_TRUE(roster.SerializeRoster(buffer, 1));
  ASSERT_TRUE(roster.SerializeRoster(buffer, 3));
  // Reading must consume exactly the bits that were written; otherwise whatever follows the roster
  // in a snapshot would be read from the wrong place.
  EXPECT_EQ(buffer.GetPosition(), written);
  ASSERT_EQ(roster.records.size(), 2u);
  const CPlayerRecord& ra = *roster.records[0];
  EXPECT_EQ(ra.player_id, 7);
  EXPECT_EQ(std::u16string(ra.name), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(ra.eligible[3], 4);
  EXPECT_EQ(ra.alive, 1);
  ASSERT_EQ(ra.slots.size(), 2u);
  // The slots come back as the same objects, because the faction manager was not reset between
  // writing and reading.
  EXPECT_EQ(ra.slots[1], slots_[2]);
  EXPECT_EQ(ra.unit_ids.size(), 2u);
  const CPlayerRecord& rb = *roster.records[1];
  EXPECT_EQ(rb.faction, kAxis);
  EXPECT_EQ(rb.spectator, 1);
  EXPECT_EQ(rb.active, 0);
  EXPECT_EQ(rb.name[0], u'\u00E9');
  EXPECT_EQ(roster.radar_faction, kAxis);
  EXPECT_EQ(roster.automatic_slots, 1);

  // A record count above 8, and records that run past the end, are refused.
  struct Case {
    // Each row breaks one rule. Nine records have ample room, so only the count can be refused.
    // Two is an accepted count, but 60 bytes are 480 bits, and the three fields written below
    // already take 65 of them.
    uint32_t count;
    size_t bytes;
  } cases[] = {{9, 512}, {2, 60}};
  for (const Case& c : cases) {
    CBitBuffer bad(c.bytes);
    bad.WriteBits(0, 32);
    bad.WriteBool(false);
    bad.WriteBits(c.count, 32);
    bad.SetPosition(0);
    EXPECT_FALSE(roster.SerializeRoster(bad, 1)) << c.count;
    // A refused read leaves no records at all; in the first row this includes the two left from
    // the round trip.
    EXPECT_TRUE(roster.records.empty());
  }
}

}  // namespace
