// The updates of the lobby's screens on a two-player session (Ann is this
// console's player, Bob the other): the faction, slot and priority lists
// rebuilt from their templates, the players rows, the slot icons, the status
// line, the lost-host notice and the briefing. The level's faction 1 ("Red")
// holds the required slots 500 and 501, faction 2 ("Blue") the required slot
// 502 and the optional slot 503; each slot has a name and an icon.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/static_tables.h"
#include "content/campaign_writer.h"
#include "content/menu_layout_source.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "game_test_paths.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "lobby_session_fixture.h"
#include "screen_handler_fixture.h"
#include "shell/lobby_faction_look.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_setup_screens.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"
#include "shell/list_windows.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"

namespace {

constexpr uint32_t kLookCampaignId = 0x7118u;
// The level's faction ids, which the faction list also carries as the tags of its rows. Red is
// added to the level first, so it is row 0 and Blue row 1.
constexpr uint32_t kRed = 1, kBlue = 2;
// The top byte is alpha and the lower three the colour. The updates keep the colour and put in
// their own alpha, so the tests compare through WithAlpha or mask with 0xFFFFFF: Red's row must
// keep 0x102030 whatever its alpha is.
constexpr uint32_t kRedColour = 0xFF102030u, kBlueColour = 0xFF405060u;
uint32_t LookKey(const char* name) { return CrcString(0, name); }
// Gives each slot an icon hash of its own, so that a material read back from a widget names the
// slot it came from: slot 500 (0x1F4) gives 0x1C0001F4, slot 502 gives 0x1C0001F6.
uint32_t LookIcon(uint32_t slot) { return 0x1C000000u + slot; }

// The fixture starts a two-player lobby on a campaign built in memory. A test sets rows or
// options, builds a small widget tree in the shape one screen's update expects, fetches that
// update from the registry by name and calls it directly, then reads the results from the bound
// texts, the widgets' colours and images, and the lobby state. The update's last argument is 0 for
// a screen's first update, which builds or resets, and larger for later ones.
class LobbyUpdatesTest : public LobbySessionTest {
 protected:
  // Builds the campaign bytes first, starts the lobby on them, and only then saves and changes the
  // manager's fields, so that TearDown can put them back.
  void SetUp() override {
    LobbySessionTest::SetUp();
    CampaignFileSpec layout;
    layout.campaignId = kLookCampaignId;
    layout.fileName = "lobbylook";
    layout.languages = {"English"};
    auto text = [&](const char* key, const char16_t* value) { layout.texts.push_back({LookKey(key), 0, {value}}); };
    text("Faction.Red", u"Red");
    text("Faction.Blue", u"Blue");
    text("Slot.A", u"Alpha");
    text("Slot.B", u"Bravo");
    text("Slot.C", u"Charlie");
    text("Slot.D", u"Delta");
    text("Briefing.Blue", u"Hold the bridge");
    CampaignChapterSpec chapter;
    CampaignLevelSpec level;
    level.name = "lobbylook";
    // The default is Blue on purpose different from row 0, so a test that finds the focus on Red
    // shows that it came from the player's slot and not from this default.
    level.defaultFaction = kBlue;
    CampaignFactionSpec red{kRed, LookKey("Faction.Red"), kRedColour,
                            {{500, LookKey("Slot.A"), LookIcon(500), false}, {501, LookKey("Slot.B"), LookIcon(501), false}}};
    // Delta is the only slot marked optional and the only one with icon hash 0. It therefore
    // carries two cases: an optional slot count of 1 for Blue against 0 for Red, and the
    // background material shown in place of a missing icon.
    CampaignFactionSpec blue{kBlue, LookKey("Faction.Blue"), kBlueColour,
                             {{502, LookKey("Slot.C"), LookIcon(502), false}, {503, LookKey("Slot.D"), 0, true}}};
    blue.briefingKey = LookKey("Briefing.Blue");
    blue.emblem = 0x2E000002u;
    level.factions = {red, blue};
    chapter.levels.push_back(level);
    layout.chapters.push_back(chapter);
    std::string error;
    // An empty result means the build failed, with the reason in error; the lobby must not be
    // started on it.
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    StartLobby(bytes, kLookCampaignId, "lobbylook.cam", true);
    // A fatal assertion returns only from the function it stands in, so a failure inside
    // StartLobby would otherwise let SetUp run on with a half-started lobby.
    if (HasFatalFailure()) return;
    CUIManager& ui = CUIManager::Get();
    saved_selected_ = ui.selected_level;
    ui.selected_level = level_id_;
    saved_counter_ = ui.match_counter;
    saved_players_ = ui.lobby_player_count;
    saved_kicked_ = ui.kicked_by_host;
  }
  // The manager, the session, the rebuild flag and the priority memory outlive a test, so whatever
  // a test may change in them is put back here. For the priority memory -1 means that no row is
  // remembered, the value the priority update itself leaves after a rebuild. The base fixture is
  // taken down last, the reverse of SetUp.
  void TearDown() override {
    CUIManager& ui = CUIManager::Get();
    ui.match_counter = saved_counter_;
    ui.lobby_player_count = saved_players_;
    ui.kicked_by_host = saved_kicked_;
    ui.selected_level = saved_selected_;
    CNetSession::Get().kicked = 0;
    SetFactionListRebuild(false);
    SetPrioritySelectionMemory(-1);
    LobbySessionTest::TearDown();
  }
  // The session slots the faction screen's first update reads the rows from.
  static NetPlayerSlot& AnnSession() { return *CNetSession::Get().slots.GetLocalSlot(); }
  // Takes whichever of the first two used slots is not the local one, so the tests don't depend on
  // the order in which the players got their slots. Both players must be in the session, since the
  // result is dereferenced without a check.
  static NetPlayerSlot& BobSession() {
    CNetSlotTable& slots = CNetSession::Get().slots;
    NetPlayerSlot* first = slots.GetNthUsed(0);
    return first == slots.GetLocalSlot() ? *slots.GetNthUsed(1) : *first;
  }
  // The registry is keyed by the hash of the name, so a misspelt name shows only when the test
  // runs; most tests assert that the callback is not null before they call it.
  static UIUpdateCallback Update(const char* name) { return CUIRegistry::Get().FindUpdate(CrcString(0, name)); }
  // Reads a bound text by name. A name without a binding gives "<unbound>", because a string can't
  // be built from a null pointer, and because this keeps a missing binding apart from a text that
  // is bound but empty, which the spectator case expects.
  static std::u16string Text(const char* name) {
    const char16_t* text = CUIRegistry::Get().FindText(CrcString(0, name));
    return text != nullptr ? std::u16string(text) : u"<unbound>";
  }
  static uint8_t Alpha(const CUIWidget* widget) { return static_cast<uint8_t>(widget->Colour() >> 24); }
  // The cast is unchecked: the widget passed in must be a CUIImage.
  static uint32_t Material(const CUIWidget* widget) { return static_cast<const CUIImage*>(widget)->texture_hash; }
  // Players hold their slots as indices into the level's slot list, not as slot ids, so an id such
  // as 502 has to go through here before it is given to a row or a session slot.
  static uint8_t IndexOf(uint32_t slot) { return CLevelSlotList::Get().IndexOf(slot); }

