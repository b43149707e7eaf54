// The lists of the lobby's faction, slot and priority screens, rebuilt from
// their template rows, and the entry of a joining player into the lobby.
//
// Fixed children (checked against "menu.ui" by the tests):
// - faction screen: the root's list of factions (its first row the row
//   template, its last the closing entry); the root's child 2, the slot
//   panel, whose child 0 holds the slot rows at 1 to 4 (0 is a header),
//   each a name text, a status text and an icon (a slot row's third
//   ancestor is the root, where its predicate finds the list).
// - slot screen: the root's list of slots (template and closing entry as on
//   the faction screen); the root's child 2, the faction column (row 0 a
//   header, then 8 rows); the root's child 3, whose child 0 holds the four
//   slot cells at 1 to 4 (0 is a header), each an icon and a status text.
// - priority screen: the root's child 0 holds the templates (0 the priority
//   row: left cell, name, right cell; 1 the accept row); the root's list.
#include <algorithm>
#include <cstdio>

#include "app/game_setup.h"
#include "app/level/loading_screen.h"
#include "app/profile/campaign_list.h"
#include "app/profile/shell_bank.h"
#include "app/static_tables.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/leaderboard_view.h"
#include "shell/list_windows.h"
#include "shell/lobby_faction_look.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_setup_screens.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"
#include "shell/shell_data.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_image.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Only the address matters: it is handed over with each registration below, and the value is not
// read.
unsigned char g_lobby_list_token;
constexpr int kListRows = CLobbySlots::kSlots;
constexpr int kLobbySlotCells = 4;
constexpr uint32_t kListTextChars = kLobbyTextChars;
constexpr float kFactionRowStep = 25.0f;
constexpr float kPriorityRowStep = 30.0f;

// Backing rows for the published texts. The faction and slot screens both write the faction and
// slot names, so whichever built last decides their content. Index i belongs to the published
// number i + 1.
char16_t g_faction_names[kListRows][kListTextChars + 1] = {};
char16_t g_slot_names[kLobbySlotCells][kListTextChars + 1] = {};
char16_t g_slot_statuses[kLobbySlotCells][kListTextChars + 1] = {};
char16_t g_priority_names[SlotPriorityRecord::kMaxSlots][kListTextChars + 1] = {};

std::vector<LobbyFactionLook> LobbyLevelFactions() { return LobbyFactionLooks(LobbyLevelRecord()); }
// Null both without a lobby table and with an empty one, so GetLocalSlot is reached only when
// there is at least one row.
CLobbySlot* LocalLobbyRow() {
  CLobbySlots* lobby = CLobbySlots::Get();
  return lobby != nullptr && lobby->GetCount() != 0 ? &lobby->GetLocalSlot() : nullptr;
}
// The index doubles as a list row, because BuildFactionList adds the factions first and in this
// same order.
int32_t FactionLookIndex(const std::vector<LobbyFactionLook>& factions, uint32_t hash) {
  for (size_t i = 0; i < factions.size(); ++i)
    if (factions[i].hash == hash) return static_cast<int32_t>(i);
  return -1;
}

void ColourCell(CUIWidget* widget, uint32_t colour) {
  if (widget != nullptr) widget->SetColour(colour);
}
void SetRowSelectable(CUIWidget* widget, bool on) {
  if (widget == nullptr) return;
  // Reads the flags first so that only the selectable bit changes and the others survive.
  const uint32_t flags = widget->Flags();
  widget->SetFlags(on ? flags | CUIWidget::kFlagSelectable : flags & ~CUIWidget::kFlagSelectable);
}
// A copy of `source` placed `n` steps below it.
CUIWidget* CopyRowBelow(const CUIWidget* source, int n, float step) {
  CUIWidget* row = CopyRowTemplate(source);
  if (row == nullptr) return nullptr;
  // Row 3 of the local transform is the translation. A template at y 100 with step 25 puts copy 2
  // at y 150, and copy 0 lands exactly on the template.
  const float* at = source->LocalTransform().Row(3);
  row->SetPosition(at[0], at[1] + step * static_cast<float>(n), at[2]);
  return row;
}

