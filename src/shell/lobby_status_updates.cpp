// The updates of the lobby's players screen, briefing and status line, of
// the lost-host notice and of the menu of a running network match.
//
// Fixed children (checked against "menu.ui" by the tests):
// - players screen: the list's row i holds the name (0), the faction (1),
//   the four slot icons (2 to 5), the rank (6) and the status (7).
// - briefing: the root's child 1 is the list of lines (its first child the
//   template row, kept hidden), the root's child 2 the emblem image.
// - menu of a running match: the root's child 1 is the menu's list, whose
//   second entry saves a replay.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "app/static_tables.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/replay_ui_state.h"
#include "hud/hud_state_machine.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "render/font.h"
#include "shell/list_windows.h"
#include "shell/lobby_faction_look.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_slots.h"
#include "shell/menu_flow.h"
#include "shell/player_records.h"
#include "shell/replay_name_entry.h"
#include "shell/shell_data.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_image.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Only its address matters: RegisterLobbyStatusNames passes it along with its registrations, and
// nothing here reads the value.
unsigned char g_lobby_status_token;
constexpr int kPlayerRows = CLobbySlots::kSlots;
constexpr uint32_t kStatusTextChars = kLobbyTextChars;
constexpr int kBriefingLines = 64;
constexpr int32_t kBriefingWidth = 250;
constexpr uint8_t kMatchMenuReplayShown = 0x8C;
constexpr uint8_t kMatchMenuReplayGreyed = 0x28;

// The texts of the rows and lines live in static storage, one buffer per row or line, because they
// are published under numbered names and must not share a buffer. The extra unit leaves room for
// the terminator.
char16_t g_player_factions[kPlayerRows][kStatusTextChars + 1] = {};
char16_t g_player_ranks[kPlayerRows][kStatusTextChars + 1] = {};
char16_t g_briefing_lines[kBriefingLines][kStatusTextChars + 1] = {};
char16_t g_briefing_heading[kStatusTextChars + 1] = {};
// Decided by GameLobbyMessageUpdate at its first update (count 0) and kept for the later ones, so
// a change of the match counter or the presence flags while the screen is open does not switch the
// kind of message.
uint32_t g_back_from_match = 0;

// Checks the widget's kind before the static_cast, since a cast of another widget kind would be
// undefined. A null widget gives null, so callers can pass the result of a child lookup straight
// in.
CUIText* LobbyTextOf(CUIWidget* widget) {
  if (widget == nullptr || (widget->Kind() != CUIWidget::kKindText && widget->Kind() != CUIWidget::kKindBoundText))
    return nullptr;
  return static_cast<CUIText*>(widget);
}
// A missing child or one that is not a text is passed over silently.
void SetLobbyTextKey(CUIWidget* widget, uint32_t key) {
  if (CUIText* text = LobbyTextOf(widget)) text->text_key = key;
}

// ---- The players screen -------------------------------------------------------

// The faction's localised name; the spectator text for a spectator, empty
// for none or a faction the level does not describe.
const char16_t* PlayerFactionName(const std::vector<LobbyFactionLook>& factions, const CLobbySlot& row) {
  // Either sign of a spectator is enough, and both are tested before the lookup, so a spectator's
  // row does not depend on the level's factions.
  if (row.spectator != 0 || row.faction == kSpectatorFactionHash)
    return GetLocalizedText(CrcStringConst("UI.Shell.MPFactionSelection.Spectator"));
  const LobbyFactionLook* faction = FindFactionLook(factions, row.faction);
  return faction != nullptr ? LobbyCampaignText(faction->name_key) : u"";
}

// The icon of a slot hash searched over all factions; the first slot entry
// of the first faction when none has it.
uint32_t AssignedSlotIcon(const std::vector<LobbyFactionLook>& factions, uint32_t slot_hash) {
  // The first faction in list order that has the slot decides, even when its icon is 0; the caller
  // then keeps the background image.
  for (const LobbyFactionLook& faction : factions)
    if (const int32_t at = SlotEntryIndex(faction, slot_hash); at >= 0) return faction.slots[static_cast<size_t>(at)].icon;
  if (!factions.empty() && !factions.front().slots.empty()) return factions.front().slots.front().icon;
  return 0;
}