  // A row of bound texts (and icons) under a list, placed at y = 0.
  static CUIWidget* TextRow(int texts, int images = 0) {
    // The texts are added before the images, and the updates reach the children by number:
    // TextRow(2, 1) has the name at 0, the status at 1 and the icon at 2. The caller passes the
    // row on to a parent with AddChild.
    auto* row = new CUIWidget;
    for (int i = 0; i < texts; ++i) row->AddChild(new CUIBoundText);
    for (int i = 0; i < images; ++i) row->AddChild(new CUIImage);
    return row;
  }
  // A screen of a backdrop and the list (its template and closing entry),
  // which the faction and slot screens begin with.
  void ScreenWithList() {
    // Replacing screen_ drops the tree of an earlier call, so list_ is set anew in the same step
    // and never left pointing into the old tree. The list is child 1, after the backdrop, and what
    // the two screens add next starts at child 2.
    screen_ = std::make_unique<CUIWidget>();
    screen_->AddChild(new CUIWidget);
    list_ = new CUIList;
    screen_->AddChild(list_);
    list_->AddChild(TextRow(1));
    list_->AddChild(TextRow(1));
  }
  // The faction screen: a backdrop, the list (template and closing entry)
  // and the slot panel (a header and four rows of name, status and icon).
  CUIWidget* FactionScreen() {
    ScreenWithList();
    auto* panel = new CUIWidget;
    screen_->AddChild(panel);
    auto* rows = new CUIWidget;
    panel->AddChild(rows);
    // The header takes child 0, so the slot rows are 1 to 4 and Panel(1) is the first slot.
    rows->AddChild(new CUIWidget);
    for (int i = 0; i < 4; ++i) rows->AddChild(TextRow(2, 1));
    return screen_.get();
  }
  // The slot screen: a backdrop, the slot list, the faction column (a header
  // and 8 rows) and the four cells (an icon and a status each).
  CUIWidget* SlotScreen() {
    ScreenWithList();
    auto* column = new CUIWidget;
    screen_->AddChild(column);
    // Row 0 is the header, so in this level Red is row 1, Blue row 2 and the first spectator place
    // row 3.
    for (int i = 0; i < 9; ++i) column->AddChild(TextRow(1));
    // The column already holds child 2 here, so the cells hang under child 3 and Panel() does not
    // reach them.
    auto* panel = new CUIWidget;
    screen_->AddChild(panel);
    auto* cells = new CUIWidget;
    panel->AddChild(cells);
    cells->AddChild(new CUIWidget);
    for (int i = 0; i < 4; ++i) {
      // The icon comes first and the status second, the other way round from the faction screen's
      // rows, where the icon is last.
      auto* cell = new CUIWidget;
      cell->AddChild(new CUIImage);
      cell->AddChild(new CUIBoundText);
      cells->AddChild(cell);
    }
    return screen_.get();
  }
  // Walks screen, child 2, its child 0, then the row. This fits the faction screen only; on the
  // slot screen child 2 is the faction column.
  CUIWidget* Panel(int row) {
    return CUIWidget::GetChild(CUIWidget::GetChild(CUIWidget::GetChild(screen_.get(), 2), 0), row);
  }