// ---- The faction screen ---------------------------------------------------

// The list again from its template (first child) and closing entry (last).
void BuildFactionList(CUIList* list) {
  // The request is cleared as it is taken, so the campaign and level are adopted once per request;
  // the rows further down are rebuilt on every call. This block comes first because
  // LobbyCampaignText resolves names through the setup's campaign.
  if (FactionListRebuildWanted()) {
    SetFactionListRebuild(false);
    CUIManager& ui = CUIManager::Get();
    CCampaignList& campaigns = CCampaignList::Get();
    if (campaigns.ContainsLevel(ui.selected_level)) {
      const uint32_t campaign = campaigns.FindCampaignOfLevel(ui.selected_level);
      CGameSetup* setup = CGameSetup::Get();
      // Only a session that is not the host takes campaign and level from the selected level here;
      // a host's setup stays as it is.
      if (CNetSession::Get().host_flag == 0 && setup != nullptr) {
        setup->SelectCampaign(campaign);
        setup->SetLevelId(ui.selected_level);
      }
      // kInvalidHash stands for no faction, so the local player starts the level without a choice.
      if (CLobbySlots* lobby = CLobbySlots::Get()) lobby->SelectFaction(kInvalidHash);
      const CampaignEntry* entry = campaigns.FindCampaign(campaign);
      ShellBankReload(campaigns, campaign,
                      static_cast<int32_t>(CCampaignList::GetLevelIndex(entry, ui.selected_level)), 1);
    }
  }
  // The first child serves as template and the last as closing entry, so they must be two
  // different children.
  if (list == nullptr || list->ChildCount() < 2) return;
  // Both are copied before DeleteChildren removes the originals. The rebuilt list again starts
  // with a row at the template's place and ends with the closing entry, which lets this function
  // run again on its own result.
  CUIWidget* row_template = CopyRowTemplate(CUIWidget::GetChild(list, 0));
  CUIWidget* closing = CopyRowTemplate(CUIWidget::GetChild(list, list->ChildCount() - 1));
  list->DeleteChildren();
  const std::vector<LobbyFactionLook> factions = LobbyLevelFactions();
  // The row count is fixed: factions come first and spectator places fill the rest. With 8 rows
  // and 3 factions, rows 0 to 2 are factions and 3 to 7 spectator places. Factions beyond the row
  // count get no row.
  for (int i = 0; i < kListRows && row_template != nullptr; ++i) {
    CUIWidget* row = CopyRowBelow(row_template, i, kFactionRowStep);
    if (row == nullptr) break;
    SetRowSelectable(row, true);
    BindLobbyTexts(row, "LobbyFaction%dName", i + 1);
    if (i < static_cast<int>(factions.size())) {
      // MPLobbyFactionUpdate compares this tag with the local faction to choose the row's alpha.
      row->SetTag(factions[static_cast<size_t>(i)].hash);
      PublishLobbyText("LobbyFaction%dName", i + 1, g_faction_names[i], LobbyCampaignText(factions[static_cast<size_t>(i)].name_key));
      row->SetColour(WithAlpha(factions[static_cast<size_t>(i)].colour, kLobbyAlphaOthers));
    } else {
      row->SetTag(kSpectatorFactionHash);
      PublishLobbyText("LobbyFaction%dName", i + 1, g_faction_names[i],
              GetLocalizedText(CrcStringConst("UI.Shell.MPFactionSelection.Spectator")));
      row->SetColour(WithAlpha(kLobbyWhite, kLobbyAlphaOthers));
      // Spectator rows are hidden by a predicate and not left out, so the row indices and the
      // closing entry's position do not depend on whether they show.
      row->SetVisibleCallback(CrcStringConst("LobbySpectatorFactionVisible"));
      row->SetVisibilityMode(CUIWidget::kByCallback);
    }
    list->AddChild(row);
  }
  if (closing != nullptr) list->AddChild(closing);
  // The template copy never joined the list, so it is released here; the rows and the closing
  // entry were handed to the list.
  delete row_template;
  CUIWidget::FocusChild(list, 0);
  const CGameSetup* setup = CGameSetup::Get();
  // The slot table works with indices from this list, so it has to be built for the current level
  // before the updates call IndexOf. Without a setup it is built for level 0.
  CLevelSlotList::Get().Build(setup != nullptr ? setup->LevelId() : 0);
  // Carries the match option into the table, where the slot screen's input reads it: at 0 the
  // player cannot pick required slots.
  if (CLobbySlots* lobby = CLobbySlots::Get())
    lobby->manual_slot_selection = ShellMatchOptions().ManualSlotSelection() ? 1 : 0;
  LOG_INFO("shell", "lobby: faction list built (%u faction(s), %d spectator row(s))",
           static_cast<unsigned>(factions.size()), kListRows - static_cast<int>(factions.size()));
}

