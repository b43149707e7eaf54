// The lobby slot table: required slots, readiness, spectator capacity, slot
// holders and the host's distribution of free preferred slots.
#include "shell/lobby_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "content/campaign_writer.h"
#include "foundation/profile/campaign_file.h"
#include "foundation/profile/profile_manager.h"
#include "core/locale/localized_text.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"
#include "foundation/profile/score_records.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "shell/player_records.h"
#include "app/app_state.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_manager.h"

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

// Outside a network game a row's name is the current profile's, copied out
// of the profile manager's own record (a copy read after it went would be
// garbage, or a sanitizer's stop).
TEST_F(LobbySlotsTest, ASinglePlayerRowIsNamedAfterTheCurrentProfile) {
  ASSERT_FALSE(CNetSession::IsNetworkedType(CNetSession::Get().GameType()));
  ASSERT_EQ(CProfileManager::Get(), nullptr);
  CLobbySlot& row = Row(1, 1, {});
  row.name[0] = u'X';
  // Without a profile manager the name is empty.
  EXPECT_EQ(std::u16string(row.GetName()), u"");
  CProfileManager* profiles = CreateProfileManager();
  ASSERT_NE(profiles, nullptr);
  // With no profile chosen yet the manager names it "Invalid".
  const std::u16string expected = profiles->GetCurrentName().Text();
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(std::u16string(row.GetName()), expected);
  DestroyProfileManager();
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

// Rows from the network session's player slots: a level whose faction 1
// holds the slot indices 0 and 1, faction 2 the indices 2 and 3 (3
// optional); the session's used slots become the rows in table order.
class LobbySessionRowsTest : public LobbySlotsTest {
 protected:
  void SetUp() override {
    LobbySlotsTest::SetUp();
    CampaignFileSpec layout;
    layout.fileName = "lobby.cam";
    CampaignChapterSpec chapter;
    CampaignLevelSpec level;
    level.name = "lobby";
    level.factions = {{1, 0, 0xFF000001u, {{500, 0, 0, false}, {501, 0, 0, false}}},
                      {2, 0, 0xFF000002u, {{502, 0, 0, false}, {503, 0, 0, true}}}};
    chapter.levels.push_back(level);
    layout.chapters.push_back(chapter);
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    data_ = CampaignData::Create();
    ASSERT_TRUE(data_->ParseMemory(bytes.data(), bytes.size(), "lobby.cam"));
    record_ = data_->Level(0);
    ASSERT_NE(record_, nullptr);
    level_ = LobbyLevelSlots::From(record_);
  }
  void TearDown() override {
    if (data_ != nullptr) data_->Release();
    CNetSession::Get().Reset();
    LobbySlotsTest::TearDown();
  }
  // A used session slot of the player.
  static NetPlayerSlot Player(const char* name, uint8_t flags, std::initializer_list<uint8_t> assigned,
                              std::initializer_list<uint8_t> preferred) {
    NetPlayerSlot slot;
    std::strncpy(slot.name, name, sizeof slot.name - 1);
    slot.flags = flags;
    slot.online_value = 12;
    int at = 0;
    for (uint8_t index : assigned) slot.selections_a[at++] = index;
    at = 0;
    for (uint8_t index : preferred) slot.selections_b[at++] = index;
    return slot;
  }
  CampaignData* data_ = nullptr;
  const LevelRecord* record_ = nullptr;
};

TEST_F(LobbySessionRowsTest, ARowsFactionComesFromItsHeldOrPreferredSlotByTheSelectionMode) {
  constexpr uint32_t kSpectator = CrcStringConst("SpectatorFaction");
  struct Case {
    const char* name;
    uint8_t manual;
    uint8_t flags;
    std::initializer_list<uint8_t> assigned, preferred;
    uint32_t faction;
  } cases[] = {
      {"manual: the held slot's faction", 1, 0, {2}, {0}, 2},
      {"manual: nothing held, no faction", 1, 0, {}, {0}, kInvalidHash},
      {"automatic: the preferred slot first", 0, 0, {2}, {0}, 1},
      {"automatic: the held slot without a preference", 0, 0, {3}, {}, 2},
      {"automatic: the local player's chosen faction", 0, kSlotLocal, {}, {}, 7},
      {"automatic: a remote player with nothing", 0, 0, {}, {}, kInvalidHash},
      {"a slot index the level does not hold", 0, 0, {}, {9}, 0},
      {"a spectator", 0, 0x80, {2}, {0}, kSpectator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lobby_->count = 0;
    lobby_->manual_slot_selection = c.manual;
    lobby_->chosen_faction = 7;
    lobby_->AddFromSessionSlot(Player("Ann", c.flags, c.assigned, c.preferred), record_);
    ASSERT_EQ(lobby_->GetCount(), 1u);
    EXPECT_EQ(lobby_->rows[0].faction, c.faction);
    EXPECT_EQ(lobby_->rows[0].assigned_count, static_cast<int32_t>(c.assigned.size()));
  }
  // The row carries the slot's flags, rank and name (widened, 15 characters).
  lobby_->count = 0;
  lobby_->AddFromSessionSlot(Player("AVeryLongPlayerName", 0x20 | 0x40, {}, {}), record_);
  const CLobbySlot& row = lobby_->rows[0];
  EXPECT_EQ(row.ready, 1);
  EXPECT_EQ(row.session_flag, 1);
  EXPECT_EQ(row.spectator, 0);
  EXPECT_EQ(row.rank, 12);
  EXPECT_EQ(std::u16string(row.name), u"AVeryLongPlayer");  // the session's 16-byte name keeps 15
}

TEST_F(LobbySessionRowsTest, TheRowsAreTheSessionsUsedSlotsUpToItsPlayerCountAndEightAtMost) {
  CNetSlotTable session;
  session.max_players = 8;
  for (const char* name : {"Ann", "Bob", "Cid"}) ASSERT_NE(session.AddPlayer(Player(name, 0, {}, {}), false), nullptr);
  session.RemoveSlot(1);  // Bob leaves: a free slot between two used ones
  lobby_->RebuildFromSession(session, record_);
  ASSERT_EQ(lobby_->GetCount(), 2u);
  EXPECT_EQ(std::u16string(lobby_->rows[0].name), u"Ann");
  EXPECT_EQ(std::u16string(lobby_->rows[1].name), u"Cid");
  // A player count above the used slots gives the rows there are.
  session.player_count = 5;
  lobby_->RebuildFromSession(session, record_);
  EXPECT_EQ(lobby_->GetCount(), 2u);
  // Never more than eight rows.
  lobby_->count = 0;
  for (int i = 0; i < 10; ++i) lobby_->AddFromSessionSlot(Player("X", 0, {}, {}), record_);
  EXPECT_EQ(lobby_->GetCount(), 8u);
}

TEST_F(LobbySessionRowsTest, TheGameLobbyAnnouncesPlayersWhoLeftAndJoined) {
  CNetSlotTable session;
  session.max_players = 8;
  ASSERT_NE(session.AddPlayer(Player("Ann", 0, {}, {}), false), nullptr);
  ASSERT_NE(session.AddPlayer(Player("Bob", 0, {}, {}), false), nullptr);
  lobby_->RebuildFromSession(session, record_);
  session.RemoveSlot(1);
  ASSERT_NE(session.AddPlayer(Player("Cid", 0, {}, {}), false), nullptr);
  constexpr uint32_t kGameLobby = 126, kMainMenu = 19;
  EXPECT_EQ(lobby_->AnnounceJoinsAndLeaves(session, kMainMenu), 0);
  EXPECT_EQ(lobby_->AnnounceJoinsAndLeaves(session, kGameLobby), 2);  // Bob left, Cid joined
  lobby_->RebuildFromSession(session, record_);
  EXPECT_EQ(lobby_->AnnounceJoinsAndLeaves(session, kGameLobby), 0);
}

TEST_F(LobbySessionRowsTest, TheHostsAssignmentGivesAContestedRequiredSlotToTheEarlierPlayer) {
  CNetSlotTable session;
  session.max_players = 8;
  // Both prefer slot 0 first, the second then slot 1. The first held the
  // required slot 1 (taken back); the second holds the optional slot 3
  // (kept).
  ASSERT_NE(session.AddPlayer(Player("Ann", 0, {1}, {0}), false), nullptr);
  ASSERT_NE(session.AddPlayer(Player("Bob", 0, {3}, {0, 1}), false), nullptr);
  lobby_->manual_slot_selection = 0;
  lobby_->RebuildFromSession(session, record_);
  lobby_->AssignRequiredSlots(session, level_);
  const NetPlayerSlot* ann = session.GetNthUsed(0);
  const NetPlayerSlot* bob = session.GetNthUsed(1);
  EXPECT_EQ(ann->selections_a[0], 0);
  EXPECT_EQ(ann->selections_a[1], 0xFF);
  EXPECT_EQ(bob->selections_a[0], 3);
  EXPECT_EQ(bob->selections_a[1], 1);
  lobby_->RebuildFromSession(session, record_);
  EXPECT_EQ(lobby_->rows[0].faction, 1u);
  EXPECT_EQ(lobby_->rows[1].assigned_count, 2);
  // Under manual selection the host assigns nothing.
  lobby_->manual_slot_selection = 1;
  NetPlayerSlot* first = session.GetNthUsed(0);
  first->selections_a[0] = 1;
  lobby_->RebuildFromSession(session, record_);
  lobby_->AssignRequiredSlots(session, level_);
  EXPECT_EQ(session.GetNthUsed(0)->selections_a[0], 1);
}

TEST_F(LobbySessionRowsTest, TheRefreshRebuildsTheRowsOnlyWhenAskedAndUpdatesTheUIOnce) {
  CNetSession& session = CNetSession::Get();
  session.slots.max_players = 8;
  ASSERT_NE(session.slots.AddPlayer(Player("Ann", 0, {}, {}), true), nullptr);
  ASSERT_NE(session.slots.AddPlayer(Player("Bob", 0, {}, {}), false), nullptr);
  session.mode = CNetSession::kModeHosting;
  // The UI manager at rest past its first update (the screen flow is not
  // what this test looks at); reset again at the end.
  auto& ui = static_cast<CConsoleUIManager&>(CUIManager::Get());
  ui.ResetFlow();
  ui.first_update_done = 1;
  ui.session_frame = CAppStateManager::Get().Steps();
  Row(40, 1, {});
  const uint32_t updates = ui.updates;
  lobby_->refresh = 0;
  lobby_->RefreshFromSession();
  EXPECT_EQ(lobby_->GetCount(), 1u);
  EXPECT_EQ(ui.updates, updates);
  lobby_->refresh = 1;
  lobby_->chosen_faction = 2;
  lobby_->RefreshFromSession();
  ASSERT_EQ(lobby_->GetCount(), 2u);
  EXPECT_EQ(std::u16string(lobby_->rows[1].name), u"Bob");
  EXPECT_EQ(ui.updates, updates + 1);
  // The chosen faction is the local row's.
  EXPECT_EQ(lobby_->GetLocalSlot().player_id, static_cast<int32_t>(session.slots.GetLocalSlot()->player_id));
  EXPECT_EQ(lobby_->LocalFaction(), 2u);
  ui.ResetFlow();
}

// The local player's choices, written into this console's own session slot:
// Ann is the local player, Bob a remote one; the UI manager rests past its
// first update so that each choice's update only counts.
class LobbyChoicesTest : public LobbySessionRowsTest {
 protected:
  void SetUp() override {
    LobbySessionRowsTest::SetUp();
    CNetSession& session = CNetSession::Get();
    session.slots.max_players = 8;
    ASSERT_NE(session.slots.AddPlayer(Player("Ann", 0, {}, {}), true), nullptr);
    ASSERT_NE(session.slots.AddPlayer(Player("Bob", 0, {}, {}), false), nullptr);
    session.mode = CNetSession::kModeJoining;
    ui_.ResetFlow();
    ui_.first_update_done = 1;
    ui_.session_frame = CAppStateManager::Get().Steps();
    lobby_->manual_slot_selection = 0;
    Rebuild();
  }
  void TearDown() override {
    ui_.ResetFlow();
    LobbySessionRowsTest::TearDown();
  }
  void Rebuild() { lobby_->RebuildFromSession(Session(), record_); }
  static CNetSlotTable& Session() { return CNetSession::Get().slots; }
  static NetPlayerSlot& Local() { return *Session().GetLocalSlot(); }
  static std::vector<int> Held(const uint8_t (&indices)[4]) {
    std::vector<int> out;
    for (uint8_t index : indices) out.push_back(index == 0xFF ? -1 : index);
    return out;
  }
  CConsoleUIManager& ui_ = static_cast<CConsoleUIManager&>(CUIManager::Get());
};

TEST_F(LobbyChoicesTest, SlotChoicesFollowTheSelectionModeAndTheSlotsOptionalFlag) {
  struct Case {
    const char* what;
    uint8_t manual;
    std::initializer_list<uint8_t> held, preferred;
    uint8_t index;
    bool select;
    std::vector<int> held_after, preferred_after;
    bool updated;
  } cases[] = {
      {"automatic: an optional slot is taken", 0, {}, {}, 3, true, {3, -1, -1, -1}, {-1, -1, -1, -1}, true},
      {"automatic: a required slot cannot be taken", 0, {}, {}, 2, true, {-1, -1, -1, -1}, {-1, -1, -1, -1}, false},
      {"manual: a required slot is taken", 1, {3}, {}, 2, true, {3, 2, -1, -1}, {-1, -1, -1, -1}, true},
      {"a held slot is not taken twice", 1, {2}, {}, 2, true, {2, -1, -1, -1}, {-1, -1, -1, -1}, false},
      {"four held: nothing more", 1, {0, 1, 2, 3}, {}, 4, true, {0, 1, 2, 3}, {-1, -1, -1, -1}, false},
      {"automatic: a required slot is given up with its preference", 0, {0, 1}, {1, 0}, 0, false,
       {-1, 1, -1, -1}, {1, -1, -1, -1}, false},
      {"manual: a slot given up closes the held indices up", 1, {0, 1, 3}, {1, 0}, 0, false, {1, 3, -1, -1},
       {1, 0, -1, -1}, true},
      {"automatic: an optional slot given up", 0, {3, 2}, {}, 3, false, {2, -1, -1, -1}, {-1, -1, -1, -1}, true},
      {"a slot not held is not given up", 1, {1}, {}, 0, false, {1, -1, -1, -1}, {-1, -1, -1, -1}, false},
  };
  for (const Case& c : cases) {
    lobby_->manual_slot_selection = c.manual;
    NetPlayerSlot& local = Local();
    std::fill(std::begin(local.selections_a), std::end(local.selections_a), 0xFF);
    std::fill(std::begin(local.selections_b), std::end(local.selections_b), 0xFF);
    int at = 0;
    for (uint8_t index : c.held) local.selections_a[at++] = index;
    at = 0;
    for (uint8_t index : c.preferred) local.selections_b[at++] = index;
    const uint32_t updates = ui_.updates;
    if (c.select)
      lobby_->SelectSlot(Session(), level_, c.index);
    else
      lobby_->DeselectSlot(Session(), level_, c.index, false);
    EXPECT_EQ(Held(local.selections_a), c.held_after) << c.what;
    EXPECT_EQ(Held(local.selections_b), c.preferred_after) << c.what;
    EXPECT_EQ(ui_.updates, updates + (c.updated ? 1 : 0)) << c.what;
  }
  // Toggling gives a held slot up and takes a free one.
  lobby_->manual_slot_selection = 1;
  lobby_->ToggleSlot(Session(), level_, 0);
  EXPECT_TRUE(lobby_->LocalSessionHoldsSlot(0));
  lobby_->ToggleSlot(Session(), level_, 0);
  EXPECT_FALSE(lobby_->LocalSessionHoldsSlot(0));
  // Giving every slot up forces even required ones under automatic
  // assignment, and keeps the preferences.
  lobby_->manual_slot_selection = 0;
  Local().selections_a[0] = 0;
  Local().selections_a[1] = 3;
  Local().selections_b[0] = 0;
  Rebuild();
  lobby_->DeselectAllSlots(Session(), level_);
  EXPECT_EQ(Held(Local().selections_a), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(Local().selections_b[0], 0);
}

TEST_F(LobbyChoicesTest, AClientsOptionalSlotSurvivesTheHostsRedistribution) {
  lobby_->SelectSlot(Session(), level_, 3);
  Local().selections_b[0] = 0;  // and it prefers the required slot 0
  Rebuild();
  lobby_->AssignRequiredSlots(Session(), level_);
  EXPECT_EQ(Held(Local().selections_a), (std::vector<int>{3, 0, -1, -1}));
  // Given up under automatic assignment, the required slot stays given up.
  lobby_->DeselectSlot(Session(), level_, 0, false);
  Rebuild();
  lobby_->AssignRequiredSlots(Session(), level_);
  EXPECT_EQ(Held(Local().selections_a), (std::vector<int>{3, -1, -1, -1}));
}

TEST_F(LobbyChoicesTest, SpectatingWritesTheFlagAndTheLastPlaceTaken) {
  Local().selections_a[0] = 0;
  Local().selections_b[0] = 0;
  Rebuild();
  lobby_->ToggleSpectator(Session(), level_);
  EXPECT_NE(Local().flags & 0x80, 0);
  EXPECT_EQ(Local().flags & kSlotFree, 0);
  EXPECT_EQ(Held(Local().selections_a), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(Held(Local().selections_b), (std::vector<int>{-1, -1, -1, -1}));
  lobby_->ToggleSpectator(Session(), level_);
  EXPECT_EQ(Local().flags & 0x80, 0);

  // No spectator place left (every row holds a faction, a level of 8
  // factions): the request changes nothing and runs no update.
  LobbyLevelSlots crowded;
  crowded.factions.resize(8);
  Rebuild();
  lobby_->GetLocalSlot().faction = 1;
  const uint32_t updates = ui_.updates;
  lobby_->ToggleSpectator(Session(), crowded);
  EXPECT_EQ(lobby_->GetLocalSlot().spectator, 0);
  EXPECT_EQ(Local().flags & 0x80, 0);
  EXPECT_EQ(ui_.updates, updates);
}

TEST_F(LobbyChoicesTest, PrioritiesBecomeThePreferredSlotsHeldToFour) {
  PriorityEntry entry;
  entry.factionHash = 2;
  entry.slotCount = 9;  // from a damaged profile
  entry.slots[0] = 503;
  entry.slots[1] = 502;
  entry.slots[2] = 777;  // a slot the level does not hold
  entry.slots[3] = 500;
  Local().selections_a[0] = 1;
  Rebuild();
  lobby_->ApplyPriorities(Session(), CLevelSlotList::Get(), entry);
  EXPECT_EQ(Held(Local().selections_b), (std::vector<int>{3, 2, -1, 0}));
  EXPECT_EQ(Held(lobby_->GetLocalSlot().assigned), (std::vector<int>{-1, -1, -1, -1}));
  // Under manual selection the preferences are cleared.
  lobby_->manual_slot_selection = 1;
  lobby_->ApplyPriorities(Session(), CLevelSlotList::Get(), entry);
  EXPECT_EQ(Held(Local().selections_b), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(LobbyChoicesTest, ARowOfAFactionMustHoldASlotToStart) {
  lobby_->GetLocalSlot().faction = 1;
  EXPECT_FALSE(lobby_->LocalHoldsASlotOrSpectates());
  lobby_->GetLocalSlot().assigned[0] = 0;
  EXPECT_TRUE(lobby_->LocalHoldsASlotOrSpectates());
  lobby_->GetLocalSlot().assigned[0] = 0xFF;
  lobby_->GetLocalSlot().spectator = 1;
  EXPECT_TRUE(lobby_->LocalHoldsASlotOrSpectates());
  // The client kicks nobody; the host never kicks its own row.
  EXPECT_EQ(lobby_->KickPlayersWithoutSlots(), 0);
}

}  // namespace
