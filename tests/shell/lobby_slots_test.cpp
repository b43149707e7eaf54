// The lobby slot table: required slots, readiness, spectator capacity, slot
// holders and the host's distribution of free preferred slots.
#include "shell/lobby_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/campaign_writer.h"
#include "app/profile/campaign_file.h"
#include "core/locale/localized_text.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"
#include "shell/player_records.h"

namespace {

class LobbySlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_list_ = CLevelSlotList::Get();
    lobby_ = CLobbySlots::Create();
    CLevelSlotList& list = CLevelSlotList::Get();
    list.count = 6;
    for (uint8_t i = 0; i < 6; ++i) list.hashes[i] = 500u + i;
    // Faction A: slots 0, 1 required; faction B: slot 2 required, slot 3
    // optional; faction C: slots 4, 5 optional.
    level_.factions = {{1, {500, 501}, {0, 0}}, {2, {502, 503}, {0, 1}}, {3, {504, 505}, {1, 1}}};
  }
  void TearDown() override {
    CLobbySlots::Create();
    CLevelSlotList::Get() = saved_list_;
  }
  CLobbySlot& Row(int32_t id, uint32_t faction, std::initializer_list<uint8_t> preferred) {
    CLobbySlot& row = lobby_->rows[lobby_->count++];
    row = CLobbySlot{};
    row.player_id = id;
    row.faction = faction;
    int at = 0;
    for (uint8_t index : preferred) row.preferred[at++] = index;
    return row;
  }
  CLobbySlots* lobby_ = nullptr;
  LobbyLevelSlots level_;
  CLevelSlotList saved_list_;
};

TEST_F(LobbySlotsTest, RequiredSlotsAreFilledOnlyWhenEveryRequiredOneIsHeld) {
  CLobbySlot& first = Row(1, 1, {});
  CLobbySlot& second = Row(2, 2, {});
  first.AddAssigned(0);
  first.AddAssigned(1);
  EXPECT_FALSE(lobby_->AreRequiredSlotsFilled(level_));
  second.AddAssigned(3);  // optional
  EXPECT_FALSE(lobby_->AreRequiredSlotsFilled(level_));
  second.AddAssigned(2);
  EXPECT_TRUE(lobby_->AreRequiredSlotsFilled(level_));
  EXPECT_EQ(second.CountAssigned(), 2);
  EXPECT_EQ(second.GetAssigned(1), 2);
  EXPECT_EQ(second.GetAssigned(2), kNoSlotIndex);
}

TEST_F(LobbySlotsTest, ThePreferredSlotGoesToTheEarlierRowAndSpectatorsGetNothing) {
  CLobbySlot& first = Row(1, 1, {0, 1});
  CLobbySlot& second = Row(2, 1, {0, 1, 4});
  CLobbySlot& watcher = Row(3, kInvalidHash, {5});
  watcher.spectator = 1;
  lobby_->DistributeFreeSlots();
  EXPECT_EQ(first.assigned[0], 0);
  EXPECT_EQ(second.assigned[0], 1);
  EXPECT_EQ(second.assigned[1], 4);
  EXPECT_EQ(first.CountAssigned(), 1);
  EXPECT_EQ(watcher.CountAssigned(), 0);
  EXPECT_FALSE(lobby_->IsSlotIndexTaken(5));
  EXPECT_FALSE(lobby_->IsSlotIndexTaken(kNoSlotIndex));
  EXPECT_EQ(lobby_->GetSlotHolderName(1), second.name);
  EXPECT_EQ(lobby_->GetSlotHolderName(5), GetLocalizedTextByName("UI.MPLobby.Available"));
}

TEST_F(LobbySlotsTest, SpectatorCapacityAndReadiness) {
  struct Case {
    int spectators;
    int32_t capacity;
  } cases[] = {{0, 5}, {1, 4}};
  for (const Case& c : cases) {
    lobby_->count = 0;
    Row(1, 1, {}).ready = 1;
    CLobbySlot& second = Row(2, 2, {});
    for (int i = 0; i < c.spectators; ++i) Row(10 + i, CrcStringConst("SpectatorFaction"), {}).spectator = 1;
    EXPECT_EQ(lobby_->CountFactionPlayers(), 2);
    EXPECT_EQ(lobby_->FreeSpectatorCapacity(level_), c.capacity);
    second.AddAssigned(2);
    second.assigned_count = 1;
    EXPECT_FALSE(lobby_->AreAllReady());
    second.ready = 1;
    EXPECT_TRUE(lobby_->AreAllReady());
  }
  // Rows past the count answer the first row.
  EXPECT_EQ(&lobby_->GetSlot(7), &lobby_->rows[0]);
}