  uint32_t saved_counter_ = 0, saved_players_ = 0, saved_selected_ = 0;
  uint8_t saved_kicked_ = 0;
  std::unique_ptr<CUIWidget> screen_;
  // A plain pointer into the tree that screen_ holds, valid until screen_ is replaced.
  CUIList* list_ = nullptr;
};

TEST_F(LobbyUpdatesTest, TheFactionListHoldsEightFactionAndSpectatorRowsAndTheClosingEntry) {
  ShellMatchOptions().SetSpectatorsAllowed(true);
  ShellMatchOptions().SetManualSlotSelection(true);
  // The rows come from the session: Ann holds Charlie, Bob Alpha.
  AnnSession().selections_a[0] = IndexOf(502);
  BobSession().selections_a[0] = IndexOf(500);
  UIUpdateCallback update = Update("MPLobbyFactionUpdate");
  ASSERT_NE(update, nullptr);
  CUIWidget* screen = FactionScreen();
  // The first update throws out the template and the closing entry the screen was built with and
  // makes nine children: two factions, six spectator places to fill up eight rows, and the closing
  // entry.
  update(0, screen, false, 0);
  ASSERT_EQ(list_->ChildCount(), 9);
  EXPECT_EQ(CUIWidget::GetChild(list_, 0)->Tag(), kRed);
  EXPECT_EQ(CUIWidget::GetChild(list_, 1)->Tag(), kBlue);
  for (int i = 2; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CUIWidget::GetChild(list_, i)->Tag(), kSpectatorFactionHash);
    EXPECT_EQ(CUIWidget::GetChild(list_, i)->VisibleHash(), CrcStringConst("LobbySpectatorFactionVisible"));
  }
  EXPECT_EQ(Text("LobbyFaction1Name"), u"Red");
  EXPECT_EQ(Text("LobbyFaction2Name"), u"Blue");
  EXPECT_EQ(Text("LobbyFaction3Name"),
            std::u16string(GetLocalizedTextByName("UI.Shell.MPFactionSelection.Spectator")));
  // The focus on Ann's faction; her faction's row in full, Red's not.
  EXPECT_EQ(list_->GetSelection(), 1);
  EXPECT_EQ(Alpha(CUIWidget::GetChild(list_, 1)), kLobbyAlphaOwn);
  EXPECT_EQ(Alpha(CUIWidget::GetChild(list_, 0)), kLobbyAlphaOthers);
  EXPECT_EQ(CUIWidget::GetChild(list_, 0)->Colour() & 0xFFFFFFu, kRedColour & 0xFFFFFFu);
  EXPECT_EQ(lobby_->manual_slot_selection, 1);
  // The slot panel shows Blue's slots: Charlie held by Ann, Delta free and
  // optional.
  EXPECT_EQ(Text("LobbySlot1Name"), u"Charlie");
  EXPECT_EQ(Text("LobbySlot1Status"), u"Ann");
  EXPECT_EQ(Text("LobbySlot2Name"), u"Delta");
  EXPECT_EQ(Text("LobbySlot2Status"), std::u16string(GetLocalizedTextByName("UI.MPLobby.Available")));
  EXPECT_EQ(Material(CUIWidget::GetChild(Panel(1), 2)), LookIcon(502));
  // Delta has no icon, so its row gets the background material and not hash 0.
  EXPECT_EQ(Material(CUIWidget::GetChild(Panel(2), 2)), LobbyBackgroundMaterial());
  EXPECT_EQ(Alpha(CUIWidget::GetChild(Panel(1), 0)), kLobbyAlphaOwn);
  EXPECT_EQ(Alpha(CUIWidget::GetChild(Panel(2), 0)), kLobbyAlphaOthers);
  // A free slot's status is white, while the status of a held one takes the faction's colour, as
  // the check on Bob's Alpha below shows.
  EXPECT_EQ(CUIWidget::GetChild(Panel(2), 1)->Colour(), WithAlpha(kLobbyWhite, kLobbyAlphaOthers));
  EXPECT_EQ(lobby_->optional_slots, 1);

  // The cursor on Red: its slots, Alpha held by Bob; no optional slot.
  CUIWidget::FocusChild(list_, 0);
  update(0, screen, false, 1);
  EXPECT_EQ(Text("LobbySlot1Name"), u"Alpha");
  EXPECT_EQ(Text("LobbySlot1Status"), u"Bob");
  EXPECT_EQ(CUIWidget::GetChild(Panel(1), 1)->Colour(), WithAlpha(kRedColour, kLobbyAlphaOthers));
  EXPECT_EQ(lobby_->optional_slots, 0);

  // The cursor on a spectator place: only the first slot row speaks.
  CUIWidget::FocusChild(list_, 3);
  update(0, screen, false, 2);
  EXPECT_EQ(Text("LobbySlot1Name"),
            std::u16string(GetLocalizedTextByName("UI.Shell.MPFactionSelection.Spectator")));
  EXPECT_EQ(Text("LobbySlot1Status"), std::u16string(GetLocalizedTextByName("UI.MPLobby.Available")));
  EXPECT_EQ(Text("LobbySlot2Name"), u"");
  EXPECT_EQ(Text("LobbySlot2Status"), u"");
}

TEST_F(LobbyUpdatesTest, AWatchingPlayerIsFocusedOnTheFirstSpectatorRowOnlyWhenSpectatorsAreAllowed) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    // In the session the host's settings flag decides, not this console's
    // own match options.
    ShellMatchOptions().SetSpectatorsAllowed(!allowed);
    // Replaces the whole options word, so the spectator flag is the only setting either pass can
    // see.
    CNetSession::Get().slots.options = allowed ? kSettingsSpectators : 0;
    AnnSession().flags |= 0x80;  // watching
    // Each pass needs a fresh screen: the first update of a new list sets the focus, and a list
    // kept from the first pass would carry its old selection into the second.
    FactionScreen();
    Update("MPLobbyFactionUpdate")(0, screen_.get(), false, 0);
    // The spectator places start at row 2, after Red and Blue. Without the flag the focus falls
    // back to row 0, although her place at row 2 is still drawn in full.
    EXPECT_EQ(list_->GetSelection(), allowed ? 2 : 0);
    // Her own spectator place is drawn in full.
    EXPECT_EQ(Alpha(CUIWidget::GetChild(list_, 2)), kLobbyAlphaOwn);
    EXPECT_EQ(Alpha(CUIWidget::GetChild(list_, 3)), kLobbyAlphaOthers);
  }
}