void ShowSlotRow(CUIWidget* panel, int i, const char16_t* name, const char16_t* status, uint32_t name_colour,
                 uint32_t status_colour) {
  // Child 0 of the panel is a header, so slot i sits at child i + 1. The icon shares the name's
  // colour, while the status has its own.
  CUIWidget* row = CUIWidget::GetChild(panel, i + 1);
  PublishLobbyText("LobbySlot%dName", i + 1, g_slot_names[i], name);
  PublishLobbyText("LobbySlot%dStatus", i + 1, g_slot_statuses[i], status);
  ColourCell(CUIWidget::GetChild(row, 0), name_colour);
  ColourCell(CUIWidget::GetChild(row, 1), status_colour);
  ColourCell(CUIWidget::GetChild(row, 2), name_colour);
}

// On count 0 it pulls the session state, builds the list and places the focus; every call then
// refreshes row alphas, the slot panel and the optional-slot flag from the current selection.
void MPLobbyFactionUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  CUIList* list = CUIWidget::FindListChild(screen);
  CLobbySlots* lobby = CLobbySlots::Get();
  if (list == nullptr || lobby == nullptr) return;
  const std::vector<LobbyFactionLook> factions = LobbyLevelFactions();
  const int32_t faction_count = static_cast<int32_t>(factions.size());
  if (count == 0) {
    lobby->refresh = 1;
    lobby->RefreshFromSession();
    BuildFactionList(list);
    // Read after BuildFactionList, which may just have cleared the faction. In that case the focus
    // stays on row 0, where the build left it.
    const CLobbySlot* local = LocalLobbyRow();
    if (local != nullptr && local->faction != kInvalidHash) {
      if (local->spectator != 0 || local->faction == kSpectatorFactionHash) {
        // Row `faction_count` is the first spectator place, directly after the factions.
        if (LobbySpectatorsAllowed()) CUIWidget::FocusChild(list, faction_count);
      } else if (const int32_t at = FactionLookIndex(factions, local->faction); at >= 0) {
        CUIWidget::FocusChild(list, at);
      }
    }
    const CGameSetup* setup = CGameSetup::Get();
    const uint32_t campaign = setup != nullptr ? setup->CampaignId() : 0;
    // Points the leaderboard view at the setup's campaign on entry; without a setup the campaign
    // is 0.
    CLeaderBoardView::Get().SetBoardId(campaign);
    CLeaderBoardView::Get().SetLeaderboardId(static_cast<int32_t>(COnlineManager::LeaderboardOfCampaign(campaign)));
  }
  const CLobbySlot* local = LocalLobbyRow();
  // A value other than kInvalidHash implies that `local` is not null, which the alpha pass below
  // relies on.
  const uint32_t own = local != nullptr ? local->faction : kInvalidHash;
  // The rows' alpha: the local row's faction (or its spectator place) in full.
  if (own != kInvalidHash) {
    // Spectators take the spectator rows in table order. If table rows 1 and 4 watch and the local
    // player is row 4, the ordinal is 1, so with 3 factions list row 4 is drawn in full.
    int spectator_n = 0;
    int local_spectator_n = -1;
    for (uint32_t i = 0; i < lobby->GetCount() && i < CLobbySlots::kSlots; ++i)
      if (lobby->rows[i].spectator != 0) {
        if (&lobby->rows[i] == local) local_spectator_n = spectator_n;
        ++spectator_n;
      }
    // The bound leaves out the closing entry, whose colour is not touched, and gives no pass for
    // an empty list.
    for (int32_t i = 0; i + 1 < list->ChildCount(); ++i) {
      CUIWidget* row = CUIWidget::GetChild(list, i);
      if (row->Tag() == kSpectatorFactionHash) {
        const bool mine = local->spectator != 0 && i - faction_count == local_spectator_n;
        row->SetColour(WithAlpha(kLobbyWhite, mine ? kLobbyAlphaOwn : kLobbyAlphaOthers));
      } else {
        // Only the alpha changes, since the row already carries its faction's colour from the
        // build.
        row->SetAlpha(row->Tag() == own ? kLobbyAlphaOwn : kLobbyAlphaOthers);
      }
    }
  }
  CUIWidget* panel = CUIWidget::GetChild(CUIWidget::GetChild(screen, 2), 0);
  // Icons go back to the background first. ShowLobbyImage ignores material 0, so a slot without
  // its own icon would otherwise keep the one from the previous selection.
  for (int i = 0; i < kLobbySlotCells; ++i) ShowLobbyImage(CUIWidget::GetChild(CUIWidget::GetChild(panel, i + 1), 2), LobbyBackgroundMaterial());
  // A faction row shows that faction, and the closing entry shows the local player's own. On a
  // spectator row `shown` stays null and the branch further down fills the panel.
  const int32_t s = list->GetSelection();
  const LobbyFactionLook* shown = nullptr;
  if (s >= 0 && s < faction_count) shown = &factions[static_cast<size_t>(s)];
  else if (s == list->ChildCount() - 1 && own != kSpectatorFactionHash) shown = FindFactionLook(factions, own);
  if (shown != nullptr) {
    for (size_t i = 0; i < shown->slots.size() && i < static_cast<size_t>(kLobbySlotCells); ++i) {
      const LobbySlotLook& slot = shown->slots[i];
      // The position within the faction is not what the table uses; IndexOf turns the slot's hash
      // into the level-wide index for the holder queries.
      const uint8_t index = CLevelSlotList::Get().IndexOf(slot.hash);
      const uint32_t c = WithAlpha(shown->colour, lobby->LocalHoldsSlotIndex(index) ? kLobbyAlphaOwn : kLobbyAlphaOthers);
      CUIWidget* row = CUIWidget::GetChild(panel, static_cast<int32_t>(i) + 1);
      ShowLobbyImage(CUIWidget::GetChild(row, 2), slot.icon);
      // The status takes the faction's colour once somebody holds the slot and is faint white
      // while it is free.
      ShowSlotRow(panel, static_cast<int>(i), LobbyCampaignText(slot.name_key), lobby->GetSlotHolderName(index), c,
                  lobby->IsSlotIndexTaken(index) ? c : WithAlpha(kLobbyWhite, kLobbyAlphaOthers));
    }
  } else if (s >= faction_count && s < list->ChildCount() - 1) {
    const uint32_t white = WithAlpha(kLobbyWhite, kLobbyAlphaOthers);
    // All rows are blanked before the first is filled, otherwise the slots of the previously
    // selected faction would remain under the spectator entry.
    for (int i = 0; i < kLobbySlotCells; ++i) ShowSlotRow(panel, i, u"", u"", white, white);
    ShowSlotRow(panel, 0, GetLocalizedText(CrcStringConst("UI.Shell.MPFactionSelection.Spectator")),
                lobby->GetSpectatorName(s - faction_count), white, white);
  }
  // Becomes 1 when the selected faction has at least one optional slot. Spectator rows and the
  // closing entry give 0, so the flag follows the selection on each update.
  uint8_t optional = 0;
  if (s >= 0 && s < faction_count)
    for (const LobbySlotLook& slot : factions[static_cast<size_t>(s)].slots) optional |= slot.optional != 0 ? 1 : 0;
  lobby->optional_slots = optional;
}

