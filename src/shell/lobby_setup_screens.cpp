/*
 * Supplies the rules behind the lobby's faction, slot and priority pages. The predicates combine
 * three sources on each call: the level's factions and slots, copied afresh from the level record,
 * the lobby's rows, and the selection of the list around the widget. A widget's index in its
 * parent is turned into a faction or slot position, often after taking off a header or the faction
 * rows. Two values are kept between screens, the request to rebuild the faction list and the
 * priority row to focus again.
 */
#include "shell/lobby_setup_screens.h"

#include <algorithm>
#include <utility>

#include "app/static_tables.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "shell/lobby_screens.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/player_records.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_lobby_setup_token;
// Raised by MPCreatingMatchUpdate. Nothing in these callbacks lowers it, so the code that rebuilds
// the list has to do so through SetFactionListRebuild.
uint8_t g_faction_list_rebuild = 0;
int32_t g_priority_memory = -1;

// Builds new vectors on each call, so a function that needs the level more than once should keep
// the result, as SlotDisableVisible does.
LobbyLevelSlots CurrentLobbyLevel() { return LobbyLevelSlots::From(LobbyLevelRecord()); }

// The local row's faction and its index among the level's descriptions
// (-1 when the level does not describe it or there is no row).
uint32_t LocalFactionHash() {
  const CLobbySlots* lobby = CLobbySlots::Get();
  return lobby != nullptr && lobby->GetCount() != 0 ? lobby->GetLocalSlot().faction : kInvalidHash;
}
// The index is into level.factions, which leaves out factions missing from the record, so it need
// not match the record's own numbering.
int32_t FactionIndex(const LobbyLevelSlots& level, uint32_t faction) {
  for (size_t i = 0; i < level.factions.size(); ++i)
    if (level.factions[i].hash == faction) return static_cast<int32_t>(i);
  return -1;
}
// The list of the screen holding the widget: its third ancestor's list.
const CUIList* ScreenListOf(const CUIWidget* widget) {
  const CUIWidget* ancestor = widget;
  // A chain with fewer than three parents ends in null, and the callers then hide their widget.
  for (int i = 0; i < 3 && ancestor != nullptr; ++i) ancestor = ancestor->Parent();
  return ancestor != nullptr ? CUIWidget::FindListChild(ancestor) : nullptr;
}
// The level slot index of the local faction's slot entry named by the
// widget's parent's row index; kNoSlotIndex when there is none.
uint8_t LocalEntryIndex(const CUIWidget* widget, const LobbyLevelSlots& level) {
  // Works in two steps: the row position picks a slot hash from the local faction, then the level
  // slot list turns that hash into the one-byte index that rows and session entries store.
  const int32_t f = FactionIndex(level, LocalFactionHash());
  const int32_t j = CUIWidget::IndexInParent(widget != nullptr ? widget->Parent() : nullptr);
  if (f < 0 || j < 0) return kNoSlotIndex;
  const std::vector<uint32_t>& slots = level.factions[static_cast<size_t>(f)].slots;
  if (static_cast<size_t>(j) >= slots.size()) return kNoSlotIndex;
  return CLevelSlotList::Get().IndexOf(slots[static_cast<size_t>(j)]);
}

void MPCreatingMatchUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  SetFactionListRebuild(true);
  // Forgets the earlier choice. Otherwise CLobbySlots::RefreshFromSession would apply the
  // remembered faction to the new lobby's local row.
  if (CLobbySlots* lobby = CLobbySlots::Get()) lobby->SelectFaction(kInvalidHash);
}

