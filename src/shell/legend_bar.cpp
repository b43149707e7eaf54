/*
 * Builds one bar widget with a text child for each legend, and each frame moves the children that
 * the current screen's kind uses to their places. Placing and showing are separate: a row in kRows
 * gives positions, while a predicate decides from the kind and the game's state whether a legend
 * is seen. The predicates are registered by name before the menus run, and the widgets find them
 * by the same name's hash. BuildLegendBar must come first; until then, and after DestroyLegendBar,
 * placing, updating and drawing do nothing.
 */
#include "shell/legend_bar.h"

#include <iterator>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_map.h"
#include "hud/selected_team.h"
#include "online/online_manager.h"
#include "rules/unit_reporting.h"
#include "shell/lobby_slots.h"
#include "shell/shell_flow.h"
#include "ui/menu_pages.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_kinds.h"

// Indexed by LegendId, so the entries must stand in the order of that enum, and kPredicates must
// follow the same order. A new legend needs an enum value, an entry in both tables and a higher
// kLegendCount.
const LegendDefinition kLegendDefinitions[kLegendCount] = {
    {"UI.Legends.Accept", "AcceptVisible"},
    {"UI.Legends.Proceed", "ProceedVisible"},
    {"UI.Legends.Back", "BackVisible"},
    {"UI.Legends.Delete", "DeleteVisible"},
    {"UI.Legends.Friends", "FriendLegendVisible"},
    {"UI.Legends.Select", "SelectVisible"},
    {"UI.Legends.RestoreDefaults", "RestoreVisible"},
    {"UI.Legends.Record", "RecordVisible"},
    {"UI.Legends.Priorities", "PrioritiesVisible"},
    {"UI.Legends.SelectSlot", "SelectSlotVisible"},
    {"UI.Legends.SelectFaction", "SelectFactionVisible"},
    {"UI.Legends.SelectSlots", "SelectSlotsVisible"},
    {"UI.Legends.Objectives", "ObjectivesVisible"},
    {"UI.Legends.Reporting", "ReportingLegendVisible"},
    {"UI.Legends.Filter", "FilterLegendVisible"},
    {"UI.Legends.Info", "InfoLegendVisible"},
    {"UI.Legends.VoiceMsg", "VoiceMsgVisible"},
    {"UI.Legends.RecentPlayers", "RecentPlayersVisible"},
    {"UI.Legends.RFriends", "RFriendsVisible"},
    {"UI.Legends.MoveMap", "MoveMapVisible"},
    {"UI.Legends.Zoom", "ZoomVisible"},
    {"UI.Legends.SelectTeam", "SelectTeamVisible"},
    {"UI.Legends.SelectSpawn", "SelectSpawnVisible"},
    {"UI.Legends.SelectSpawnCharacter", "SelectSpawnCharacterVisible"},
    {"UI.Legends.PlayerInfo", "PlayerInfoVisible"},
    {"UI.Legends.Refresh", "RefreshVisible"},
};