// ---- The slot screen --------------------------------------------------------

void BuildSlotScreen(CUIWidget* screen, CUIList* list, const LobbyFactionLook& faction,
                     const std::vector<LobbyFactionLook>& factions) {
  // Used below without a null check: the caller must have made sure that the table exists, as
  // MPLobbySlotUpdate does.
  CLobbySlots* lobby = CLobbySlots::Get();
  if (list->ChildCount() >= 2) {
    CUIWidget* row_template = CopyRowTemplate(CUIWidget::GetChild(list, 0));
    CUIWidget* closing = CopyRowTemplate(CUIWidget::GetChild(list, list->ChildCount() - 1));
    list->DeleteChildren();
    // Limited to four slots, the number of rows in g_slot_names; further slots of the faction get
    // no row.
    for (size_t i = 0; i < faction.slots.size() && i < static_cast<size_t>(kLobbySlotCells) && row_template != nullptr; ++i) {
      CUIWidget* row = CopyRowBelow(row_template, static_cast<int>(i), kFactionRowStep);
      if (row == nullptr) break;
      SetRowSelectable(row, true);
      BindLobbyTexts(row, "LobbySlot%dName", static_cast<int>(i) + 1);
      PublishLobbyText("LobbySlot%dName", static_cast<int>(i) + 1, g_slot_names[i], LobbyCampaignText(faction.slots[i].name_key));
      row->SetColour(WithAlpha(faction.colour, kLobbyAlphaOthers));
      row->SetTag(faction.slots[i].hash);
      list->AddChild(row);
    }
    if (closing != nullptr) list->AddChild(closing);
    delete row_template;
    CUIWidget::FocusChild(list, 0);
  }
  CUIWidget* column = CUIWidget::GetChild(screen, 2);
  // These rows are fixed children that are reused, not copied, so both branches set colour,
  // predicate and text again. They are made unselectable because the column only displays the
  // factions.
  for (int k = 0; k < kListRows; ++k) {
    CUIWidget* row = CUIWidget::GetChild(column, k + 1);
    if (row == nullptr) break;
    SetRowSelectable(row, false);
    if (k < static_cast<int>(factions.size())) {
      const LobbyFactionLook& f = factions[static_cast<size_t>(k)];
      row->SetColour(WithAlpha(f.colour, f.hash == faction.hash ? kLobbyAlphaOwn : kLobbyAlphaOthers));
      row->SetVisibleCallback(CrcStringConst("LobbyFactionVisible"));
      PublishLobbyText("LobbyFaction%dName", k + 1, g_faction_names[k], LobbyCampaignText(f.name_key));
    } else {
      row->SetColour(WithAlpha(kLobbyWhite, kLobbyAlphaOthers));
      row->SetVisibleCallback(CrcStringConst("LobbySpectatorFactionVisible"));
      PublishLobbyText("LobbyFaction%dName", k + 1, g_faction_names[k],
              GetLocalizedText(CrcStringConst("UI.Shell.MPFactionSelection.Spectator")));
    }
    // Needed for both kinds of row: it puts the predicate chosen above in charge of whether the
    // row shows.
    row->SetVisibilityMode(CUIWidget::kByCallback);
    BindLobbyTexts(row, "LobbyFaction%dName", k + 1);
  }
  CUIWidget* cells = CUIWidget::GetChild(CUIWidget::GetChild(screen, 3), 0);
  for (int j = 0; j < kLobbySlotCells; ++j) {
    CUIWidget* cell = CUIWidget::GetChild(cells, j + 1);
    // Every cell gets the background and the faint colour before the check for a slot, so cells
    // past the faction's last slot end up neutral. That is why the loop continues instead of
    // stopping there.
    ShowLobbyImage(CUIWidget::GetChild(cell, 0), LobbyBackgroundMaterial());
    ColourCell(CUIWidget::GetChild(cell, 1), WithAlpha(faction.colour, kLobbyAlphaOthers));
    if (j >= static_cast<int>(faction.slots.size())) continue;
    const uint8_t index = CLevelSlotList::Get().IndexOf(faction.slots[static_cast<size_t>(j)].hash);
    ShowLobbyImage(CUIWidget::GetChild(cell, 0), faction.slots[static_cast<size_t>(j)].icon);
    ColourCell(CUIWidget::GetChild(cell, 0),
           WithAlpha(faction.colour, lobby->LocalHoldsSlotIndex(index) ? kLobbyAlphaOwn : kLobbyAlphaOthers));
  }
}

void MPLobbySlotUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  CUIList* list = CUIWidget::FindListChild(screen);
  CLobbySlots* lobby = CLobbySlots::Get();
  const CLobbySlot* local = LocalLobbyRow();
  if (list == nullptr || lobby == nullptr || local == nullptr) return;
  const std::vector<LobbyFactionLook> factions = LobbyLevelFactions();
  // A local row without a faction, or with one the level does not describe, finds nothing and the
  // screen is left as it is.
  const LobbyFactionLook* faction = FindFactionLook(factions, local->faction);
  if (faction == nullptr) return;
  if (count == 0) BuildSlotScreen(screen, list, *faction, factions);
  // Runs on every update, not just the first, so that slots taken or given up by other players
  // show while the screen is open. List row i and cell i + 1 both stand for slot i, the order
  // BuildSlotScreen laid out.
  if (local->spectator == 0) {
    CUIWidget* cells = CUIWidget::GetChild(CUIWidget::GetChild(screen, 3), 0);
    for (size_t i = 0; i < faction->slots.size() && i < static_cast<size_t>(kLobbySlotCells); ++i) {
      const uint8_t index = CLevelSlotList::Get().IndexOf(faction->slots[i].hash);
      PublishLobbyText("LobbySlot%dStatus", static_cast<int>(i) + 1, g_slot_statuses[i], lobby->GetSlotHolderName(index));
      const uint32_t c =
          WithAlpha(faction->colour, lobby->LocalHoldsSlotIndex(index) ? kLobbyAlphaOwn : kLobbyAlphaOthers);
      ColourCell(CUIWidget::GetChild(list, static_cast<int32_t>(i)), c);
      ColourCell(CUIWidget::GetChild(CUIWidget::GetChild(cells, static_cast<int32_t>(i) + 1), 1), c);
    }
  }
  // The same flag as on the faction screen, but taken from the local row's faction, whatever row
  // is selected here.
  uint8_t optional = 0;
  for (const LobbySlotLook& slot : faction->slots) optional |= slot.optional != 0 ? 1 : 0;
  lobby->optional_slots = optional;
}