TEST_F(LobbyUpdatesTest, JoiningAsksForARebuildAndForgetsTheFaction) {
  Ann().faction = kRed;
  SetFactionListRebuild(false);
  // This update works on the lobby state alone, so it can be called without a widget.
  Update("MPJoiningMatchUpdate")(0, nullptr, false, 0);
  EXPECT_TRUE(FactionListRebuildWanted());
  EXPECT_EQ(lobby_->chosen_faction, kInvalidHash);
  // Later updates change nothing.
  SetFactionListRebuild(false);
  Update("MPJoiningMatchUpdate")(0, nullptr, false, 1);
  EXPECT_FALSE(FactionListRebuildWanted());
}

TEST_F(LobbyUpdatesTest, TheSlotScreenFollowsTheLocalFactionsOwnSlots) {
  Ann().faction = kBlue;
  // Ann holds the second slot and Bob the first, so a full row at index 1 must come from who holds
  // the slot and not from the row order. This screen reads the lobby rows' faction and assigned
  // slots, where the faction screen's first update reads the session.
  Ann().AddAssigned(IndexOf(503));
  Bob().faction = kBlue;
  Bob().AddAssigned(IndexOf(502));
  ShellMatchOptions().SetSpectatorsAllowed(true);
  UIUpdateCallback update = Update("MPLobbySlotUpdate");
  ASSERT_NE(update, nullptr);
  CUIWidget* screen = SlotScreen();
  update(0, screen, false, 0);
  ASSERT_EQ(list_->ChildCount(), 3);  // Charlie, Delta, the closing entry
  EXPECT_EQ(Text("LobbySlot1Name"), u"Charlie");
  EXPECT_EQ(Text("LobbySlot2Name"), u"Delta");
  EXPECT_EQ(Text("LobbySlot1Status"), u"Bob");
  EXPECT_EQ(Text("LobbySlot2Status"), u"Ann");
  EXPECT_EQ(Alpha(CUIWidget::GetChild(list_, 0)), kLobbyAlphaOthers);
  EXPECT_EQ(Alpha(CUIWidget::GetChild(list_, 1)), kLobbyAlphaOwn);
  // The faction column: Blue in full, Red not, spectator rows white.
  CUIWidget* column = CUIWidget::GetChild(screen, 2);
  // Child 0 of the column is its header, so Blue, the second faction, is child 2.
  EXPECT_EQ(CUIWidget::GetChild(column, 2)->Colour(), WithAlpha(kBlueColour, kLobbyAlphaOwn));
  EXPECT_EQ(CUIWidget::GetChild(column, 1)->Colour(), WithAlpha(kRedColour, kLobbyAlphaOthers));
  EXPECT_EQ(CUIWidget::GetChild(column, 3)->Colour(), WithAlpha(kLobbyWhite, kLobbyAlphaOthers));
  EXPECT_EQ(CUIWidget::GetChild(column, 3)->VisibleHash(), CrcStringConst("LobbySpectatorFactionVisible"));
  // Icons: Charlie's own, Delta's none (the background), the rest the
  // background.
  CUIWidget* cells = CUIWidget::GetChild(CUIWidget::GetChild(screen, 3), 0);
  EXPECT_EQ(Material(CUIWidget::GetChild(CUIWidget::GetChild(cells, 1), 0)), LookIcon(502));
  EXPECT_EQ(Material(CUIWidget::GetChild(CUIWidget::GetChild(cells, 2), 0)), LobbyBackgroundMaterial());
  // Blue has two slots only, so the fourth cell has nothing to show and gets the background.
  EXPECT_EQ(Material(CUIWidget::GetChild(CUIWidget::GetChild(cells, 4), 0)), LobbyBackgroundMaterial());
  EXPECT_EQ(CUIWidget::GetChild(CUIWidget::GetChild(cells, 2), 1)->Colour(), WithAlpha(kBlueColour, kLobbyAlphaOwn));
  EXPECT_EQ(lobby_->optional_slots, 1);
  // Bob gives Charlie up: the next update says so.
  std::fill(std::begin(Bob().assigned), std::end(Bob().assigned), kNoSlotIndex);
  update(0, screen, false, 1);
  EXPECT_EQ(Text("LobbySlot1Status"), std::u16string(GetLocalizedTextByName("UI.MPLobby.Available")));
}