bool LobbyFactionVisible(uint32_t, CUIWidget*) { return true; }
// With a single faction there is nothing to choose between.
bool FactionSelectorVisible(uint32_t, CUIWidget*) { return CurrentLobbyLevel().factions.size() > 1; }
bool ConsoleFactionVisible(uint32_t, CUIWidget* row) {
  const CUIWidget* parent = row != nullptr ? row->Parent() : nullptr;
  if (parent == nullptr || parent->Kind() != CUIWidget::kKindList) return false;
  const int32_t index = CUIWidget::IndexInParent(row);
  // Only the selected faction's row shows, so the list displays one faction at a time.
  return index >= 0 && index < static_cast<int32_t>(CurrentLobbyLevel().factions.size()) &&
         index == static_cast<const CUIList*>(parent)->GetSelection();
}
bool LobbySpectatorFactionVisible(uint32_t, CUIWidget* row) {
  const CLobbySlots* lobby = CLobbySlots::Get();
  if (lobby == nullptr || row == nullptr) return false;
  const int32_t factions = static_cast<int32_t>(CurrentLobbyLevel().factions.size());
  // Faction rows come first in the list. With three factions, child 3 is spectator row 0, and
  // child 2 gives -1, which SpectatorRowVisible refuses.
  return SpectatorRowVisible(CUIWidget::IndexInParent(row) - factions, factions, lobby->CountFactionPlayers(),
                             LobbySpectatorsAllowed());
}
bool OptiionalSlotsVisible(uint32_t, CUIWidget*) {
  const CLobbySlots* lobby = CLobbySlots::Get();
  return lobby != nullptr && lobby->optional_slots != 0;
}
bool PriorityVisible(uint32_t, CUIWidget* cell) {
  if (cell == nullptr || !cell->IsFocused()) return false;
  // Converted to a signed number before 1 is taken off, so an empty record gives -1 and hides the
  // mark on all rows. The last entry shows none either, because MovePriorityEntry does not move
  // it.
  const int32_t count = static_cast<int32_t>(ShellMatchOptions().priorities.count);
  return CUIWidget::IndexInParent(cell->Parent()) < count - 1;
}
bool SlotCheckVisible(uint32_t, CUIWidget* widget) {
  const CLobbySlots* lobby = CLobbySlots::Get();
  const uint8_t index = LocalEntryIndex(widget, CurrentLobbyLevel());
  // Asks the session entry, not the lobby rows: SelectSlot and DeselectSlot write there at once,
  // and the rows follow with the next rebuild.
  return lobby != nullptr && index != kNoSlotIndex && lobby->LocalSessionHoldsSlot(index);
}
bool SlotDisableVisible(uint32_t, CUIWidget* widget) {
  const CLobbySlots* lobby = CLobbySlots::Get();
  // When anything needed is missing, the slot counts as disabled. A slot held by the local player
  // also counts as taken, since all rows are searched.
  if (lobby == nullptr || widget == nullptr || widget->Parent() == nullptr) return true;
  const LobbyLevelSlots level = CurrentLobbyLevel();
  if (FactionIndex(level, LocalFactionHash()) < 0) return true;
  const uint8_t index = LocalEntryIndex(widget, level);
  return index == kNoSlotIndex || lobby->IsSlotIndexTaken(index);
}
bool SlotLobbySlotVisible(uint32_t, CUIWidget* widget) {
  const uint32_t faction = LocalFactionHash();
  const CUIList* list = ScreenListOf(widget);
  if (faction == kSpectatorFactionHash || list == nullptr) return false;
  // A selection equal to the child count lies past the last entry, so no faction is under the
  // cursor.
  if (list->GetSelection() == list->ChildCount()) return false;
  const LobbyLevelSlots level = CurrentLobbyLevel();
  const int32_t f = FactionIndex(level, faction);
  // Child 0 is a header and gives -1, so it passes for any known faction. With two slots, children
  // 0 to 2 show.
  return f >= 0 && CUIWidget::IndexInParent(widget) - 1 < static_cast<int32_t>(level.factions[f].slots.size());
}
// The faction screen's slot rows (row 0 a header): the slots of the faction
// under the cursor, of the local row's faction on the closing entry, one
// row for a spectator place.
bool LobbySlotVisible(uint32_t, CUIWidget* widget) {
  const CUIList* list = ScreenListOf(widget);
  if (widget == nullptr || list == nullptr) return false;
  // The header gives r = -1 and passes both faction comparisons below, but not the final test, so
  // a spectator place shows child 1 alone.
  const int32_t r = CUIWidget::IndexInParent(widget) - 1;
  const int32_t s = list->GetSelection();
  const LobbyLevelSlots level = CurrentLobbyLevel();
  const int32_t factions = static_cast<int32_t>(level.factions.size());
  if (s >= 0 && s < factions) return r < static_cast<int32_t>(level.factions[static_cast<size_t>(s)].slots.size());
  if (s == list->ChildCount() - 1) {
    const int32_t f = FactionIndex(level, LocalFactionHash());
    return f >= 0 && r < static_cast<int32_t>(level.factions[static_cast<size_t>(f)].slots.size());
  }
  return r == 0;
}