// ---- The priority screen ----------------------------------------------------

void BuildPriorityList(CUIWidget* screen, CUIList* list) {
  // The templates live outside the list, so unlike the other two screens this one can empty the
  // list without copying them first.
  const CUIWidget* row_template = RowTemplateOf(screen, 0);
  const CUIWidget* accept_template = RowTemplateOf(screen, 1);
  const MatchOptions& options = ShellMatchOptions();
  const std::vector<LobbyFactionLook> factions = LobbyLevelFactions();
  const LobbyFactionLook* faction = FindFactionLook(factions, options.edited_faction);
  // When the level does not describe the edited faction, the rows are white and their names empty.
  const uint32_t colour = WithAlpha(faction != nullptr ? faction->colour : kLobbyWhite, kLobbyAlphaOthers);
  list->DeleteChildren();
  // The cap keeps the loop within g_priority_names, which has kMaxSlots rows, whatever count the
  // record carries.
  const uint32_t entries = std::min(options.priorities.count, SlotPriorityRecord::kMaxSlots);
  for (uint32_t e = 0; e < entries && row_template != nullptr; ++e) {
    CUIWidget* row = CopyRowBelow(row_template, static_cast<int>(e), kPriorityRowStep);
    if (row == nullptr) break;
    // The templates are kept hidden; their copies show.
    row->SetVisibilityMode(CUIWidget::kAlways);
    const uint32_t slot_hash = options.priorities.slots[e];
    // A slot the faction does not have keeps an empty name but still gets its row, so row e
    // remains entry e of the record.
    const char16_t* name = u"";
    if (faction != nullptr)
      if (const int32_t at = SlotEntryIndex(*faction, slot_hash); at >= 0)
        name = LobbyCampaignText(faction->slots[static_cast<size_t>(at)].name_key);
    PublishLobbyText("SlotPriorityName%d", static_cast<int>(e) + 1, g_priority_names[e], name);
    // Only the middle cell is bound to the name; the left and right cells just take the colour.
    BindLobbyTexts(CUIWidget::GetChild(row, 1), "SlotPriorityName%d", static_cast<int>(e) + 1);
    for (int cell = 0; cell < 3; ++cell) ColourCell(CUIWidget::GetChild(row, cell), colour);
    row->SetTag(slot_hash);
    list->AddChild(row);
  }
  // With step 0 the accept row keeps its template's own position. It must be added last, because
  // the input code accepts the priorities only on the list's last row.
  if (CUIWidget* accept = CopyRowBelow(accept_template, 0, 0.0f)) {
    accept->SetVisibilityMode(CUIWidget::kAlways);
    list->AddChild(accept);
  }
}

void MPLobbyPriorityUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  CUIList* list = CUIWidget::FindListChild(screen);
  if (list == nullptr) return;
  // The first update focuses the accept row and also stores that selection, so the next update
  // rebuilds the list once more. With 4 entries the list has 5 children and 4 is stored.
  if (count == 0) {
    BuildPriorityList(screen, list);
    CUIWidget::FocusChild(list, list->ChildCount() - 1);
    SetPrioritySelectionMemory(list->ChildCount() - 1);
    return;
  }
  // A stored selection of 0 or more is a request for one rebuild; a negative one means there is
  // nothing to do.
  const int32_t remembered = PrioritySelectionMemory();
  if (remembered < 0) return;
  BuildPriorityList(screen, list);
  // The rebuild replaced the rows, so the focus is put back by index. Resetting the memory to -1
  // afterwards keeps later updates from rebuilding again.
  CUIWidget::FocusChild(list, remembered);
  SetPrioritySelectionMemory(-1);
  if (CLobbySlots* lobby = CLobbySlots::Get()) lobby->faction_changed = 1;
}

// ---- Joining ------------------------------------------------------------------

void MPJoiningMatchUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  // Joining is set up once, on the first update of the screen; later updates do nothing.
  if (count != 0) return;
  // BuildFactionList takes this request the next time it runs; without it the list would be
  // rebuilt but the selected level's campaign not adopted.
  SetFactionListRebuild(true);
  if (CLobbySlots* lobby = CLobbySlots::Get()) lobby->SelectFaction(kInvalidHash);
  OpenLoadingScreen(true);
}

bool RegisterLobbyListNames() {
  // Callbacks are registered under the hash of their name, so each string has to match the name
  // used for the lookup exactly.
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_lobby_list_token, CrcString(0, name), CUIValue(callback));
  };
  update("MPLobbyFactionUpdate", &MPLobbyFactionUpdate);
  update("MPLobbySlotUpdate", &MPLobbySlotUpdate);
  update("MPLobbyPriorityUpdate", &MPLobbyPriorityUpdate);
  update("MPJoiningMatchUpdate", &MPJoiningMatchUpdate);
  return true;
}
// Initialising this constant performs the registration during static initialisation, with no
// explicit call. The value itself is not read, hence the attribute.
[[maybe_unused]] const bool g_lobby_list_registered = RegisterLobbyListNames();

}  // namespace