TEST_F(LobbyUpdatesTest, ThePriorityListIsRebuiltOnTheRememberedRowAfterAMove) {
  MatchOptions& options = ShellMatchOptions();
  options.priorities = SlotPriorityRecord{};
  options.priorities.faction = kRed;
  options.priorities.count = 2;
  // The order is the reverse of the level's, so Bravo in the first row proves that the list
  // follows the player's priorities and not the campaign's slot order.
  options.priorities.slots[0] = 501;
  options.priorities.slots[1] = 500;
  options.edited_faction = kRed;
  screen_ = std::make_unique<CUIWidget>();
  // This screen keeps its row templates in a container apart from the list: template 0 with three
  // texts for a slot, template 1 with one text for the accept row. The list itself starts empty.
  auto* templates = new CUIWidget;
  screen_->AddChild(templates);
  templates->AddChild(TextRow(3));
  templates->AddChild(TextRow(1));
  list_ = new CUIList;
  screen_->AddChild(list_);
  UIUpdateCallback update = Update("MPLobbyPriorityUpdate");
  ASSERT_NE(update, nullptr);
  update(0, screen_.get(), false, 0);
  // Two slots with a priority and the accept row. The accept row comes last, so its index equals
  // the slot count, 2, and the first update puts the focus there.
  ASSERT_EQ(list_->ChildCount(), 3);
  EXPECT_EQ(list_->GetSelection(), 2);  // the accept row
  EXPECT_EQ(PrioritySelectionMemory(), 2);
  EXPECT_EQ(Text("SlotPriorityName1"), u"Bravo");
  EXPECT_EQ(Text("SlotPriorityName2"), u"Alpha");
  EXPECT_EQ(CUIWidget::GetChild(list_, 0)->Tag(), 501u);
  EXPECT_EQ(CUIWidget::GetChild(CUIWidget::GetChild(list_, 0), 1)->Colour(), WithAlpha(kRedColour, kLobbyAlphaOthers));
  // The selector moved row 0: the list again, focused there, once.
  std::swap(options.priorities.slots[0], options.priorities.slots[1]);
  // Remembering row 0 stands for the selector's move. The next update rebuilds the list, focuses
  // that row and sets the memory to -1, so the update after it leaves the list alone.
  SetPrioritySelectionMemory(0);
  // Cleared before each update, so that a 1 read afterwards can only come from that update. The
  // update numbered 5 rebuilds and sets it; the one numbered 6 finds no remembered row and must
  // leave it at 0.
  lobby_->faction_changed = 0;
  update(0, screen_.get(), false, 5);
  EXPECT_EQ(Text("SlotPriorityName1"), u"Alpha");
  EXPECT_EQ(list_->GetSelection(), 0);
  EXPECT_EQ(PrioritySelectionMemory(), -1);
  EXPECT_EQ(lobby_->faction_changed, 1);
  lobby_->faction_changed = 0;
  update(0, screen_.get(), false, 6);
  EXPECT_EQ(lobby_->faction_changed, 0);
}

TEST_F(LobbyUpdatesTest, ThePlayersRowsShowNameFactionSlotsRankAndStatus) {
  Ann().faction = kBlue;
  Ann().AddAssigned(IndexOf(502));
  Ann().AddAssigned(IndexOf(503));
  Ann().rank = -1;
  Ann().ready = 1;
  Bob().faction = kSpectatorFactionHash;
  Bob().spectator = 1;
  Bob().rank = 12;
  auto list = std::make_unique<CUIList>();
  for (int i = 0; i < 2; ++i) {
    // The update reaches these by number: 0 name, 1 faction, 2 to 5 the slot icons, 6 rank, 7 the
    // ready text. The last one is a CUIText, which is checked by its text key and not through a
    // binding.
    auto* row = new CUIWidget;
    row->AddChild(new CUIBoundText);
    row->AddChild(new CUIBoundText);
    for (int k = 0; k < 4; ++k) row->AddChild(new CUIImage);
    row->AddChild(new CUIBoundText);
    row->AddChild(new CUIText);
    list->AddChild(row);
  }
  UIUpdateCallback update = Update("MPGameLobbyPlayerListUpdate");
  ASSERT_NE(update, nullptr);
  update(0, list.get(), false, 0);
  // The lobby does not fix which row a player gets, so the row is found by address. The rows count
  // from 0 but the bound names from 1: row 0 is "MPPlayer1".
  const int ann = &Ann() == &lobby_->rows[0] ? 0 : 1;
  const int bob = 1 - ann;
  CUIWidget* ann_row = CUIWidget::GetChild(list.get(), ann);
  CUIWidget* bob_row = CUIWidget::GetChild(list.get(), bob);
  const std::string ann_n = std::to_string(ann + 1), bob_n = std::to_string(bob + 1);
  EXPECT_EQ(Text(("MPPlayer" + ann_n).c_str()), u"Ann");
  EXPECT_EQ(Text(("LobbyPlayerFaction" + ann_n).c_str()), u"Blue");
  EXPECT_EQ(Text(("LobbyPlayerFaction" + bob_n).c_str()),
            std::u16string(GetLocalizedTextByName("UI.Shell.MPFactionSelection.Spectator")));
  // A rank of -1 means there is none and shows as a dash between spaces; other ranks show as their
  // number.
  EXPECT_EQ(Text(("LobbyPlayerRank" + ann_n).c_str()), u" - ");
  EXPECT_EQ(Text(("LobbyPlayerRank" + bob_n).c_str()), u"12");
  EXPECT_EQ(Material(CUIWidget::GetChild(ann_row, 2)), LookIcon(502));
  // Delta has no icon of its own: the background stays.
  EXPECT_EQ(Material(CUIWidget::GetChild(ann_row, 3)), LobbyBackgroundMaterial());
  EXPECT_EQ(Material(CUIWidget::GetChild(ann_row, 4)), LobbyBackgroundMaterial());
  EXPECT_EQ(Material(CUIWidget::GetChild(bob_row, 2)), LobbyBackgroundMaterial());
  EXPECT_EQ(static_cast<CUIText*>(CUIWidget::GetChild(ann_row, 7))->text_key,
            CrcStringConst("UI.Globals.Multiplayer.Ready"));
  EXPECT_EQ(static_cast<CUIText*>(CUIWidget::GetChild(bob_row, 7))->text_key,
            CrcStringConst("UI.Globals.Multiplayer.Waiting"));
  // Ann's row is dimmed like Bob's although she is the local player: unlike the faction and slot
  // lists, this one does not single out the own row.
  for (CUIWidget* cell : ann_row->Children()) EXPECT_EQ(cell->Colour(), WithAlpha(kBlueColour, kLobbyAlphaOthers));
  for (CUIWidget* cell : bob_row->Children()) EXPECT_EQ(cell->Colour(), WithAlpha(kLobbyWhite, kLobbyAlphaOthers));
}