namespace {

constexpr uint8_t L = 1;
constexpr uint8_t C = 0;
constexpr uint8_t R = 2;

// One row per kind, with room for six placements. Only the first count places are meant; the
// others are zero, which would read as kLegendAccept at (0, 0), so count must match the list.
struct LegendKindRow {
  int32_t kind;
  int count;
  // Two legends of a row may share a place when their predicates exclude each other. Kinds 16 and
  // 17 both put SelectFaction and SelectSlots at (320, 430); kind 16 shows only the first and kind
  // 17 only the second.
  LegendPlacement places[6];
};

// The rows of the legend kinds. Kind 25's MoveMap takes the row's free
// place, left-aligned at (60, 430).
constexpr LegendKindRow kRows[] = {
    {1, 1, {{kLegendProceed, 580, 430, R}}},
    {2, 2, {{kLegendProceed, 60, 430, L}, {kLegendBack, 580, 430, R}}},
    {3, 1, {{kLegendAccept, 580, 430, R}}},
    {6, 2, {{kLegendAccept, 60, 430, L}, {kLegendBack, 580, 430, R}}},
    {7, 1, {{kLegendBack, 580, 430, R}}},
    {8,
     4,
     {{kLegendFriends, 60, 430, L},
      {kLegendDelete, 240, 430, C},
      {kLegendAccept, 365, 430, C},
      {kLegendBack, 580, 430, R}}},
    {9, 3, {{kLegendFriends, 60, 430, L}, {kLegendAccept, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {10, 2, {{kLegendFriends, 60, 430, L}, {kLegendAccept, 580, 430, R}}},
    {11,
     3,
     {{kLegendFriends, 60, 430, L}, {kLegendRestoreDefaults, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {12, 2, {{kLegendRestoreDefaults, 60, 430, L}, {kLegendBack, 580, 430, R}}},
    {13, 3, {{kLegendFriends, 60, 430, L}, {kLegendDelete, 320, 430, C}, {kLegendAccept, 580, 430, R}}},
    {14, 2, {{kLegendFriends, 60, 430, L}, {kLegendBack, 580, 430, R}}},
    {15, 2, {{kLegendRecord, 60, 430, L}, {kLegendBack, 580, 430, R}}},
    {16,
     5,
     {{kLegendFriends, 60, 430, L},
      {kLegendSelectFaction, 320, 430, C},
      {kLegendBack, 580, 430, R},
      {kLegendPriorities, 60, 400, L},
      {kLegendSelectSlots, 320, 430, C}}},
    {17,
     5,
     {{kLegendFriends, 60, 430, L},
      {kLegendSelectFaction, 320, 430, C},
      {kLegendBack, 580, 430, R},
      {kLegendPriorities, 60, 400, L},
      {kLegendSelectSlots, 320, 430, C}}},
    {18, 3, {{kLegendFriends, 60, 430, L}, {kLegendSelectSlot, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {19,
     4,
     {{kLegendReporting, 60, 430, L},
      {kLegendBack, 580, 430, R},
      {kLegendZoom, 60, 400, L},
      {kLegendMoveMap, 580, 400, R}}},
    {20,
     5,
     {{kLegendObjectives, 60, 430, L},
      {kLegendAccept, 320, 430, C},
      {kLegendBack, 580, 430, R},
      {kLegendZoom, 60, 400, L},
      {kLegendMoveMap, 580, 400, R}}},
    {21,
     4,
     {{kLegendFriends, 60, 430, L},
      {kLegendFilter, 240, 430, C},
      {kLegendInfo, 365, 430, C},
      {kLegendBack, 580, 430, R}}},
    {22, 3, {{kLegendProceed, 60, 430, L}, {kLegendVoiceMsg, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {23, 3, {{kLegendRecentPlayers, 60, 430, L}, {kLegendAccept, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {24, 3, {{kLegendRFriends, 60, 430, L}, {kLegendAccept, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {25, 3, {{kLegendZoom, 580, 430, R}, {kLegendSelectTeam, 320, 430, C}, {kLegendMoveMap, 60, 430, L}}},
    {26,
     5,
     {{kLegendAccept, 320, 430, C},
      {kLegendBack, 580, 430, R},
      {kLegendZoom, 60, 390, L},
      {kLegendSelectSpawn, 320, 390, C},
      {kLegendSelectSpawnCharacter, 580, 390, R}}},
    {27, 3, {{kLegendFriends, 60, 430, L}, {kLegendPlayerInfo, 320, 430, C}, {kLegendSelect, 580, 430, R}}},
    {28, 3, {{kLegendFriends, 60, 430, L}, {kLegendPlayerInfo, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {29, 3, {{kLegendAccept, 60, 430, L}, {kLegendRefresh, 320, 430, C}, {kLegendBack, 580, 430, R}}},
    {30, 3, {{kLegendFriends, 580, 430, R}, {kLegendProceed, 60, 430, L}, {kLegendBack, 580, 430, R}}},
};

// The bar owns its legends. g_legends only points at them for access by LegendId, and holds nulls
// while there is no bar.
CUIWidget* g_bar = nullptr;
CUIText* g_legends[kLegendCount] = {};
// Only the address of this token is used, as the owner given with each registration.
unsigned char g_legend_bar_token;

int32_t Kind() { return CShellFlow::Get().GetLegendKind(); }

// The set of legend kinds as a mask (kinds 0 to 63).
constexpr uint64_t Kinds(std::initializer_list<int32_t> kinds) {
  uint64_t mask = 0;
  // The 1 is widened to 64 bits before the shift, so kinds from 32 up work too. Kinds({1, 2, 22})
  // sets bits 1, 2 and 22, which is 0x400006.
  for (int32_t kind : kinds) mask |= uint64_t{1} << kind;
  return mask;
}

// The predicates run for every legend at every frame: one test of the
// mask, made when the program is compiled.
template <uint64_t kMask>
bool KindIn() {
  const int32_t k = Kind();
  // The range is tested before the shift, because shifting by a negative count or by 64 and more
  // is undefined. A kind out of range shows nothing.
  return k >= 0 && k < 64 && ((kMask >> k) & 1) != 0;
}

bool SignedIn() { return COnlineManager::Get().IsSignedIn(); }

// The spawn map's spawn points, and the characters the selected one offers
// (the icons its character selection cycles through).
uint32_t SpawnPointCount() { return static_cast<uint32_t>(CHUDMap::Get().spawn_points.size()); }
uint32_t SpawnCharacterCount() {
  // No selected spawn point counts as no characters, which hides the character legend.
  const HUDSpawnPoint* point = CHUDMap::Get().GetSelectedSpawnPoint();
  return point != nullptr ? static_cast<uint32_t>(ListSpawnPointUnits(*point).size()) : 0;
}
// Messages of the online message list.
uint32_t MessageListCount() { return COnlineManager::Get().messages.Count(); }
// Faction descriptions of the level the game-setup record names.
uint32_t LevelFactionDescriptionCount() {
  const CGameSetup* setup = CGameSetup::Get();
  // Without a setup record or a known level the count is 0, and PrioritiesVisible then fails for
  // every selection.
  if (setup == nullptr) return 0;
  const LevelRecord* level =
      CCampaignList::FindLevel(CCampaignList::Get().FindCampaign(setup->CampaignId()), setup->LevelId());
  return level != nullptr ? level->factionCount : 0;
}

bool AcceptVisible(uint32_t, CUIWidget*) {
  // Kind 20 offers Accept only while the report list has an entry; the kinds in the mask offer it
  // always.
  return KindIn<Kinds({3, 6, 8, 9, 10, 13, 23, 24, 26, 29})>() ||
         (Kind() == 20 && CReportList::Get().count > 0);
}
bool ProceedVisible(uint32_t, CUIWidget*) { return KindIn<Kinds({1, 2, 22})>(); }
bool BackVisible(uint32_t, CUIWidget*) {
  return KindIn<Kinds({2, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 29})>();
}
bool DeleteVisible(uint32_t, CUIWidget*) { return KindIn<Kinds({8, 13})>(); }
bool FriendLegendVisible(uint32_t, CUIWidget*) {
  // The kind alone is not enough: a player who is not signed in sees no Friends legend on these
  // screens.
  return KindIn<Kinds({8, 9, 10, 11, 13, 14, 16, 17, 18, 21, 27, 28, 30})>() && SignedIn();
}
bool SelectVisible(uint32_t, CUIWidget*) { return Kind() == 27; }
bool RestoreVisible(uint32_t, CUIWidget*) { return KindIn<Kinds({11, 12})>(); }
bool RecordVisible(uint32_t, CUIWidget*) { return Kind() == 15; }
// Shows the legend when the local player is no spectator and the current page's selected entry is
// one of the level's factions. The tests run from cheap to costly, and each pointer is tested
// before its use.
bool PrioritiesVisible(uint32_t, CUIWidget*) {
  if (!KindIn<Kinds({16, 17})>()) return false;
  CLobbySlots* slots = CLobbySlots::Get();
  // This predicate has a side effect: it creates the lobby slots when there are none, so that the
  // local faction can be asked. The kind test above limits this to kinds 16 and 17.
  if (slots == nullptr) slots = CLobbySlots::Create();
  if (slots == nullptr || slots->LocalFaction() == CrcStringConst("SpectatorFaction")) return false;
  const CMenuPages* pages = CMenuPages::Get();
  const CUIWidget* page = pages != nullptr ? pages->GetCurrentPage() : nullptr;
  if (page == nullptr) return false;
  // With 2 faction descriptions, selections 0 and 1 show the legend and 2 hides it. A negative
  // selection turns into a huge unsigned value and hides it as well.
  return static_cast<uint32_t>(CUIWidget::GetListSelection(page)) < LevelFactionDescriptionCount();
}
bool SelectSlotVisible(uint32_t, CUIWidget*) { return Kind() == 18; }
bool SelectFactionVisible(uint32_t, CUIWidget*) { return Kind() == 16; }
bool SelectSlotsVisible(uint32_t, CUIWidget*) { return Kind() == 17; }
bool ObjectivesVisible(uint32_t, CUIWidget*) { return Kind() == 20; }
bool ReportingLegendVisible(uint32_t, CUIWidget*) { return Kind() == 19; }
bool FilterLegendVisible(uint32_t, CUIWidget*) { return Kind() == 21; }
bool InfoLegendVisible(uint32_t, CUIWidget*) { return Kind() == 21; }
bool VoiceMsgVisible(uint32_t, CUIWidget*) { return Kind() == 22 && MessageListCount() > 0; }
bool RecentPlayersVisible(uint32_t, CUIWidget*) { return Kind() == 23; }
bool RFriendsVisible(uint32_t, CUIWidget*) { return Kind() == 24; }
bool MoveMapVisible(uint32_t, CUIWidget*) {
  // On kinds 19 and 20 the map can be moved only when the selected team shows its order marker;
  // kind 25 has no such condition. ZoomVisible follows the same rule and adds kind 26.
  return (KindIn<Kinds({19, 20})>() && SelectedTeamShowsOrderMarker()) || Kind() == 25;
}
bool ZoomVisible(uint32_t, CUIWidget*) {
  return (KindIn<Kinds({19, 20})>() && SelectedTeamShowsOrderMarker()) || KindIn<Kinds({25, 26})>();
}
bool SelectTeamVisible(uint32_t, CUIWidget*) { return Kind() == 25; }
bool SelectSpawnVisible(uint32_t, CUIWidget*) { return Kind() == 26 && SpawnPointCount() > 0; }
bool SelectSpawnCharacterVisible(uint32_t, CUIWidget*) {
  // The number of spawn points is tested first, so the character list is not built when the map
  // has none.
  return Kind() == 26 && SpawnPointCount() > 0 && SpawnCharacterCount() > 0;
}
bool PlayerInfoVisible(uint32_t, CUIWidget*) { return SignedIn() && KindIn<Kinds({27, 28})>(); }
bool RefreshVisible(uint32_t, CUIWidget*) { return Kind() == 29; }

// Must keep the order of LegendId, since registration pairs entry i with the name in
// kLegendDefinitions[i] and LegendVisible indexes it directly. An entry left out would shift the
// later ones and leave a null at the end.
constexpr UIVisibleCallback kPredicates[kLegendCount] = {
    &AcceptVisible,       &ProceedVisible,         &BackVisible,          &DeleteVisible,
    &FriendLegendVisible, &SelectVisible,          &RestoreVisible,       &RecordVisible,
    &PrioritiesVisible,   &SelectSlotVisible,      &SelectFactionVisible, &SelectSlotsVisible,
    &ObjectivesVisible,   &ReportingLegendVisible, &FilterLegendVisible,  &InfoLegendVisible,
    &VoiceMsgVisible,     &RecentPlayersVisible,   &RFriendsVisible,      &MoveMapVisible,
    &ZoomVisible,         &SelectTeamVisible,      &SelectSpawnVisible,   &SelectSpawnCharacterVisible,
    &PlayerInfoVisible,   &RefreshVisible,
};

bool RegisterLegendPredicates() {
  // Each predicate is stored under the hash of its name, the same hash that CreateLegendWidgets
  // gives the widget. A name changed in kLegendDefinitions therefore changes on both sides at
  // once.
  for (int i = 0; i < kLegendCount; ++i)
    RegisterUICallback(kUIKindVisible, &g_legend_bar_token, CrcString(0, kLegendDefinitions[i].predicate),
                       CUIValue(kPredicates[i]));
  return true;
}
// Exists for its initialiser, which registers the predicates during static initialisation.
// RegisterUICallback must therefore work before main starts.
[[maybe_unused]] const bool g_legend_predicates_registered = RegisterLegendPredicates();

// Creates the 26 legend widgets.
void CreateLegendWidgets() {
  const uint32_t font = CrcStringConst("Console");
  for (int i = 0; i < kLegendCount; ++i) {
    CUIText* text = new CUIText;
    // A placeholder: PlaceLegends sets the real position and horizontal anchor once a kind uses
    // the legend.
    text->SetPosition(0.0f, 0.0f, 0.0f);
    text->SetAnchors(CUIWidget::kAnchorCentre, CUIWidget::kAnchorCentre);
    text->text_key = CrcString(0, kLegendDefinitions[i].key);
    text->font_hash = font;
    text->SetVisibilityMode(CUIWidget::kByCallback);
    text->SetVisibleCallback(CrcString(0, kLegendDefinitions[i].predicate));
    text->SetColour(0x8CFFFFFFu);
    if (i == kLegendSelectSpawn || i == kLegendSelectSpawnCharacter) {
      text->text_flags |= CUIText::kTextWrap;
      text->wrap_width = 1000;
    }
    g_legends[i] = text;
  }
}

}  // namespace

int LegendRow(int32_t kind, const LegendPlacement** row) {
  // A linear search over the short table. The answer points into static storage, so the caller
  // neither frees nor changes it. An unknown kind gives a null row with count 0, and a loop over
  // the count then does nothing; row itself must not be null.
  for (const LegendKindRow& entry : kRows) {
    if (entry.kind == kind) {
      *row = entry.places;
      return entry.count;
    }
  }
  *row = nullptr;
  return 0;
}

void DestroyLegendBar() {
  // Deleting the bar takes its children with it, so the legend pointers are only cleared. Deleting
  // a null bar does nothing, which makes a second call harmless.
  delete g_bar;
  g_bar = nullptr;
  for (CUIText*& legend : g_legends) legend = nullptr;
}

void BuildLegendBar() {
  // A bar from an earlier start of the menus goes first; otherwise it would be lost when g_bar is
  // overwritten.
  DestroyLegendBar();
  g_bar = new CUIWidget;
  CreateLegendWidgets();
  // Children are added in LegendId order, which is also the order they are drawn in.
  for (CUIText* legend : g_legends) g_bar->AddChild(legend);
}

CUIWidget* LegendBar() { return g_bar; }

CUIText* LegendWidget(int legend) {
  return legend >= 0 && legend < kLegendCount ? g_legends[legend] : nullptr;
}

// Touches only the legends in the current kind's row. The others keep their last position, which
// does not show as long as their predicates hide them. For kind 21, Friends gets its left edge at
// 60, Filter and Info are centred on 240 and 365, and Back gets its right edge at 580.
void PlaceLegends() {
  if (g_bar == nullptr) return;
  const LegendPlacement* row = nullptr;
  const int count = LegendRow(Kind(), &row);
  for (int i = 0; i < count; ++i) {
    CUIText* legend = g_legends[row[i].legend];
    if (legend == nullptr) continue;
    legend->SetPosition(row[i].x, row[i].y, 0.0f);
    // The row sets only the horizontal anchor; the vertical one is read back and kept.
    legend->SetAnchors(row[i].h_align, legend->VerticalAnchor());
  }
}

void UpdateLegendBar(uint32_t elapsed_ms) {
  if (g_bar == nullptr) return;
  // Placed before the update, so a change of kind takes effect in the same frame.
  PlaceLegends();
  Matrix44 identity;
  Mat4Copy(&identity, Mat4Identity());
  // With an identity parent matrix the positions in kRows are used as they stand.
  g_bar->Update(elapsed_ms, identity, 0.0f, true);
}

void DrawLegendBar(CUIDrawContext* context) {
  if (g_bar != nullptr) g_bar->Render(context, false);
}

bool LegendVisible(int legend) {
  // Calls the predicate from the table and not through the registry. The predicates ignore their
  // widget argument, so this also works while no bar exists and the pointer is null.
  return legend >= 0 && legend < kLegendCount && kPredicates[legend](0, g_legends[legend]);
}