// Priority row k's update: it acts only while focused.
void MPLobbyPrioritySelectorUpdate(uint32_t, CUIWidget* row, bool focused, uint32_t) {
  if (!focused || row == nullptr) return;
  const int32_t k = CUIWidget::IndexInParent(row);
  if (k < 0) return;
  // Both buttons are polled before the move is tried, even on the last row, where nothing can
  // move.
  const bool left = LatchButtonPress(kMenuLeft);
  const bool right = LatchButtonPress(kMenuRight);
  if (MovePriorityEntry(ShellMatchOptions().priorities, static_cast<uint32_t>(k), left, right)) {
    // The row position is remembered, not the entry that moved away from it, so the focus returns
    // to the same place in the list.
    SetPrioritySelectionMemory(k);
    LOG_INFO("shell", "lobby: priority row %d moved %s", static_cast<int>(k), left ? "to the end" : "down");
  }
}

bool RegisterLobbySetupNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_lobby_setup_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_lobby_setup_token, CrcString(0, name), CUIValue(callback));
  };
  update("MPCreatingMatchUpdate", &MPCreatingMatchUpdate);
  update("MPLobbyPrioritySelectorUpdate", &MPLobbyPrioritySelectorUpdate);
  visible("LobbyFactionVisible", &LobbyFactionVisible);
  visible("FactionSelectorVisible", &FactionSelectorVisible);
  visible("ConsoleFactionVisible", &ConsoleFactionVisible);
  visible("LobbySpectatorFactionVisible", &LobbySpectatorFactionVisible);
  // The hash is taken from this exact spelling; writing it differently would register another
  // name.
  visible("OptiionalSlotsVisible", &OptiionalSlotsVisible);
  visible("PriorityVisible", &PriorityVisible);
  visible("SlotCheckVisible", &SlotCheckVisible);
  visible("SlotDisableVisible", &SlotDisableVisible);
  visible("SlotLobbySlotVisible", &SlotLobbySlotVisible);
  visible("LobbySlotVisible", &LobbySlotVisible);
  return true;
}
[[maybe_unused]] const bool g_lobby_setup_registered = RegisterLobbySetupNames();

}  // namespace

bool FactionListRebuildWanted() { return g_faction_list_rebuild != 0; }
void SetFactionListRebuild(bool on) { g_faction_list_rebuild = on ? 1 : 0; }
int32_t PrioritySelectionMemory() { return g_priority_memory; }
void SetPrioritySelectionMemory(int32_t row) { g_priority_memory = row; }

bool MovePriorityEntry(SlotPriorityRecord& record, uint32_t k, bool left, bool right) {
  // A record of fewer than two entries has nothing to exchange (its count
  // minus one would otherwise wrap and name an entry past the record).
  const uint32_t count = std::min(record.count, SlotPriorityRecord::kMaxSlots);
  // Refusing count - 1 keeps k + 1 inside the used entries.
  if (count < 2 || k >= count - 1 || (!left && !right)) return false;
  // From A B C D with k = 1, left gives A D C B and right gives A C B D.
  std::swap(record.slots[k], record.slots[left ? count - 1 : k + 1]);
  return true;
}

bool SpectatorRowVisible(int32_t n, int32_t level_factions, int32_t faction_players, bool spectators_allowed) {
  if (!spectators_allowed || n < 0) return false;
  // With 8 places, 3 level factions and 4 players on factions, the limit is min(5, 4) = 4, so rows
  // 0 to 3 show.
  return n < std::min(CLobbySlots::kSlots - level_factions, CLobbySlots::kSlots - faction_players);
}