TEST_F(LobbyUpdatesTest, APlayerRowsSlotIconFollowsItsAssignedSlot) {
  Ann().faction = kBlue;
  Ann().AddAssigned(IndexOf(502));
  Ann().AddAssigned(IndexOf(503));
  const int ann = &Ann() == &lobby_->rows[0] ? 0 : 1;
  auto list = std::make_unique<CUIWidget>();
  for (int i = 0; i < 2; ++i) {
    auto* row = new CUIWidget;
    // Only one text precedes the icons here, so they are children 1 to 4, where the players screen
    // has them at 2 to 5.
    row->AddChild(new CUIBoundText);
    for (int k = 0; k < 4; ++k) row->AddChild(new CUIImage);
    list->AddChild(row);
  }
  UIUpdateCallback update = Update("PlayerSlotUpdate");
  ASSERT_NE(update, nullptr);
  CUIWidget* row = CUIWidget::GetChild(list.get(), ann);
  // The callback gets nothing but the icon, so it must work out the player from the row's place in
  // the list and the assigned slot from the icon's place in the row: child 1 shows the first slot,
  // child 2 the second.
  for (int k = 1; k <= 4; ++k) update(0, CUIWidget::GetChild(row, k), false, 0);
  EXPECT_EQ(Material(CUIWidget::GetChild(row, 1)), LookIcon(502));
  EXPECT_EQ(Material(CUIWidget::GetChild(row, 2)), LobbyBackgroundMaterial());  // Delta has none
  EXPECT_EQ(Material(CUIWidget::GetChild(row, 3)), LobbyBackgroundMaterial());
  // Bob holds nothing: his icons stay as they are.
  CUIWidget* bob_icon = CUIWidget::GetChild(CUIWidget::GetChild(list.get(), 1 - ann), 1);
  // The value is taken before the call because the point is that nothing is written, not that a
  // certain material shows. Ann's third icon above differs: she holds slots, so her spare icons do
  // get the background.
  const uint32_t before = Material(bob_icon);
  update(0, bob_icon, false, 0);
  EXPECT_EQ(Material(bob_icon), before);
}

TEST_F(LobbyUpdatesTest, TheStatusLineSaysWhetherThePlayersCameBackAfterAMatch) {
  struct Case {
    uint32_t match_counter, online_state;
    // A console counts as back only from the second counted match on and only while bit 0x10 of
    // the state is clear: 1 is too few, 2 with 0x10 is refused, and 5 with another bit set passes.
    bool back;
  } marks[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {2, 0x10, false}, {5, 0x01, true}};
  for (const auto& c : marks) EXPECT_EQ(LobbyBackFromMatch(c.match_counter, c.online_state), c.back) << c.match_counter;
  // The call to wait for players needs both at least two recorded players and the required slots
  // held. With one player, or with three and a required slot free, the other message is chosen.
  EXPECT_EQ(LobbyRejoinMessageKey(2, true), CrcStringConst("UI.Shell.MPLobby.WaitingforPlayersToReJoin"));
  EXPECT_EQ(LobbyRejoinMessageKey(1, true), CrcStringConst("UI.Shell.MPLobby.NeedtoGoBack"));
  EXPECT_EQ(LobbyRejoinMessageKey(3, false), CrcStringConst("UI.Shell.MPLobby.NeedtoGoBack"));

  UIUpdateCallback update = Update("GameLobbyMessageUpdate");
  ASSERT_NE(update, nullptr);
  CUIText line;
  CUIManager& ui = CUIManager::Get();
  // A counter of 1 is not yet back from a match, so the line shows the ordinary waiting text and
  // the rejoin messages are not considered.
  ui.match_counter = 1;
  update(0, &line, false, 0);
  EXPECT_EQ(line.text_key, CrcStringConst("UI.Shell.MPGameLobby.WaitForClientMsg"));
  // Back from a match with two players recorded; the required slots are
  // not held yet, then they are.
  ui.match_counter = 2;
  ui.lobby_player_count = 2;
  update(0, &line, false, 0);
  EXPECT_EQ(line.text_key, CrcStringConst("UI.Shell.MPLobby.NeedtoGoBack"));
  // Together the two now hold 500, 501 and 502, every required slot of both factions. Delta (503)
  // stays free and does not matter, since it is optional.
  Ann().faction = kRed;
  Ann().AddAssigned(IndexOf(500));
  Ann().AddAssigned(IndexOf(501));
  Bob().faction = kBlue;
  Bob().AddAssigned(IndexOf(502));
  update(0, &line, false, 1);
  EXPECT_EQ(line.text_key, CrcStringConst("UI.Shell.MPLobby.WaitingforPlayersToReJoin"));
}

TEST_F(LobbyUpdatesTest, TheLostHostNoticeSaysWhenThisConsoleWasKicked) {
  UIUpdateCallback update = Update("MPLostHostUpdate");
  ASSERT_NE(update, nullptr);
  CUIManager& ui = CUIManager::Get();
  CUIText heading;
  ui.kicked_by_host = 0;
  update(0, &heading, false, 0);
  EXPECT_EQ(heading.text_key, CrcStringConst("UI.Shell.MPLostHost.Heading"));
  // The session reports the kick: the manager's next frame keeps it (the
  // session's work runs once a game frame, so the frame is a new one).
  CNetSession::Get().kicked = 1;
  ui.session_frame = CAppStateManager::Get().Steps() + 1;
  ui.Update(0, 0, 0);
  EXPECT_EQ(ui.kicked_by_host, 1);
  update(0, &heading, false, 0);
  EXPECT_EQ(heading.text_key, CrcStringConst("UI.Shell.MPLostHost.KickedByHost"));
  // Only the first update sets the text.
  heading.text_key = 0;
  update(0, &heading, false, 3);
  EXPECT_EQ(heading.text_key, 0u);
}