// Refills the rows from the lobby on each update, without looking at the update count, so joins,
// faction changes and ready marks show up while the screen is open. List rows past the lobby's
// count are not touched here.
void MPGameLobbyPlayerListUpdate(uint32_t, CUIWidget* list, bool, uint32_t) {
  CLobbySlots* lobby = CLobbySlots::Get();
  if (list == nullptr || lobby == nullptr) return;
  // Comes before the rows are filled, because they bind to "MPPlayer%d" and this function
  // publishes no such text itself.
  PublishLobbyPlayerNames();
  const std::vector<LobbyFactionLook> factions = LobbyFactionLooks(LobbyLevelRecord());
  const CLevelSlotList& slots = CLevelSlotList::Get();
  // Bounded by the lobby's count and by the size of its row array; the break below adds the list's
  // own length. With five players and a list of three rows, three are filled.
  for (uint32_t i = 0; i < lobby->GetCount() && i < CLobbySlots::kSlots; ++i) {
    CUIWidget* row = CUIWidget::GetChild(list, static_cast<int32_t>(i));
    if (row == nullptr) break;
    const CLobbySlot& slot = lobby->rows[i];
    const uint32_t colour = WithAlpha(lobby->GetSlotColour(i), kLobbyAlphaOthers);
    // The colour goes to each cell of the row, icons included, so name, texts and icons share the
    // player's colour and alpha.
    for (CUIWidget* cell : row->Children()) cell->SetColour(colour);
    // Published names count from 1 while rows and buffers count from 0: row 0 writes
    // g_player_factions[0] and publishes it as "LobbyPlayerFaction1".
    const int n = static_cast<int>(i) + 1;
    BindLobbyTexts(CUIWidget::GetChild(row, 0), "MPPlayer%d", n);
    // The test for no faction comes before PlayerFactionName, so a row without a faction shows an
    // empty text even if its spectator mark is set.
    PublishLobbyText("LobbyPlayerFaction%d", n, g_player_factions[i],
                    slot.faction == kInvalidHash ? u"" : PlayerFactionName(factions, slot));
    BindLobbyTexts(CUIWidget::GetChild(row, 1), "LobbyPlayerFaction%d", n);
    const bool shows_slots = slot.faction != kInvalidHash && slot.faction != kSpectatorFactionHash;
    for (int k = 0; k < CLobbySlot::kIndices; ++k) {
      CUIWidget* icon = CUIWidget::GetChild(row, 2 + k);
      // The background goes in first, which clears the icon of a slot given up since the last
      // update. With two slots assigned, k = 0 and 1 can then get their icons, while the later
      // ones keep the background.
      ShowLobbyImage(icon, LobbyBackgroundMaterial());
      if (shows_slots && k < slot.CountAssigned()) {
        // Two steps lead to the icon: the assigned value is looked up in the level's slot list to
        // give a hash, and the hash is searched in the factions' slot entries.
        const uint32_t material = AssignedSlotIcon(factions, slots.GetHash(slot.GetAssigned(k)));
        if (material != 0) ShowLobbyImage(icon, material);
      }
    }
    char rank[16];
    // A rank of -1 means none and shows as a dash. The 16 bytes hold any 32-bit number, whose
    // longest form has 11 characters.
    if (slot.rank == -1) std::snprintf(rank, sizeof rank, " - ");
    else std::snprintf(rank, sizeof rank, "%d", static_cast<int>(slot.rank));
    // Widening char by char is enough here, as the text holds nothing but digits, spaces and a
    // minus sign.
    std::u16string wide(rank, rank + std::char_traits<char>::length(rank));
    PublishLobbyText("LobbyPlayerRank%d", n, g_player_ranks[i], wide.c_str());
    BindLobbyTexts(CUIWidget::GetChild(row, 6), "LobbyPlayerRank%d", n);
    SetLobbyTextKey(CUIWidget::GetChild(row, 7), slot.ready != 0 ? CrcStringConst("UI.Globals.Multiplayer.Ready")
                                                        : CrcStringConst("UI.Globals.Multiplayer.Waiting"));
  }
}