TEST_F(LobbySlotsTest, SpectatorNamesAndRowColours) {
  Row(1, 1, {});
  CLobbySlot& watcher = Row(2, CrcStringConst("SpectatorFaction"), {});
  watcher.spectator = 1;
  watcher.name[0] = u'W';
  CLobbySlot& lost = Row(3, 9, {});
  Row(4, kInvalidHash, {});
  EXPECT_EQ(lobby_->GetSpectatorName(0), watcher.name);
  EXPECT_EQ(lobby_->GetSpectatorName(1), GetLocalizedTextByName("UI.MPLobby.Available"));
  EXPECT_EQ(lobby_->GetSpectatorName(-1), GetLocalizedTextByName("UI.MPLobby.Available"));

  CampaignFileSpec layout;
  layout.fileName = "colours.cam";
  CampaignChapterSpec chapter;
  CampaignLevelSpec level;
  level.name = "colours";
  level.factions = {{1, 0, 0x00336699u, {{500, 0, 0, false}}}, {9 + 1, 0, 0x80112233u, {}}};
  chapter.levels.push_back(level);
  layout.chapters.push_back(chapter);
  const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
  CampaignData* data = CampaignData::Create();
  ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "colours.cam"));
  const LevelRecord* record = data->Level(0);
  ASSERT_NE(record, nullptr);
  struct Case {
    uint32_t row;
    uint32_t colour;
  } cases[] = {{0, 0xFF336699u}, {1, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu}, {3, 0xFFFFFFFFu}, {7, 0xFF336699u}};
  for (const Case& c : cases) EXPECT_EQ(lobby_->GetSlotColour(c.row, record), c.colour) << c.row;
  lost.faction = 10;
  EXPECT_EQ(lobby_->GetSlotColour(2, record), 0xFF112233u);
  EXPECT_EQ(lobby_->GetSlotColour(0, nullptr), 0xFFFFFFFFu);
  data->Release();
}

// The table is read across every change of state (the front end's exit
// resets it for the level about to load), so a table made while the engine
// heap exists must not go with that heap's reset.
TEST(LobbySlotsLifetimeTest, ATableMadeWhileTheEngineHeapExistsOutlivesTheHeapsReset) {
  CMemoryManager& memory = CMemoryManager::Get();
  ASSERT_FALSE(memory.HeapExists());
  memory.CreateHeap();
  CLobbySlots* lobby = CLobbySlots::Create();
  EXPECT_FALSE(memory.IsEngineMemory(lobby));
  lobby->ResetForLevel(7, nullptr);
  memory.ResetHeap();
  // The new heap's blocks are written; a table left in the old heap would
  // share their memory or fault.
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) {
    blocks.push_back(MemAlloc(sizeof(CLobbySlots)));
    std::memset(blocks.back(), 0x5A, sizeof(CLobbySlots));
  }
  ASSERT_EQ(CLobbySlots::Get(), lobby);
  EXPECT_EQ(lobby->GetCount(), 1u);
  EXPECT_EQ(lobby->level_id, 7);
  lobby->ResetForLevel(9, nullptr);
  EXPECT_EQ(lobby->GetCount(), 1u);
  EXPECT_EQ(lobby->level_id, 9);
  EXPECT_EQ(lobby->GetLocalSlot().ready, 1);
  for (void* block : blocks) {
    EXPECT_EQ(static_cast<uint8_t*>(block)[sizeof(CLobbySlots) - 1], 0x5A);
    MemFree(block);
  }
  // Made again, it takes the same place.
  EXPECT_EQ(CLobbySlots::Create(), lobby);
  EXPECT_EQ(lobby->GetCount(), 0u);
  memory.DestroyHeap();
}

}  // namespace
