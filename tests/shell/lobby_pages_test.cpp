// The input of the game lobby's screens and its status predicates, run
// through the flow object with menu latches on a two-player session: Ann is
// this console's player, Bob the other. The level's faction 1 holds the
// required slots 500 and 501, faction 2 the required slot 502 and the
// optional slot 503.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/static_tables.h"
#include "content/campaign_writer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "lobby_session_fixture.h"
#include "screen_handler_fixture.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_setup_screens.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"
#include "ui/ui_list.h"
#include "ui/ui_registry.h"

namespace {

constexpr uint32_t kFaction = 118, kSlot = 119, kBriefing = 120, kPlayers = 122, kKick = 124, kLobby = 126;
constexpr uint32_t kCampaignId = 0x7117u;

class LobbyPagesTest : public LobbySessionTest {
 protected:
  void SetUp() override {
    LobbySessionTest::SetUp();
    CampaignFileSpec layout;
    layout.campaignId = kCampaignId;
    layout.fileName = "lobby";
    CampaignChapterSpec chapter;
    CampaignLevelSpec level;
    level.name = "lobby";
    level.defaultFaction = 2;
    level.factions = {{1, 0, 0xFF000001u, {{500, 0, 0, false}, {501, 0, 0, false}}},
                      {2, 0, 0xFF000002u, {{502, 0, 0, false}, {503, 0, 0, true}}}};
    chapter.levels.push_back(level);
    layout.chapters.push_back(chapter);
    StartLobby(BuildCampaignFile(layout), kCampaignId, "lobby.cam", false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(CLevelSlotList::Get().count, 4u);
    // The UI manager at rest past its first update: each choice's frame
    // update is all it sees.
    auto& ui = static_cast<CConsoleUIManager&>(CUIManager::Get());
    ui.first_update_done = 1;
    ui.session_frame = CAppStateManager::Get().Steps();
  }
  static NetPlayerSlot& LocalSession() { return *CNetSession::Get().slots.GetLocalSlot(); }
  // Runs the screen with a list of `rows` rows, row `focused` selected.
  void RunOn(uint32_t screen, int rows, int focused, std::initializer_list<uint32_t> presses) {
    ListPage(rows, focused);
    Run(screen, presses);
  }
  static UIVisibleCallback Visible(const char* name) { return CUIRegistry::Get().FindVisible(CrcString(0, name)); }

};

// The faction list: two faction rows, six spectator rows, the closing entry.
constexpr int kFactionRows = 9;

TEST_F(LobbyPagesTest, TheFactionScreensPressesAndLegendFollowTheSelection) {
  struct Case {
    const char* what;
    uint32_t own_faction;
    uint8_t spectating;
    int selection;
    uint32_t press;
    uint32_t result, choice;
    int32_t legend;
  } cases[] = {
      {"the closing entry goes on", 1, 0, 8, kMenuAction, kShellResultProceed, 0, 9},
      {"RIGHT on the own faction: the slot screen", 1, 0, 0, kMenuRight, kShellResultProceed, 1, 17},
      {"RIGHT on another faction: nothing", 1, 0, 1, kMenuRight, kShellResultNothing, 0, 16},
      {"RIGHT while spectating: nothing", kSpectatorFactionHash, 1, 0, kMenuRight, kShellResultNothing, 0, 16},
      {"DELETE on a faction: the priority screen", 1, 0, 1, kMenuDelete, kShellResultProceed, 2, 16},
      {"DELETE on a spectator row: nothing", 1, 0, 3, kMenuDelete, kShellResultNothing, 0, 16},
      {"ACTION on the own faction: nothing", 2, 0, 1, kMenuStart, kShellResultNothing, 0, 17},
      {"a tab press leads on", 1, 0, 1, kMenuRightTrigger, kShellResultProceed, 4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ann().faction = c.own_faction;
    Ann().spectator = c.spectating;
    lobby_->faction_changed = 0;
    RunOn(kFaction, kFactionRows, c.selection, {c.press});
    EXPECT_EQ(flow_.result, c.result);
    EXPECT_EQ(flow_.choice, c.choice);
    EXPECT_EQ(flow_.LegendKindOf(kFaction), c.legend);
    EXPECT_EQ(Ann().faction, c.own_faction);
    EXPECT_EQ(lobby_->faction_changed, 0);
  }
  // DELETE made faction 2's record the one being edited.
  EXPECT_EQ(ShellMatchOptions().edited_faction, 2u);
}

TEST_F(LobbyPagesTest, ChoosingAnotherFactionTakesItsPrioritiesAndGivesUpTheHeldSlots) {
  Ann().faction = 1;
  Ann().AddAssigned(0);
  LocalSession().selections_a[0] = 0;
  RunOn(kFaction, kFactionRows, 1, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_EQ(Ann().faction, 2u);
  EXPECT_EQ(lobby_->faction_changed, 1);
  EXPECT_EQ(Ann().CountAssigned(), 0);
  EXPECT_EQ(LocalSession().selections_a[0], kNoSlotIndex);
  EXPECT_EQ(ShellMatchOptions().edited_faction, 2u);

  // A spectator row toggles watching.
  RunOn(kFaction, kFactionRows, 4, {kMenuAction});
  EXPECT_EQ(Ann().spectator, 1);
  EXPECT_NE(LocalSession().flags & 0x80, 0);
}

TEST_F(LobbyPagesTest, TheSlotScreenTakesOnlyTheSlotsThePlayerMayChoose) {
  struct Case {
    const char* what;
    uint8_t manual;
    int selection;
    uint8_t bob_holds;
    bool ann_holds_after;
  } cases[] = {
      {"automatic: a required slot is the host's to hand out", 0, 0, kNoSlotIndex, false},
      {"automatic: an optional slot is taken", 0, 1, kNoSlotIndex, true},
      {"manual: a required slot is taken", 1, 0, kNoSlotIndex, true},
      {"manual: a slot Bob holds is not", 1, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ann().faction = 2;
    std::fill(std::begin(Ann().assigned), std::end(Ann().assigned), kNoSlotIndex);
    std::fill(std::begin(LocalSession().selections_a), std::end(LocalSession().selections_a), kNoSlotIndex);
    std::fill(std::begin(Bob().assigned), std::end(Bob().assigned), kNoSlotIndex);
    Bob().AddAssigned(c.bob_holds);
    lobby_->manual_slot_selection = c.manual;
    const uint8_t index = CLevelSlotList::Get().IndexOf(c.selection == 0 ? 502u : 503u);
    RunOn(kSlot, 3, c.selection, {kMenuAction});
    EXPECT_EQ(flow_.result, kShellResultNothing);
    EXPECT_EQ(CLobbySlots::LocalSessionHoldsSlot(CNetSession::Get().slots, index), c.ann_holds_after);
    // Pressed again, a held slot is given up.
    if (c.ann_holds_after) {
      RunOn(kSlot, 3, c.selection, {kMenuStart});
      EXPECT_FALSE(CLobbySlots::LocalSessionHoldsSlot(CNetSession::Get().slots, index));
    }
  }
  RunOn(kSlot, 3, 2, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
  RunOn(kSlot, 3, 0, {kMenuLeft});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 3u);
}

TEST_F(LobbyPagesTest, ThePlayersScreenOnTheHostAsksToKickAnotherPlayer) {
  CNetSession& session = CNetSession::Get();
  const int bob = static_cast<int>(&Bob() - &lobby_->rows[0]);
  const int ann = 1 - bob;
  // The players screen's left tab: the settings tab of a versus match.
  const uint32_t left_tab = CCampaignList::Get().IsCurrentCampaignFlagged() ? 5 : 4;
  struct Case {
    const char* what;
    uint8_t host;
    int selection;
    std::initializer_list<uint32_t> presses;
    uint32_t result, choice;
    int32_t legend;
  } cases[] = {
      {"the host on Bob's row", 1, bob, {kMenuAction}, kShellResultProceed, 7, 27},
      {"the host on its own row", 1, ann, {kMenuAction}, kShellResultNothing, 0, 27},
      {"a client", 0, bob, {kMenuAction}, kShellResultNothing, 0, 28},
      {"a tab press in the same frame wins", 1, bob, {kMenuAction, kMenuLeftTrigger}, kShellResultProceed, left_tab, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.host_flag = c.host;
    lobby_->kick_player_id = -1;
    RunOn(kPlayers, 2, c.selection, c.presses);
    EXPECT_EQ(flow_.result, c.result);
    EXPECT_EQ(flow_.choice, c.choice);
    EXPECT_EQ(flow_.LegendKindOf(kPlayers), c.legend);
  }
  // The first case named Bob as the kick target; the confirmation hands
  // it on, its first item goes back.
  session.host_flag = 1;
  RunOn(kPlayers, 2, bob, {kMenuAction});
  EXPECT_EQ(lobby_->kick_player_id, Bob().player_id);
  RunOn(kKick, 2, 1, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.extra, static_cast<uintptr_t>(static_cast<uint32_t>(Bob().player_id)));
  RunOn(kKick, 2, 0, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultBack);
  RunOn(kKick, 2, 1, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(LobbyPagesTest, TheBriefingWrapsUpOnlyFromItsLastLine) {
  RunOn(kBriefing, 4, 3, {kMenuUp});
  EXPECT_EQ(CUIWidget::GetListSelection(flow_.page), 0);
  EXPECT_EQ(flow_.result, kShellResultNothing);
  RunOn(kBriefing, 4, 2, {kMenuUp});
  EXPECT_EQ(CUIWidget::GetListSelection(flow_.page), 2);
}

// The lobby's main screen: the host starts once every player is ready and
// the required slots are held; a ready player of a faction holding no slot
// is kicked at the start. The status predicates follow the same test.
TEST_F(LobbyPagesTest, TheHostStartsWhenEveryoneIsReadyAndTheRequiredSlotsAreHeld) {
  CNetSession& session = CNetSession::Get();
  session.mode = CNetSession::kModeHosting;
  // Bob ready, both on faction 1; Ann holds every required slot.
  for (NetPlayerSlot& slot : session.slots.slots)
    if (slot.IsUsed() && !slot.IsLocal()) slot.flags |= kSlotReady;
  LocalSession().flags |= kSlotHost;
  Ann().faction = Bob().faction = 1;
  for (uint8_t i = 0; i < 3; ++i) Ann().AddAssigned(i);
  Bob().ready = 1;
  UIVisibleCallback begin = Visible("BeginLiveGameVisible");
  UIVisibleCallback slots_required = Visible("SlotsRequiredMsgVisible");
  UIVisibleCallback wait_host = Visible("WaitHostMsgVisible");
  UIVisibleCallback wait_client = Visible("WaitClientMsgVisible");
  ASSERT_NE(begin, nullptr);
  ASSERT_NE(slots_required, nullptr);
  ASSERT_NE(wait_host, nullptr);
  ASSERT_NE(wait_client, nullptr);
  CUIWidget widget;

  // A client: only the wait-for-host message, and START does nothing.
  session.host_flag = 0;
  EXPECT_FALSE(begin(0, &widget));
  EXPECT_FALSE(slots_required(0, &widget));
  EXPECT_FALSE(wait_host(0, &widget));
  EXPECT_TRUE(wait_client(0, &widget));
  RunOn(kLobby, 1, 0, {kMenuStart});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_EQ(flow_.LegendKindOf(kLobby), 7);

  session.host_flag = 1;
  ASSERT_TRUE(session.slots.AreAllPlayersReady());
  // A required slot free: the host waits and is told why.
  Ann().assigned[2] = kNoSlotIndex;
  EXPECT_TRUE(slots_required(0, &widget));
  EXPECT_TRUE(wait_host(0, &widget));
  EXPECT_FALSE(begin(0, &widget));
  RunOn(kLobby, 1, 0, {kMenuStart});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  // Every required slot held: START starts; Bob, holding none, is kicked.
  Ann().AddAssigned(2);
  EXPECT_TRUE(begin(0, &widget));
  EXPECT_FALSE(begin(0, nullptr));
  EXPECT_FALSE(wait_client(0, &widget));
  const uint32_t kicks = session.kicked_cursor;
  RunOn(kLobby, 1, 0, {kMenuStart});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.LegendKindOf(kLobby), 6);
  EXPECT_NE(session.kicked_cursor, kicks);
  // BACK leaves the lobby.
  RunOn(kLobby, 1, 0, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(LobbyPagesTest, PlayerRowPredicatesCompareAsTheyAreSpecified) {
  UIVisibleCallback player = Visible("PlayerVisible");
  UIVisibleCallback lobby_player = Visible("LobbyPlayerVisible");
  UIVisibleCallback ready = Visible("PlayerReadyVisible");
  UIVisibleCallback slot = Visible("PlayerSlotVisible");
  UIVisibleCallback ready_button = Visible("ReadyButtonVisible");
  UIVisibleCallback lobby_ready = Visible("MPLobbyReadyVisible");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(lobby_player, nullptr);
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(ready_button, nullptr);
  ASSERT_NE(lobby_ready, nullptr);
  // A widget without a parent has the row index -1: hidden unsigned, shown
  // signed.
  CUIWidget orphan;
  EXPECT_FALSE(player(0, &orphan));
  EXPECT_TRUE(lobby_player(0, &orphan));
  CUIWidget list;
  for (int i = 0; i < 3; ++i) list.AddChild(new CUIWidget);
  EXPECT_TRUE(player(0, CUIWidget::GetChild(&list, 1)));
  EXPECT_FALSE(player(0, CUIWidget::GetChild(&list, 2)));

  // Row 1's cells: a ready mark, a header and two slot icons.
  lobby_->rows[1].ready = 1;
  lobby_->rows[0].ready = 0;
  lobby_->rows[1].AddAssigned(2);
  CUIWidget* row = CUIWidget::GetChild(&list, 1);
  for (int i = 0; i < 3; ++i) row->AddChild(new CUIWidget);
  EXPECT_TRUE(ready(0, CUIWidget::GetChild(row, 0)));
  EXPECT_FALSE(ready(0, CUIWidget::GetChild(CUIWidget::GetChild(&list, 0), 0)));
  EXPECT_TRUE(slot(0, CUIWidget::GetChild(row, 1)));
  EXPECT_FALSE(slot(0, CUIWidget::GetChild(row, 2)));

  // The local row: the ready button once it holds a slot; a spectator may
  // mark ready too.
  std::fill(std::begin(Ann().assigned), std::end(Ann().assigned), kNoSlotIndex);
  Ann().spectator = 0;
  EXPECT_FALSE(ready_button(0, nullptr));
  EXPECT_FALSE(lobby_ready(0, nullptr));
  Ann().spectator = 1;
  EXPECT_FALSE(ready_button(0, nullptr));
  EXPECT_TRUE(lobby_ready(0, nullptr));
  Ann().spectator = 0;
  Ann().AddAssigned(1);
  EXPECT_TRUE(ready_button(0, nullptr));
}

TEST_F(LobbyPagesTest, TheBriefingFactionIsTheLocalOneOnlyInAVersusCampaign) {
  UIVisibleCallback shown = Visible("MPGameLobbyBriefingVisible");
  UIVisibleCallback hidden = Visible("MPGameLobbyBriefingNotVisible");
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  const bool versus = CCampaignList::Get().IsCurrentCampaignFlagged();
  Ann().faction = kSpectatorFactionHash;
  EXPECT_EQ(LobbyBriefingFaction(), versus ? kSpectatorFactionHash : 2u);
  EXPECT_EQ(shown(0, nullptr), !versus);
  EXPECT_EQ(hidden(0, nullptr), versus);
  Ann().faction = 1;
  EXPECT_EQ(LobbyBriefingFaction(), versus ? 1u : 2u);
  EXPECT_TRUE(shown(0, nullptr));
}

TEST(LobbyPriorityTest, LeftExchangesWithTheLastEntryAndRightWithTheNext) {
  struct Case {
    const char* what;
    uint32_t count, k;
    bool left, right, moved;
    std::vector<uint32_t> after;
  } cases[] = {
      {"LEFT on the first of four", 4, 0, true, false, true, {4, 2, 3, 1}},
      {"RIGHT on the first of four", 4, 0, false, true, true, {2, 1, 3, 4}},
      {"both: LEFT", 4, 1, true, true, true, {1, 4, 3, 2}},
      {"the last entry moves nothing", 4, 3, true, false, false, {1, 2, 3, 4}},
      {"no press", 4, 0, false, false, false, {1, 2, 3, 4}},
      {"an empty record moves nothing", 0, 0, true, false, false, {1, 2, 3, 4}},
      {"a single entry moves nothing", 1, 0, false, true, false, {1, 2, 3, 4}},
      {"a damaged count is held to four", 9, 0, true, false, true, {4, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    SlotPriorityRecord record;
    record.count = c.count;
    for (uint32_t i = 0; i < 4; ++i) record.slots[i] = i + 1;
    EXPECT_EQ(MovePriorityEntry(record, c.k, c.left, c.right), c.moved) << c.what;
    EXPECT_EQ(std::vector<uint32_t>(std::begin(record.slots), std::end(record.slots)), c.after) << c.what;
  }
}

TEST(LobbySpectatorRowsTest, PlacesLeftByTheLevelAndByThePlayers) {
  // Three factions, two players on a faction, spectators allowed: five
  // spectator rows can show.
  for (int32_t n = 0; n < 8; ++n) EXPECT_EQ(SpectatorRowVisible(n, 3, 2, true), n < 5) << n;
  // Six players on a faction leave two places.
  EXPECT_TRUE(SpectatorRowVisible(1, 3, 6, true));
  EXPECT_FALSE(SpectatorRowVisible(2, 3, 6, true));
  EXPECT_FALSE(SpectatorRowVisible(0, 3, 2, false));
  EXPECT_FALSE(SpectatorRowVisible(-1, 3, 2, true));
}

// In a session the spectator places follow the host's settings flag, which
// every console holds in the session's table, not this console's own match
// options (a joiner's are its profile's); outside a session the options
// being set up decide. The faction screen's spectator rows follow.
TEST_F(LobbyPagesTest, TheSpectatorPlacesFollowTheHostsSettingsInASessionAndTheOptionsOutside) {
  CNetSession& session = CNetSession::Get();
  UIVisibleCallback row_visible = Visible("LobbySpectatorFactionVisible");
  ASSERT_NE(row_visible, nullptr);
  CUIList list;
  std::vector<CUIWidget*> rows;
  for (int i = 0; i < 4; ++i) {
    rows.push_back(new CUIWidget());
    list.AddChild(rows.back());
  }
  struct Case {
    const char* what;
    uint32_t mode;
    bool own_options;
    bool host_flag;
    bool allowed;
  };
  const Case cases[] = {
      {"a joiner: the host allows, its own options do not", CNetSession::kModeJoining, false, true, true},
      {"a joiner: its own options allow, the host does not", CNetSession::kModeInSession, true, false, false},
      {"no session: the options allow", CNetSession::kModeIdle, true, false, true},
      {"no session: the options do not", CNetSession::kModeIdle, false, true, false},
  };
  for (const Case& c : cases) {
    session.mode = c.mode;
    ShellMatchOptions().SetSpectatorsAllowed(c.own_options);
    session.slots.options = static_cast<uint8_t>(c.host_flag ? kSettingsSpectators : 0);
    EXPECT_EQ(LobbySpectatorsAllowed(), c.allowed) << c.what;
    // Row 2 is the first spectator place after the level's two factions.
    EXPECT_EQ(row_visible(0, rows[2]), c.allowed) << c.what;
  }
}

// The slot screen's marks follow the local faction's own slots: Ann on
// faction 2 holds its optional slot (row 1), Bob its required one (row 0).
TEST_F(LobbyPagesTest, TheSlotMarksFollowTheLocalFactionsOwnSlots) {
  UIVisibleCallback check = Visible("SlotCheckVisible");
  UIVisibleCallback disable = Visible("SlotDisableVisible");
  ASSERT_NE(check, nullptr);
  ASSERT_NE(disable, nullptr);
  Ann().faction = 2;
  Bob().faction = 2;
  const uint8_t required = CLevelSlotList::Get().IndexOf(502u);
  const uint8_t optional = CLevelSlotList::Get().IndexOf(503u);
  Bob().AddAssigned(required);
  LocalSession().selections_a[0] = optional;
  CUIWidget list;
  for (int j = 0; j < 3; ++j) {
    CUIWidget* row = new CUIWidget;
    row->AddChild(new CUIWidget);
    list.AddChild(row);
  }
  auto mark = [&](int j) { return CUIWidget::GetChild(CUIWidget::GetChild(&list, j), 0); };
  EXPECT_FALSE(check(0, mark(0)));
  EXPECT_TRUE(check(0, mark(1)));
  EXPECT_FALSE(check(0, mark(2)));
  EXPECT_TRUE(disable(0, mark(0)));
  EXPECT_FALSE(disable(0, mark(1)));
  // A spectator, or a widget without a row, shows every slot disabled.
  CUIWidget orphan;
  EXPECT_TRUE(disable(0, &orphan));
  Ann().faction = kSpectatorFactionHash;
  EXPECT_TRUE(disable(0, mark(1)));
  EXPECT_FALSE(check(0, mark(1)));
}

TEST(LobbyNamesTest, EveryLobbyAndSetUpCallbackIsRegisteredByItsName) {
  for (const char* name :
       {"PlayerVisible", "LobbyPlayerVisible", "PlayerSessionInfoVisible", "PlayerReadyVisible", "PlayerSlotVisible",
        "IsHost", "IsClient", "SessionInfoHostVisible", "SessionInfoClientVisible", "MPLobbyReadyVisible",
        "ReadyButtonVisible", "BeginLiveGameVisible", "SlotsRequiredMsgVisible", "WaitHostMsgVisible",
        "WaitClientMsgVisible", "StartButtonVisible", "LobbyBriefingLineVisible", "MPGameLobbyBriefingVisible",
        "MPGameLobbyBriefingNotVisible", "MPGameLobbyBriefingUpArrowVisible",
        "MPGameLobbyBriefingDownArrowVisible", "LobbyFactionVisible", "FactionSelectorVisible", "ConsoleFactionVisible",
        "LobbySpectatorFactionVisible", "OptiionalSlotsVisible", "PriorityVisible", "SlotCheckVisible",
        "SlotDisableVisible", "SlotLobbySlotVisible", "LobbySlotVisible", "MPCampaignSelectorVisible",
        "MPCampaignVisible", "VersusVisible", "CoopVisible", "SpectatorCheckVisible",
        "ManualSlotSelectionCheckVisible", "RecycleGameCheckVisible", "MatchPrivateCheckVisible",
        "LobbySettingComboVisible"})
    EXPECT_NE(CUIRegistry::Get().FindVisible(CrcString(0, name)), nullptr) << name;
  for (const char* name : {"NetworkErrorUpdate", "SessionInfoUpdate", "PlayerInfoUpdate", "MPCreatingMatchUpdate",
                           "MPLobbyPrioritySelectorUpdate", "MPCreateMatchSettingsUpdate",
                           "MPLobbySettingsSelectorUpdate", "MPLobbySettingsComboUpdate"})
    EXPECT_NE(CUIRegistry::Get().FindUpdate(CrcString(0, name)), nullptr) << name;
}

TEST_F(LobbyPagesTest, EnteringTheLobbyAsksForANewFactionList) {
  UIUpdateCallback creating = CUIRegistry::Get().FindUpdate(CrcString(0, "MPCreatingMatchUpdate"));
  ASSERT_NE(creating, nullptr);
  SetFactionListRebuild(false);
  lobby_->chosen_faction = 1;
  creating(0, nullptr, false, 4);
  EXPECT_FALSE(FactionListRebuildWanted());
  creating(0, nullptr, false, 0);
  EXPECT_TRUE(FactionListRebuildWanted());
  EXPECT_EQ(lobby_->chosen_faction, kInvalidHash);
  SetFactionListRebuild(false);
}

}  // namespace