TEST_F(LobbyUpdatesTest, AMatchStartedFromTheLobbyIsCountedWithItsPlayers) {
  CUIManager& ui = CUIManager::Get();
  ui.match_counter = 0;
  ui.NoteMatchStarted();
  ui.NoteMatchStarted();
  // The counter goes up by one with each call, while the player count is set and not added up: two
  // calls with two players in the lobby leave 2 and not 4.
  EXPECT_EQ(ui.match_counter, 2u);
  EXPECT_EQ(ui.lobby_player_count, 2u);
}

TEST_F(LobbyUpdatesTest, PlayerInfoShowsTheNamesOverTheEmptyRowText) {
  // The list's empty-row text went over the names once: every row showed
  // " ---- ".
  Update("PlayerInfoUpdate")(0, nullptr, false, 0);
  // The bound names count from 1, so Ann is 1 or 2 and Bob is the other, 3 - ann. The third row
  // has no player and keeps the empty text.
  const int ann = &Ann() == &lobby_->rows[0] ? 1 : 2;
  EXPECT_EQ(Text(("MPPlayer" + std::to_string(ann)).c_str()), u"Ann");
  EXPECT_EQ(Text(("MPPlayer" + std::to_string(3 - ann)).c_str()), u"Bob");
  EXPECT_EQ(Text("MPPlayer3"), u" ---- ");
}

TEST_F(LobbyUpdatesTest, TheBriefingShowsTheLocalFactionsEmblemAndAWatchersTheBackground) {
  // A versus campaign: the local row's faction's briefing (Blue); no font
  // is loaded here, so no line is made, but the emblem shows.
  ASSERT_TRUE(CCampaignList::Get().IsCurrentCampaignFlagged());
  Ann().faction = kBlue;
  screen_ = std::make_unique<CUIWidget>();
  screen_->AddChild(new CUIWidget);
  auto* lines = new CUIList;
  screen_->AddChild(lines);
  lines->AddChild(new CUIBoundText);
  auto* emblem = new CUIImage;
  screen_->AddChild(emblem);
  UIUpdateCallback update = Update("MPLobbyBriefingUpdate");
  ASSERT_NE(update, nullptr);
  update(0, screen_.get(), false, 0);
  EXPECT_EQ(emblem->texture_hash, 0x2E000002u);
  // The template line is removed even though no new line can be made, so it never shows as an
  // empty briefing line.
  EXPECT_EQ(lines->ChildCount(), 0);
  EXPECT_TRUE(BreakBriefingLines(nullptr, u"text", 250).empty());
  // A watcher has no briefing: the background only.
  Ann().faction = kSpectatorFactionHash;
  Ann().spectator = 1;
  // Gives the list a child again, so that the empty list expected after the watcher's update shows
  // that the update cleared it.
  lines->AddChild(new CUIBoundText);
  update(0, screen_.get(), false, 0);
  EXPECT_EQ(emblem->texture_hash, LobbyBackgroundMaterial());
  EXPECT_EQ(lines->ChildCount(), 0);
}