// Finds its data from the icon's place in the tree: the index of the icon's parent picks the lobby
// row, the icon's own index the assigned slot. Rows and icons must therefore keep the order of the
// lobby's rows and slots.
void PlayerSlotUpdate(uint32_t, CUIWidget* icon, bool, uint32_t) {
  CLobbySlots* lobby = CLobbySlots::Get();
  if (icon == nullptr || lobby == nullptr) return;
  const int32_t r = CUIWidget::IndexInParent(icon->Parent());
  // The negative case is tested first, since the cast to unsigned would turn -1 into a huge index.
  if (r < 0 || static_cast<uint32_t>(r) >= lobby->GetCount() || r >= CLobbySlots::kSlots) return;
  const CLobbySlot& row = lobby->rows[r];
  const int32_t assigned = row.CountAssigned();
  // With nothing assigned the icon keeps whatever it shows now; the background is not set in that
  // case.
  if (assigned <= 0) return;
  uint32_t material = LobbyBackgroundMaterial();
  const int32_t n = CUIWidget::IndexInParent(icon) - 1;
  if (n >= 0 && n < assigned) {
    const std::vector<LobbyFactionLook> factions = LobbyFactionLooks(LobbyLevelRecord());
    // Searches the player's own faction alone, unlike AssignedSlotIcon, which goes through the
    // whole list and has a fallback. An unknown faction, a slot it lacks or an icon of 0 leaves
    // the background.
    if (const LobbyFactionLook* faction = FindFactionLook(factions, row.faction)) {
      const int32_t at = SlotEntryIndex(*faction, CLevelSlotList::Get().GetHash(row.GetAssigned(n)));
      if (at >= 0 && faction->slots[static_cast<size_t>(at)].icon != 0) material = faction->slots[static_cast<size_t>(at)].icon;
    }
  }
  ShowLobbyImage(icon, material);
}

// ---- The briefing ---------------------------------------------------------------

void MPLobbyBriefingUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  // The lines are built once, at the first update of the screen; a faction changed later shows
  // when the screen starts again at count 0.
  if (count != 0 || screen == nullptr) return;
  PublishShellText("LobbyBriefingHeading", g_briefing_heading, kStatusTextChars + 1);
  CUIWidget* lines = CUIWidget::GetChild(screen, 1);
  CUIWidget* emblem = CUIWidget::GetChild(screen, 2);
  if (lines == nullptr) return;
  // The template is copied before DeleteChildren, which destroys the original along with the old
  // lines. The copy belongs to this function and has to be deleted on each way out from here on.
  CUIWidget* row_template = CopyRowTemplate(CUIWidget::GetChild(lines, 0));
  lines->DeleteChildren();
  const uint32_t briefing_faction = LobbyBriefingFaction();
  const std::vector<LobbyFactionLook> factions = LobbyFactionLooks(LobbyLevelRecord());
  const LobbyFactionLook* faction = FindFactionLook(factions, briefing_faction);
  // No faction, a spectator or a faction the level does not describe leaves the list empty and the
  // emblem on the background.
  if (briefing_faction == kInvalidHash || briefing_faction == kSpectatorFactionHash || faction == nullptr) {
    ShowLobbyImage(emblem, LobbyBackgroundMaterial());
    delete row_template;
    return;
  }
  ShowLobbyImage(emblem, faction->emblem != 0 ? faction->emblem : LobbyBackgroundMaterial());
  // The template's font measures the text, so the lines break as the rows will draw them. A
  // template that is not a text gives no font, and BreakBriefingLines then returns no lines.
  const CUIText* style = LobbyTextOf(row_template);
  const std::vector<std::u16string> broken =
      BreakBriefingLines(style != nullptr ? CFontManager::Find(style->font_hash) : nullptr,
                         LobbyCampaignText(faction->briefing_key), kBriefingWidth);
  int made = 0;
  for (const std::u16string& line : broken) {
    // Each line needs its own buffer in g_briefing_lines, so the loop must not pass
    // kBriefingLines.
    if (made >= kBriefingLines || row_template == nullptr) break;
    CUIWidget* row = CopyRowTemplate(row_template);
    if (row == nullptr) break;
    // Row 3 of the transform is the template's position, and lines are stacked one template height
    // apart. A template at y 10 with height 20 puts the third line (made = 2) at 50.
    const float* at = row_template->LocalTransform().Row(3);
    row->SetPosition(at[0], at[1] + row_template->GetHeight() * static_cast<float>(made), at[2]);
    row->SetVisibleCallback(CrcStringConst("LobbyBriefingLineVisible"));
    row->SetVisibilityMode(CUIWidget::kByCallback);
    PublishLobbyText("BriefingTxt%d", made + 1, g_briefing_lines[made], line.c_str());
    BindLobbyTexts(row, "BriefingTxt%d", made + 1);
    // From here the list holds the row; DeleteChildren removes it at the next build.
    lines->AddChild(row);
    ++made;
  }
  // The template copy was not added to the list, so it is freed here. `style` points into it and
  // must not be used afterwards.
  delete row_template;
  if (made > 0) CUIWidget::FocusChild(lines, 0);
  LOG_INFO("shell", "lobby: briefing of faction %08X in %d line(s)", briefing_faction, made);
}

// ---- The status line, the lost host and the running match's menu ----------------

void GameLobbyMessageUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CUIManager& ui = CUIManager::Get();
  // The mark is reset before the decision so that an earlier visit's answer cannot carry over. A
  // lobby not reached from a match gets its text once; after a match the text is chosen again at
  // each update, since players and slots keep changing.
  if (count == 0) {
    g_back_from_match = 0;
    if (LobbyBackFromMatch(ui.match_counter, COnlineManager::Get().PresenceFlags())) {
      g_back_from_match = 1;
    } else {
      SetLobbyTextKey(widget, CrcStringConst("UI.Shell.MPGameLobby.WaitForClientMsg"));
    }
  }
  if (g_back_from_match == 0) return;
  const CLobbySlots* lobby = CLobbySlots::Get();
  // Without a lobby the slots count as unfilled, which leads to the "NeedtoGoBack" text.
  const bool filled = lobby != nullptr && lobby->AreRequiredSlotsFilled(LobbyLevelSlots::From(LobbyLevelRecord()));
  SetLobbyTextKey(widget, LobbyRejoinMessageKey(ui.lobby_player_count, filled));
}

void MPLostHostUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  // The reason is read once, when the notice opens, and stays for as long as it is shown.
  if (count != 0) return;
  SetLobbyTextKey(widget, CUIManager::Get().kicked_by_host != 0 ? CrcStringConst("UI.Shell.MPLostHost.KickedByHost")
                                                       : CrcStringConst("UI.Shell.MPLostHost.Heading"));
}

void MPInGameLobbyUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  // Done at opening only, so a name entered while the menu is open is not overwritten by later
  // updates.
  if (count == 0) {
    SetDefaultReplayName();
    SetNewReplayNameFlag(true);
  }
  CUIWidget* items = CUIWidget::GetChild(screen, 1);
  if (CUIWidget* replay = CUIWidget::GetChild(items, 1)) {
    const ReplayUiState* state = GetReplayUiState();
    // Saving needs a recorded game and no replay work in progress; a missing replay state counts
    // as idle.
    const bool allowed = CGameStatus::Get().HasRecord() && (state == nullptr || state->IsIdle());
    const uint32_t flags = replay->Flags();
    // Changes the selectable bit alone and keeps the entry's other flags.
    replay->SetFlags(allowed ? flags | CUIWidget::kFlagSelectable : flags & ~CUIWidget::kFlagSelectable);
    if (allowed) {
      replay->SetAlpha(kMatchMenuReplayShown);
    } else {
      // The selectable flag is already cleared at this point, so the search for a selectable entry
      // cannot land on this one again.
      if (CUIWidget::GetListSelection(screen) == 1) CUIWidget::FocusFirstSelectable(items);
      replay->SetAlpha(kMatchMenuReplayGreyed);
    }
  }
  // Runs on each update, not just at opening; the menu sounds get the input focus only while they
  // report an open menu.
  CHUDStateMachine::Get().SetInactive();
  if (CMenuSounds* menu = CMenuSounds::Get()) menu->SetMenuInputFocus(menu->open != 0, menu->open != 0);
}

// Callbacks are registered under the CRC of their names, so a name spelled differently here gives
// another hash and is not found under the old one.
bool RegisterLobbyStatusNames() {
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_lobby_status_token, CrcString(0, name), CUIValue(callback));
  };
  update("MPGameLobbyPlayerListUpdate", &MPGameLobbyPlayerListUpdate);
  update("PlayerSlotUpdate", &PlayerSlotUpdate);
  update("MPLobbyBriefingUpdate", &MPLobbyBriefingUpdate);
  update("GameLobbyMessageUpdate", &GameLobbyMessageUpdate);
  update("MPLostHostUpdate", &MPLostHostUpdate);
  update("MPInGameLobbyUpdate", &MPInGameLobbyUpdate);
  return true;
}
// Its initialiser runs the registration during static initialisation; the returned bool exists to
// make that possible, and nothing reads it.
[[maybe_unused]] const bool g_lobby_status_registered = RegisterLobbyStatusNames();

}  // namespace

// Cuts the text into lines of at most `max_width`, asking FindLineBreak for one line at a time
// from position `at`. A null font or text gives no lines, and the result stops at kBriefingLines,
// matching the buffers.
std::vector<std::u16string> BreakBriefingLines(const CFont* font, const char16_t* text, int32_t max_width) {
  std::vector<std::u16string> lines;
  if (font == nullptr || text == nullptr) return lines;
  const int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
  for (int32_t at = 0; at < n && lines.size() < static_cast<size_t>(kBriefingLines);) {
    int32_t taken = 0, width = 0, skipped = 0;
    CFont::FindLineBreak(font, text + at, &taken, &width, max_width, true, n - at, &skipped);
    // A break that consumes nothing would leave `at` in place and repeat the loop until the limit
    // is reached.
    if (taken + skipped <= 0) break;
    // The line starts behind the skipped characters. With at = 10, skipped = 1 and taken = 20 it
    // holds characters 11 to 30, and `at` moves on to 31. Line ends trimmed from the copy still
    // count as consumed.
    std::u16string line(text + at + skipped, static_cast<size_t>(taken));
    while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
    // A line left empty by the trimming is kept, so a blank line between paragraphs takes up a
    // row.
    lines.push_back(line);
    at += taken + skipped;
  }
  return lines;
}

// True needs both a counter above 1 and bit 0x10 clear: (2, 0x01) gives true, (2, 0x11) and (1, 0)
// give false.
bool LobbyBackFromMatch(uint32_t match_counter, uint32_t online_state) {
  return match_counter > 1 && (online_state & 0x10u) == 0;
}

// Both conditions have to hold for the waiting text; a single recorded player gets "NeedtoGoBack"
// even with the slots filled.
uint32_t LobbyRejoinMessageKey(uint32_t recorded_players, bool required_slots_filled) {
  return recorded_players > 1 && required_slots_filled ? CrcStringConst("UI.Shell.MPLobby.WaitingforPlayersToReJoin")
                                                       : CrcStringConst("UI.Shell.MPLobby.NeedtoGoBack");
}