// The sample "menu.ui": the lobby pages hold the children the updates reach
// by number, and the faction page's update builds its list on them.
class LobbyLayoutTest : public LobbyUpdatesTest {
 protected:
  // Compiles the layout text into the menu file's bytes and loads them through the reader, so the
  // pages pass through both steps before a test looks at them.
  void SetUp() override {
    LobbyUpdatesTest::SetUp();
    std::ifstream in(std::string(GAME_TEST_SOURCE_DIR) + "/data/shell/menu_layout.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileMenuLayoutSource(text, "menu_layout.txt", &bytes, &error)) << error;
    pages_ = CMenuPages::Create();
    ASSERT_TRUE(ReadMenuLayoutBytes(bytes.data(), bytes.size(), pages_, "menu.ui"));
  }
  void TearDown() override {
    // The pages were made after the lobby, so they go before it.
    CMenuPages::Destroy();
    LobbyUpdatesTest::TearDown();
  }
  // Pages are known by the hash of their name. A missing page gives null, which the callers have
  // to check before they reach into it.
  CUIWidget* Page(const char* name) const {
    for (int32_t i = 0; i < pages_->PageCount(); ++i)
      if (pages_->Page(i)->Id() == CrcString(0, name)) return pages_->Page(i);
    return nullptr;
  }
  // Checks only the first children, as many as kinds are given, so a row may hold more after them.
  // A failed assertion leaves this helper alone and the calling test goes on; what tells the rows
  // apart in the failure message.
  static void ExpectKinds(const CUIWidget* row, std::vector<uint8_t> kinds, const char* what) {
    ASSERT_NE(row, nullptr) << what;
    ASSERT_GE(row->ChildCount(), static_cast<int32_t>(kinds.size())) << what;
    for (size_t i = 0; i < kinds.size(); ++i)
      EXPECT_EQ(CUIWidget::GetChild(row, static_cast<int32_t>(i))->Kind(), kinds[i]) << what << " child " << i;
  }
  // Made by CMenuPages::Create and given back through Destroy, so it is not deleted here.
  CMenuPages* pages_ = nullptr;
};

constexpr uint8_t kBound = CUIWidget::kKindBoundText, kImage = CUIWidget::kKindImage, kText = CUIWidget::kKindText;

// The updates reach children by number without checking their kind, so a child moved in the layout
// source would still compile and load, and break the screens only at run time. Each block holds
// one page to the shape its update counts on, the same shapes the hand-built trees above use.
TEST_F(LobbyLayoutTest, TheLobbyPagesHoldTheChildrenTheUpdatesReach) {
  CUIWidget* faction = Page("MPGameLobbyFactionUI");
  ASSERT_NE(faction, nullptr);
  ASSERT_NE(CUIWidget::FindListChild(faction), nullptr);
  EXPECT_GE(CUIWidget::FindListChild(faction)->ChildCount(), 2);
  for (int i = 1; i <= 4; ++i)
    ExpectKinds(CUIWidget::GetChild(CUIWidget::GetChild(CUIWidget::GetChild(faction, 2), 0), i), {kBound, kBound, kImage},
                "faction slot row");

  CUIWidget* slot = Page("MPGameLobbySlotUI");
  ASSERT_NE(slot, nullptr);
  EXPECT_GE(CUIWidget::FindListChild(slot)->ChildCount(), 2);
  // The header and eight faction rows.
  EXPECT_EQ(CUIWidget::GetChild(slot, 2)->ChildCount(), 9);
  for (int i = 1; i <= 4; ++i)
    ExpectKinds(CUIWidget::GetChild(CUIWidget::GetChild(CUIWidget::GetChild(slot, 3), 0), i), {kImage, kBound}, "slot cell");

  CUIWidget* priority = Page("MPGameLobbyPrioritySelectionUI");
  ASSERT_NE(priority, nullptr);
  // The first template is the slot row with its three texts, the second the accept row.
  ExpectKinds(RowTemplateOf(priority, 0), {kBound, kBound, kBound}, "priority row");
  EXPECT_NE(RowTemplateOf(priority, 1), nullptr);
  EXPECT_NE(CUIWidget::FindListChild(priority), nullptr);

  CUIWidget* players = Page("MPGameLobbyPlayersUI");
  ASSERT_NE(players, nullptr);
  const CUIWidget* player_list = CUIWidget::FindListChild(players);
  ASSERT_NE(player_list, nullptr);
  ASSERT_EQ(player_list->ChildCount(), 8);
  for (int i = 0; i < 8; ++i)
    ExpectKinds(CUIWidget::GetChild(player_list, i), {kBound, kBound, kImage, kImage, kImage, kImage, kBound, kText},
                "player row");

  CUIWidget* briefing = Page("MPGameLobbyBriefingUI");
  ASSERT_NE(briefing, nullptr);
  EXPECT_EQ(CUIWidget::GetChild(briefing, 1)->Kind(), CUIWidget::kKindList);
  EXPECT_EQ(CUIWidget::GetChild(CUIWidget::GetChild(briefing, 1), 0)->Kind(), kBound);
  EXPECT_EQ(CUIWidget::GetChild(briefing, 2)->Kind(), kImage);

  CUIWidget* menu = Page("MPInGameLobbyUI");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CUIWidget::GetChild(menu, 1)->Kind(), CUIWidget::kKindList);
  EXPECT_EQ(CUIWidget::GetChild(menu, 1)->ChildCount(), 3);

  CUIWidget* lan = Page("MPLANGameUI");
  ASSERT_NE(lan, nullptr);
  ExpectKinds(CUIWidget::GetChild(lan, 2), {kBound, kBound, kBound, kBound, kBound}, "game row");
  for (const char* name : {"MPCreateMatchSettingsUI", "MPCreatingMatchUI", "MPMatchJoiningUI", "MPGameLobbyUI",
                           "MPKickPlayerConfirmationUI", "MPLostHostUI"})
    EXPECT_NE(Page(name), nullptr) << name;
  // The create-match screen's rows: the flags, the level, the difficulty
  // and the start, in the order its handler counts them.
  EXPECT_EQ(CUIWidget::FindListChild(Page("MPCreateMatchSettingsUI"))->ChildCount(), 7);
}

TEST_F(LobbyLayoutTest, TheSampleFactionPageShowsTheLevelsFactionsAndSpectatorPlaces) {
  ShellMatchOptions().SetSpectatorsAllowed(true);
  ShellMatchOptions().SetManualSlotSelection(true);
  // Slot 501 is Red's second slot, so the focus must go to row 0, although the level's default
  // faction is Blue, and Ann's name must appear at the second slot of the panel.
  AnnSession().selections_a[0] = IndexOf(501);
  CUIWidget* page = Page("MPGameLobbyFactionUI");
  ASSERT_NE(page, nullptr);
  Update("MPLobbyFactionUpdate")(0, page, false, 0);
  const CUIList* list = CUIWidget::FindListChild(page);
  ASSERT_EQ(list->ChildCount(), 9);
  EXPECT_EQ(list->GetSelection(), 0);
  EXPECT_EQ(Text("LobbyFaction1Name"), u"Red");
  EXPECT_EQ(Text("LobbySlot2Name"), u"Bravo");
  EXPECT_EQ(Text("LobbySlot2Status"), u"Ann");
  // The slot rows' predicate finds the list from the sample page: Red's two
  // slots show, the third row does not.
  UIVisibleCallback slot_visible = CUIRegistry::Get().FindVisible(CrcStringConst("LobbySlotVisible"));
  CUIWidget* rows = CUIWidget::GetChild(CUIWidget::GetChild(page, 2), 0);
  EXPECT_TRUE(slot_visible(0, CUIWidget::GetChild(rows, 2)));
  EXPECT_FALSE(slot_visible(0, CUIWidget::GetChild(rows, 3)));
}

}  // namespace
