/*
 * Keeps one row per lobby player and carries the local player's choices to the session.
 * RefreshFromSession rebuilds the rows from the session's slot table, on the host hands the
 * required slots out again when something changed, and ends in a UI update. The choice methods
 * write mainly to the local session entry, and the next rebuild brings the result back into the
 * rows, so a change made to a row alone does not last. Slots are stored as one-byte indices into
 * CLevelSlotList, which must be built for the level before an index is translated. Several methods
 * come in pairs, one fetching the current session and level for the other.
 */
#include "shell/lobby_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "app/static_tables.h"
#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "shell/friend_screens.h"
#include "shell/player_records.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen_table.h"

namespace {
// The table lives in fixed storage: it is made at program start, before the
// engine heap exists, and read across every change of state, whose heap reset
// would take a table on the engine heap with it.
alignas(CLobbySlots) unsigned char g_slots_storage[sizeof(CLobbySlots)];
// Null until Create runs. It points into the fixed storage above, so it must never be passed to
// delete.
CLobbySlots* g_slots = nullptr;
}  // namespace

// ---- Rows -----------------------------------------------------------------

int32_t CLobbySlot::CountAssigned() const {
  // Counts the array itself instead of trusting assigned_count, which AddAssigned does not update.
  int32_t n = 0;
  for (uint8_t index : assigned) n += index != kNoSlotIndex ? 1 : 0;
  return n;
}

// Gaps do not use up n. With 5, gap, 9, gap, an n of 1 gives 9 and an n of 2 gives kNoSlotIndex.
uint8_t CLobbySlot::GetAssigned(int n) const {
  for (uint8_t index : assigned)
    if (index != kNoSlotIndex && n-- == 0) return index;
  return kNoSlotIndex;
}

// Fills the first gap and silently drops the index when the row is full. Duplicates are not looked
// for, so the caller must know that the slot is free, and it must also bring assigned_count up to
// date.
void CLobbySlot::AddAssigned(uint8_t index) {
  if (index == kNoSlotIndex) return;
  for (uint8_t& position : assigned)
    if (position == kNoSlotIndex) {
      position = index;
      return;
    }
}

// In a networked game the name came from the session and is returned as it stands. Otherwise each
// call writes the current profile's name into the row, which is why the method cannot be const.
const char16_t* CLobbySlot::GetName() {
  if (!CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    const CProfileManager* profiles = CProfileManager::Get();
    // The name is copied out of the profile's own record: it must outlive
    // the loop below.
    const ProfileName current = profiles != nullptr ? profiles->GetCurrentName() : ProfileName{};
    const char16_t* profile = current.Text();
    size_t i = 0;
    for (; i + 1 < std::size(name) && profile[i] != 0; ++i) name[i] = profile[i];
    // Clears the whole remainder, so the text is terminated and a shorter name leaves nothing of a
    // longer one behind.
    for (; i < std::size(name); ++i) name[i] = 0;
  }
  return name;
}

// ---- The level's slots --------------------------------------------------

LobbyLevelSlots LobbyLevelSlots::From(const LevelRecord* level) {
  // slots and optional are parallel arrays: entry i of one describes entry i of the other, so they
  // must be filled together. A null level gives an empty result.
  LobbyLevelSlots out;
  if (level == nullptr) return out;
  for (uint32_t f = 0; f < level->factionCount; ++f) {
    const FactionRecord* faction = level->Faction(f);
    if (faction == nullptr) continue;
    Faction entry;
    entry.hash = faction->hash;
    for (uint32_t s = 0; s < faction->slotCount; ++s)
      if (const SlotRecord* slot = faction->Slot(s)) {
        entry.slots.push_back(slot->hash);
        // The record's closed value is what this code treats as optional; 0 makes the slot
        // required.
        entry.optional.push_back(slot->closed);
      }
    out.factions.push_back(entry);
  }
  return out;
}

// A hash the level does not know counts as required. AssignRequiredSlots therefore takes such a
// slot away, and AreRequiredSlotsFilled counts it as held.
bool LobbyLevelSlots::IsRequired(uint32_t slot_hash) const {
  for (const Faction& faction : factions)
    for (size_t i = 0; i < faction.slots.size(); ++i)
      if (faction.slots[i] == slot_hash) return faction.optional[i] == 0;
  return true;
}

int32_t LobbyLevelSlots::CountRequired() const {
  int32_t n = 0;
  for (const Faction& faction : factions)
    for (uint8_t optional : faction.optional) n += optional == 0 ? 1 : 0;
  return n;
}

// ---- The table ------------------------------------------------------------

CLobbySlots* CLobbySlots::Create() {
  // The storage is reused, so the old table is destroyed in place before the new one is built. The
  // address stays the same, but every row and choice starts afresh.
  if (g_slots) g_slots->~CLobbySlots();
  g_slots = new (g_slots_storage) CLobbySlots;
  return g_slots;
}

CLobbySlots* CLobbySlots::Get() { return g_slots; }

namespace {
// The level of the game-setup record's campaign (the campaign holding the
// level when there is no record).
const LevelRecord* SetupLevelRecord(uint32_t level) {
  const CGameSetup* setup = CGameSetup::Get();
  const CampaignEntry* campaign =
      CCampaignList::Get().FindCampaign(setup != nullptr ? setup->CampaignId() : CCampaignList::Get().FindCampaignOfLevel(level));
  return CCampaignList::FindLevel(campaign, level);
}
// Without a setup record the lookup is made for level 0.
const LevelRecord* CurrentLevelRecord() {
  const CGameSetup* setup = CGameSetup::Get();
  return SetupLevelRecord(setup != nullptr ? setup->LevelId() : 0);
}
}  // namespace

const LevelRecord* LobbyLevelRecord() { return CurrentLevelRecord(); }

// ---- Rows from the network session ------------------------------------------

namespace {
// The session slot flags the lobby reads.
constexpr uint8_t kSessionSpectator = 0x80;
constexpr uint8_t kSessionRowFlag = 0x40;
constexpr uint8_t kSessionReady = 0x20;
constexpr uint8_t kSessionLocal = 0x08;

// Joins and leaves are announced only while one of these pages is showing.
constexpr const char* kGameLobbyPages[] = {"MPGameLobbyFactionUI",  "MPGameLobbySlotUI",
                                           "MPGameLobbyBriefingUI", "MPGameLobbySettingsUI",
                                           "MPGameLobbyPlayersUI",  "MPGameLobbyPrioritySelectionUI",
                                           "MPGameLobbyUI"};

bool IsGameLobbyScreen(uint32_t screen) {
  const char* page = ScreenPageName(screen);
  if (page == nullptr) return false;
  for (const char* name : kGameLobbyPages)
    if (std::strcmp(page, name) == 0) return true;
  return false;
}

// The faction of the level holding the slot of a level-slot index.
uint32_t FactionOfIndex(uint8_t index, const LevelRecord* level) {
  // The index has to become a hash first, because the level record knows slots by hash only. The
  // answer is 0 when the index has no hash or there is no level.
  const uint32_t hash = CLevelSlotList::Get().GetHash(index);
  return level != nullptr && hash != kInvalidHash ? level->GetFactionOfSlot(hash) : 0;
}

uint8_t FirstIndex(const uint8_t (&indices)[CLobbySlot::kIndices]) {
  for (uint8_t index : indices)
    if (index != kNoSlotIndex) return index;
  return kNoSlotIndex;
}

// Whether one of the session's first player-count used slots has the id.
bool SessionHasPlayer(const CNetSlotTable& session, int32_t player_id) {
  for (int k = 0; k < session.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = session.GetNthUsed(k);
    if (slot == nullptr) return false;
    if (static_cast<int32_t>(slot->player_id) == player_id) return true;
  }
  return false;
}

// Formats the text of `key` with `name` as %1 and hands it to the lobby's
// message list (logged: the lobby's message panel is drawn by its screens).
void PostLobbyMessage(const char* key, const char16_t* name) {
  char16_t text[261] = {};
  const char16_t* arguments[1] = {name};
  FormatWideString(text, 261, GetLocalizedTextByName(key), arguments, 1);
  std::string narrow;
  // The log takes narrow text, so each character beyond ASCII becomes a question mark.
  for (const char16_t* c = text; *c != 0; ++c) narrow.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  LOG_INFO("shell", "lobby message: %s", narrow.c_str());
}
}  // namespace

// Turns one session entry into the next free row. Players beyond kSlots get no row.
void CLobbySlots::AddFromSessionSlot(const NetPlayerSlot& slot, const LevelRecord* level) {
  if (count >= kSlots) return;
  CLobbySlot& row = rows[count];
  // Resets everything first, because the position may still hold a player from before the rebuild.
  row = CLobbySlot{};
  row.player_id = static_cast<int32_t>(slot.player_id);
  std::memcpy(row.user_id, slot.user_id, sizeof row.user_id);
  row.user_flags = slot.user_flags;
  // selections_b carries the slots a player would like and selections_a those actually held. The
  // choice methods write them back in the same pairing.
  std::copy(std::begin(slot.selections_b), std::end(slot.selections_b), row.preferred);
  std::copy(std::begin(slot.selections_a), std::end(slot.selections_a), row.assigned);
  row.assigned_count = row.CountAssigned();
  row.spectator = (slot.flags & kSessionSpectator) != 0 ? 1 : 0;
  row.ready = (slot.flags & kSessionReady) != 0 ? 1 : 0;
  row.session_flag = (slot.flags & kSessionRowFlag) != 0 ? 1 : 0;
  row.rank = slot.online_value;
  for (size_t i = 0; i + 1 < std::size(row.name) && i < sizeof slot.name && slot.name[i] != 0; ++i)
    row.name[i] = static_cast<char16_t>(static_cast<uint8_t>(slot.name[i]));
  if (row.spectator != 0) {
    row.faction = kSpectatorFactionHash;
  } else {
    row.faction = kInvalidHash;
    const uint8_t held = FirstIndex(row.assigned);
    const uint8_t wanted = FirstIndex(row.preferred);
    // The faction is derived from slots. With manual selection only a held slot counts; otherwise
    // the first preferred slot decides, then the first held one.
    if (manual_slot_selection != 0) {
      if (held != kNoSlotIndex) row.faction = FactionOfIndex(held, level);
    } else if (wanted != kNoSlotIndex) {
      row.faction = FactionOfIndex(wanted, level);
    } else if (held != kNoSlotIndex) {
      row.faction = FactionOfIndex(held, level);
    } else if ((slot.flags & kSessionLocal) != 0) {
      // Only the local entry can fall back on the remembered choice. Another player without any
      // slot index stays without a faction here.
      row.faction = chosen_faction;
    }
  }
  ++count;
}

// Starts from nothing, so whatever was changed in the rows but not in the session is lost. Rows
// take the order of the session's used slots.
void CLobbySlots::RebuildFromSession(const CNetSlotTable& session, const LevelRecord* level) {
  count = 0;
  for (int k = 0; k < session.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = session.GetNthUsed(k);
    if (slot == nullptr) break;  // fewer used slots than players: fewer rows
    AddFromSessionSlot(*slot, level);
  }
}

// Compares the old rows with the new session, so it has to run before RebuildFromSession;
// afterwards both sides would agree and nothing would be announced. Changes that happen on another
// screen are not announced later.
int32_t CLobbySlots::AnnounceJoinsAndLeaves(const CNetSlotTable& session, uint32_t screen) {
  if (!IsGameLobbyScreen(screen)) return 0;
  int32_t posted = 0;
  for (uint32_t i = 0; i < count && i < kSlots; ++i) {
    if (SessionHasPlayer(session, rows[i].player_id)) continue;
    // The session no longer has this player, so the old row is the remaining source of the name.
    PostLobbyMessage("code.mp.leftgame", rows[i].name);
    ++posted;
  }
  for (int k = 0; k < session.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = session.GetNthUsed(k);
    if (slot == nullptr) break;
    bool known = false;
    for (uint32_t i = 0; i < count && i < kSlots && !known; ++i)
      known = rows[i].player_id == static_cast<int32_t>(slot->player_id);
    if (known) continue;
    char16_t name[NetPlayerSlot::kNameBytes] = {};
    for (size_t c = 0; c + 1 < std::size(name) && slot->name[c] != 0; ++c)
      name[c] = static_cast<char16_t>(static_cast<uint8_t>(slot->name[c]));
    PostLobbyMessage("code.mp.joinedgame", name);
    ++posted;
  }
  return posted;
}

// Takes the required slots back from everyone and deals them out anew by preference, then copies
// the result into the session. With manual selection players keep what they took.
void CLobbySlots::AssignRequiredSlots(CNetSlotTable& session, const LobbyLevelSlots& level) {
  if (manual_slot_selection != 0) return;
  // Optional slots stay with their holders and count towards each row's share in the hand-out that
  // follows.
  for (uint32_t i = 0; i < count && i < kSlots; ++i)
    for (uint8_t& index : rows[i].assigned)
      if (index != kNoSlotIndex && level.IsRequired(CLevelSlotList::Get().GetHash(index))) index = kNoSlotIndex;
  DistributeFreeSlots();
  for (int k = 0; k < session.PlayerCount(); ++k) {
    NetPlayerSlot* slot = session.GetNthUsed(k);
    if (slot == nullptr) break;
    // Rows and session entries are matched by player id, not by position. Only the held slots are
    // written; the preferences stay as the player set them.
    for (uint32_t i = 0; i < count && i < kSlots; ++i)
      if (rows[i].player_id == static_cast<int32_t>(slot->player_id)) {
        std::copy(std::begin(rows[i].assigned), std::end(rows[i].assigned), slot->selections_a);
        rows[i].assigned_count = rows[i].CountAssigned();
        break;
      }
  }
}

// The choice is always remembered, but a row changes only in a networked game with rows present.
// RefreshFromSession calls this again after each rebuild to restore a choice that the session does
// not carry.
void CLobbySlots::SelectFaction(uint32_t faction_hash) {
  chosen_faction = faction_hash;
  if (!CNetSession::IsNetworkedType(CNetSession::Get().GameType()) || count == 0) return;
  CLobbySlot& local = GetLocalSlot();
  local.faction = faction_hash;
  // An ordinary faction ends spectating in the row. Choosing the spectator faction does not set
  // the flag; ToggleSpectator does that.
  if (faction_hash != kSpectatorFactionHash) local.spectator = 0;
}

void CLobbySlots::RefreshFromSession() {
  // ResetForLevel clears this switch, so its single row is not replaced from the session until
  // something sets the switch again.
  if (refresh == 0) return;
  CNetSession& session = CNetSession::Get();
  CUIManager& ui = CUIManager::Get();
  CGameSetup* setup = CGameSetup::Get();
  uint32_t changed = 0;
  // The level follows the one chosen in the UI; a client also takes its
  // campaign.
  if (setup != nullptr && setup->LevelId() != ui.selected_level) {
    if (session.host_flag == 0) setup->SelectCampaign(CCampaignList::Get().FindCampaignOfLevel(ui.selected_level));
    setup->SetLevelId(ui.selected_level);
    changed = 1;
  }
  // Kept so that the rows are logged only when they differ, not on each refresh.
  CLobbySlot before[kSlots];
  std::copy(std::begin(rows), std::end(rows), before);
  const uint32_t before_count = count;
  const uint32_t level_id = setup != nullptr ? setup->LevelId() : ui.selected_level;
  // Must come before the rows are rebuilt, because their factions are found by translating slot
  // indices through this list.
  CLevelSlotList::Get().Build(level_id);
  const LevelRecord* record = SetupLevelRecord(level_id);
  AnnounceJoinsAndLeaves(session.slots, ui.CurrentScreen());
  RebuildFromSession(session.slots, record);
  AddRemoteSessionPlayers(session.slots, ui.IsLanMode());
  // The host hands the required slots out again after its own faction
  // choice changed.
  // and after another console's slot data changed.
  if (session.lobby_change != 0 || (faction_changed != 0 && session.host_flag != 0)) {
    session.lobby_change = 0;
    faction_changed = 0;
    // Changes both the session entries and the rows, and is left to the host so that one console
    // decides who gets which slot.
    if (session.host_flag != 0) AssignRequiredSlots(session.slots, LobbyLevelSlots::From(record));
    // The held slots may have moved, so factions and counts are derived again from the new
    // indices.
    RebuildFromSession(session.slots, record);
    changed = 1;
  }
  const bool spectating = count > 0 && GetLocalSlot().spectator != 0;
  // The session's spectator flag outranks the remembered faction; without this, the call below
  // would put the local player back on the old one.
  if (spectating) chosen_faction = kSpectatorFactionHash;
  if (chosen_faction != kInvalidHash && session.slots.PlayerCount() > 0)
    SelectFaction(spectating ? kSpectatorFactionHash : chosen_faction);
  LOG_DEBUG("shell", "lobby: %u row(s) from the session, changed %u", count, changed);
  if (RowsDiffer(before, before_count)) LogRows("changed");
  // changed is 1 after a new level or a changed lobby, and 0 for a plain refresh.
  ui.Update(changed, 0, 0);
}

void CLobbySlots::ResetForLevel(uint32_t level) { ResetForLevel(level, SetupLevelRecord(level)); }

// Prepares a table of one ready row that holds the level's default faction. Without a record or a
// default faction that row gets no slots, and chosen_faction keeps its earlier value.
void CLobbySlots::ResetForLevel(uint32_t level, const LevelRecord* record) {
  count = 0;
  level_id = static_cast<int32_t>(level);
  refresh = 0;
  // Built first, because IndexOf below looks the slots up in this list.
  CLevelSlotList::Get().BuildFrom(level, record);
  const FactionRecord* faction = record != nullptr ? record->GetDefaultFaction() : nullptr;
  CLobbySlot row;
  row.ready = 1;
  if (faction != nullptr) {
    chosen_faction = faction->hash;
    row.faction = faction->hash;
    // A row has room for kIndices slots, so a faction with six fills only the first four.
    row.assigned_count = static_cast<int32_t>(std::min<uint32_t>(faction->slotCount, CLobbySlot::kIndices));
    for (int32_t i = 0; i < row.assigned_count; ++i) {
      const SlotRecord* slot = faction->Slot(static_cast<uint32_t>(i));
      row.preferred[i] = row.assigned[i] = slot != nullptr ? CLevelSlotList::Get().IndexOf(slot->hash) : kNoSlotIndex;
    }
  }
  rows[count++] = row;
  LOG_INFO("shell", "lobby: one row for level %u, faction %08X with %d slot(s)", level, row.faction,
           row.assigned_count);
}

// An index out of range gives the first row, even when the table is empty. The reference is
// therefore always valid, but callers that care must check the count.
CLobbySlot& CLobbySlots::GetSlot(uint32_t index) { return index < count ? rows[index] : rows[0]; }

CLobbySlot& CLobbySlots::GetLocalSlot() {
  return const_cast<CLobbySlot&>(static_cast<const CLobbySlots*>(this)->GetLocalSlot());
}

// In a networked game the row is found by the local entry's player id, since the local player may
// stand anywhere in the table. Without a match, or outside a network game, it is the first row.
const CLobbySlot& CLobbySlots::GetLocalSlot() const {
  CNetSession& session = CNetSession::Get();
  if (CNetSession::IsNetworkedType(session.GameType()))
    if (const NetPlayerSlot* local = session.slots.GetLocalSlot())
      for (uint32_t i = 0; i < count; ++i)
        if (rows[i].player_id == static_cast<int32_t>(local->player_id)) return rows[i];
  return rows[0];
}

uint32_t CLobbySlots::LocalFaction() const {
  if (count == 0) return 0;
  const uint32_t faction = GetLocalSlot().faction;
  return faction == kInvalidHash ? 0 : faction;
}

bool CLobbySlots::LocalHoldsSlotIndex(uint8_t index) const {
  // kNoSlotIndex also marks the gaps in a row, so without this test any row with a gap would seem
  // to hold it.
  if (index == kNoSlotIndex) return false;
  const CLobbySlot& local = GetLocalSlot();
  return std::find(std::begin(local.assigned), std::end(local.assigned), index) != std::end(local.assigned);
}

// Searches every row in use, the local one included, so a player's own slots count as taken too.
bool CLobbySlots::IsSlotIndexTaken(uint8_t index) const {
  if (index == kNoSlotIndex) return false;
  for (uint32_t i = 0; i < count && i < kSlots; ++i)
    if (std::find(std::begin(rows[i].assigned), std::end(rows[i].assigned), index) != std::end(rows[i].assigned))
      return true;
  return false;
}

// The pointer leads into the row itself, so it should be used before the next rebuild changes the
// text.
const char16_t* CLobbySlots::GetSlotHolderName(uint8_t index) const {
  if (index != kNoSlotIndex)
    for (uint32_t i = 0; i < count && i < kSlots; ++i)
      if (std::find(std::begin(rows[i].assigned), std::end(rows[i].assigned), index) != std::end(rows[i].assigned))
        return rows[i].name;
  return GetLocalizedTextByName("UI.MPLobby.Available");
}

const char16_t* CLobbySlots::GetSlotName(uint32_t index) { return GetSlot(index).GetName(); }

const char16_t* CLobbySlots::GetSpectatorName(int32_t n) const {
  // n is lowered only at spectator rows: with spectators in rows 1 and 4, an n of 1 gives the name
  // in row 4.
  for (uint32_t i = 0; i < count && i < kSlots; ++i)
    if (rows[i].spectator != 0 && n-- == 0) return rows[i].name;
  return GetLocalizedTextByName("UI.MPLobby.Available");
}

uint32_t CLobbySlots::GetSlotColour(uint32_t index, const LevelRecord* level) {
  const CLobbySlot& row = GetSlot(index);
  if (row.spectator != 0 || row.faction == kInvalidHash || row.faction == kSpectatorFactionHash || level == nullptr)
    return 0xFFFFFFFFu;
  // Tested before the record is followed below, since a row may still name a faction of another
  // level.
  if (level->GetFactionIndex(row.faction) < 0) return 0xFFFFFFFFu;
  // Forces full opacity: 0x00336699 becomes 0xFF336699.
  return level->FindFaction(row.faction)->Colour() | 0xFF000000u;
}

uint32_t CLobbySlots::GetSlotColour(uint32_t index) { return GetSlotColour(index, CurrentLevelRecord()); }

bool CLobbySlots::AreRequiredSlotsFilled(const LobbyLevelSlots& level) const {
  int32_t held = 0;
  for (uint32_t i = 0; i < count && i < kSlots; ++i)
    for (uint8_t index : rows[i].assigned)
      if (index != kNoSlotIndex && level.IsRequired(CLevelSlotList::Get().GetHash(index))) ++held;
  // Compares numbers, not which slots they are, so it relies on no slot being held twice. For an
  // empty level the required count is 0 and any held slot counts as required, so it is true only
  // while nobody holds one.
  return held == level.CountRequired();
}

// Rows without a slot are not waited for. The stored assigned_count is used, so it has to be
// current.
bool CLobbySlots::AreAllReady() const {
  for (uint32_t i = 0; i < count && i < kSlots; ++i)
    if (rows[i].assigned_count > 0 && rows[i].ready == 0) return false;
  return true;
}

int32_t CLobbySlots::CountFactionPlayers() const {
  int32_t n = 0;
  for (uint32_t i = 0; i < count && i < kSlots; ++i)
    n += rows[i].faction != kInvalidHash && rows[i].faction != kSpectatorFactionHash ? 1 : 0;
  return n;
}

// With 8 places, 3 players on factions, 2 level factions and 1 spectator, the result is min(5, 6)
// - 1 = 4. It can fall below 0, so callers should test for values of 0 or less.
int32_t CLobbySlots::FreeSpectatorCapacity(const LobbyLevelSlots& level) const {
  int32_t spectators = 0;
  for (uint32_t i = 0; i < count && i < kSlots; ++i) spectators += rows[i].spectator != 0 ? 1 : 0;
  const int32_t factions = static_cast<int32_t>(level.factions.size());
  return std::min(kSlots - CountFactionPlayers(), kSlots - factions) - spectators;
}

// Array order is the order of preference, so the first entry that nobody holds wins.
uint8_t CLobbySlots::FirstFreePreferredIndex(const CLobbySlot& row) const {
  for (uint8_t index : row.preferred)
    if (index != kNoSlotIndex && !IsSlotIndexTaken(index)) return index;
  return kNoSlotIndex;
}

// Deals one slot per round to the rows that hold the fewest and can still get one. If row 0
// prefers 1 and 2 and row 1 prefers 1 and 3, the first round gives 1 to row 0 and 3 to row 1, and
// the second gives 2 to row 0.
void CLobbySlots::DistributeFreeSlots() {
  for (;;) {
    int32_t fewest = CLobbySlot::kIndices;
    for (uint32_t i = 0; i < count && i < kSlots; ++i)
      if (rows[i].spectator == 0 && FirstFreePreferredIndex(rows[i]) != kNoSlotIndex)
        fewest = std::min(fewest, rows[i].CountAssigned());
    // The starting value is still in place when no row has a free preference left, and that ends
    // the hand-out.
    if (fewest >= CLobbySlot::kIndices) return;
    bool given = false;
    for (uint32_t i = 0; i < count && i < kSlots; ++i) {
      CLobbySlot& row = rows[i];
      if (row.spectator != 0 || row.CountAssigned() != fewest) continue;
      // Looked up again because a row served earlier in this round may have taken the slot.
      const uint8_t index = FirstFreePreferredIndex(row);
      if (index == kNoSlotIndex) continue;
      row.AddAssigned(index);
      given = true;
    }
    if (!given) return;
  }
}

// ---- The local player's choices ---------------------------------------------

namespace {
// The UI manager's update with result 1: the choice goes out with the
// player's lobby state.
void RunChoiceUpdate() { CUIManager::Get().Update(1, 0, 0); }

// Moves the used indices to the front in their order: 5, gap, 9, gap becomes 5, 9, gap, gap.
void CompactIndices(uint8_t (&indices)[CLobbySlot::kIndices]) {
  // The four initialisers go with kIndices being 4. In a longer array the remaining entries would
  // start as 0, which is not the mark for a gap.
  uint8_t packed[CLobbySlot::kIndices] = {kNoSlotIndex, kNoSlotIndex, kNoSlotIndex, kNoSlotIndex};
  int at = 0;
  for (uint8_t index : indices)
    if (index != kNoSlotIndex) packed[at++] = index;
  std::copy(std::begin(packed), std::end(packed), indices);
}

bool IsNetworkGame() { return CNetSession::IsNetworkedType(CNetSession::Get().GameType()); }
}  // namespace

void CLobbySlots::ToggleSpectator() {
  ToggleSpectator(CNetSession::Get().slots, LobbyLevelSlots::From(CurrentLevelRecord()));
}

// Switches the local player between playing and watching, in the row and in the session entry
// alike.
void CLobbySlots::ToggleSpectator(CNetSlotTable& session, const LobbyLevelSlots& level) {
  if (count == 0) return;
  CLobbySlot& row = GetLocalSlot();
  if (row.spectator != 0) {
    row.spectator = 0;
  } else {
    // Checked only on the way in; a spectator can always stop watching.
    if (FreeSpectatorCapacity(level) <= 0) {
      LOG_INFO("shell", "lobby: no spectator place is free");
      return;
    }
    row.spectator = 1;
    // Clears wishes as well as held slots, so that the hand-out passes the spectator by and others
    // can take the slots.
    std::fill(std::begin(row.preferred), std::end(row.preferred), kNoSlotIndex);
    std::fill(std::begin(row.assigned), std::end(row.assigned), kNoSlotIndex);
    row.assigned_count = 0;
  }
  if (NetPlayerSlot* local = session.GetLocalSlot()) {
    // Clears both bits, then sets the spectator bit again if it is wanted. The other flags, such
    // as ready, keep their values.
    local->flags = static_cast<uint8_t>((local->flags & ~(kSessionSpectator | kSlotFree)) |
                                        (row.spectator != 0 ? kSessionSpectator : 0));
    std::copy(std::begin(row.preferred), std::end(row.preferred), local->selections_b);
    std::copy(std::begin(row.assigned), std::end(row.assigned), local->selections_a);
  }
  LOG_INFO("shell", "lobby: the local player %s", row.spectator != 0 ? "spectates" : "stops spectating");
  RunChoiceUpdate();
}

void CLobbySlots::ApplyPriorities() {
  PriorityEntry entry;
  CProfileManager* profiles = CProfileManager::Get();
  // Priorities are stored per faction. Before any row exists, the remembered choice stands in for
  // the row's faction.
  const uint32_t faction = count > 0 ? GetLocalSlot().faction : chosen_faction;
  if (profiles != nullptr)
    if (const PriorityEntry* stored = profiles->GetPriorityEntry(faction)) entry = *stored;
  ApplyPriorities(CNetSession::Get().slots, CLevelSlotList::Get(), entry);
}

void CLobbySlots::ApplyPriorities(CNetSlotTable& session, const CLevelSlotList& list, const PriorityEntry& priorities) {
  if (count == 0) return;
  CLobbySlot& row = GetLocalSlot();
  // Old wishes are always cleared, and with manual selection they stay empty because players then
  // pick slots themselves.
  std::fill(std::begin(row.preferred), std::end(row.preferred), kNoSlotIndex);
  if (manual_slot_selection == 0) {
    // A count from a damaged profile is held to the four slots a row has.
    const uint32_t n = std::min<uint32_t>(priorities.slotCount, CLobbySlot::kIndices);
    for (uint32_t i = 0; i < n; ++i) row.preferred[i] = list.IndexOf(priorities.slots[i]);
  }
  std::fill(std::begin(row.assigned), std::end(row.assigned), kNoSlotIndex);
  row.assigned_count = 0;
  row.spectator = 0;
  // Outside a networked game there is no session entry to inform, so the change ends with the row.
  if (!IsNetworkGame()) return;
  if (NetPlayerSlot* local = session.GetLocalSlot()) {
    // Only the wishes and flags are written here; the held slots in selections_a are left as they
    // are.
    std::copy(std::begin(row.preferred), std::end(row.preferred), local->selections_b);
    local->flags = static_cast<uint8_t>(local->flags & ~(kSessionSpectator | kSlotFree));
  }
  RunChoiceUpdate();
}

bool CLobbySlots::LocalSessionHoldsSlot(const CNetSlotTable& session, uint8_t index) {
  const NetPlayerSlot* local = session.GetLocalSlot();
  // The kNoSlotIndex test matters because the entry uses that value for its own gaps.
  if (local == nullptr || index == kNoSlotIndex) return false;
  return std::find(std::begin(local->selections_a), std::end(local->selections_a), index) !=
         std::end(local->selections_a);
}

bool CLobbySlots::LocalSessionHoldsSlot(uint8_t index) const {
  return LocalSessionHoldsSlot(CNetSession::Get().slots, index);
}

void CLobbySlots::SelectSlot(uint8_t index) {
  SelectSlot(CNetSession::Get().slots, LobbyLevelSlots::From(CurrentLevelRecord()), index);
}

// Works on the session entry alone; the lobby row shows the slot after the next rebuild.
void CLobbySlots::SelectSlot(CNetSlotTable& session, const LobbyLevelSlots& level, uint8_t index) {
  NetPlayerSlot* local = session.GetLocalSlot();
  if (local == nullptr || index == kNoSlotIndex) return;
  // With automatic selection, required slots are handed out by the host from the preferences, so
  // only optional ones can be taken directly.
  if (manual_slot_selection == 0 && level.IsRequired(CLevelSlotList::Get().GetHash(index))) return;
  if (LocalSessionHoldsSlot(session, index)) return;
  // Takes the first gap. A player who already holds four slots gets nothing, and no update is
  // sent.
  for (uint8_t& position : local->selections_a)
    if (position == kNoSlotIndex) {
      position = index;
      LOG_INFO("shell", "lobby: the local player takes slot %u", index);
      RunChoiceUpdate();
      return;
    }
}

void CLobbySlots::DeselectSlot(uint8_t index, bool force) {
  DeselectSlot(CNetSession::Get().slots, LobbyLevelSlots::From(CurrentLevelRecord()), index, force);
}

void CLobbySlots::DeselectSlot(CNetSlotTable& session, const LobbyLevelSlots& level, uint8_t index, bool force) {
  NetPlayerSlot* local = session.GetLocalSlot();
  if (local == nullptr || index == kNoSlotIndex) return;
  uint8_t* held = std::find(std::begin(local->selections_a), std::end(local->selections_a), index);
  // A slot that is not held leaves everything untouched, the preferences included.
  if (held == std::end(local->selections_a)) return;
  const size_t at = static_cast<size_t>(held - std::begin(local->selections_a));
  if (manual_slot_selection == 0 && !force && level.IsRequired(CLevelSlotList::Get().GetHash(index))) {
    // Given up for good: without the preference the host does not hand the
    // slot back. The preference is removed wherever it stands (the held and
    // preferred positions need not match).
    local->selections_a[at] = kNoSlotIndex;
    for (uint8_t& wanted : local->selections_b)
      if (wanted == index) wanted = kNoSlotIndex;
    return;
  }
  local->selections_a[at] = kNoSlotIndex;
  // Closes the gap so that the held slots stay at the front of the entry.
  CompactIndices(local->selections_a);
  LOG_INFO("shell", "lobby: the local player gives up slot %u", index);
  RunChoiceUpdate();
}

void CLobbySlots::ToggleSlot(uint8_t index) {
  ToggleSlot(CNetSession::Get().slots, LobbyLevelSlots::From(CurrentLevelRecord()), index);
}

void CLobbySlots::ToggleSlot(CNetSlotTable& session, const LobbyLevelSlots& level, uint8_t index) {
  // The session entry decides the direction, so a second press works even before the rows have
  // been rebuilt.
  if (LocalSessionHoldsSlot(session, index))
    DeselectSlot(session, level, index, false);
  else
    SelectSlot(session, level, index);
}

void CLobbySlots::DeselectAllSlots() {
  DeselectAllSlots(CNetSession::Get().slots, LobbyLevelSlots::From(CurrentLevelRecord()));
}

void CLobbySlots::DeselectAllSlots(CNetSlotTable& session, const LobbyLevelSlots& level) {
  if (session.GetLocalSlot() == nullptr || count == 0) return;
  // Works from a copy, so that the loop does not depend on the rows staying unchanged while slots
  // are given up and UI updates run.
  uint8_t held[CLobbySlot::kIndices];
  std::copy(std::begin(GetLocalSlot().assigned), std::end(GetLocalSlot().assigned), held);
  for (uint8_t index : held)
    if (index != kNoSlotIndex) DeselectSlot(session, level, index, true);
}

// Removes the players who neither hold a slot nor watch, and returns how many kicks succeeded.
int32_t CLobbySlots::KickPlayersWithoutSlots() {
  CNetSession& session = CNetSession::Get();
  const NetPlayerSlot* local = session.slots.GetLocalSlot();
  int32_t kicked = 0;
  for (uint32_t i = 0; i < count && i < kSlots; ++i) {
    const CLobbySlot& row = rows[i];
    if (row.faction == kSpectatorFactionHash || row.spectator != 0 || row.assigned_count != 0) continue;
    // The local player is passed over here, so LobbyHostMayStart checks separately that the host
    // holds a slot or watches.
    if (local != nullptr && row.player_id == static_cast<int32_t>(local->player_id)) continue;
    if (session.KickPlayer(static_cast<uint32_t>(row.player_id))) ++kicked;
  }
  return kicked;
}

bool CLobbySlots::LocalHoldsASlotOrSpectates() const {
  if (count == 0) return false;
  const CLobbySlot& row = GetLocalSlot();
  // Counts the slots directly, so a row whose assigned_count is out of date still gives the right
  // answer.
  return row.spectator != 0 || row.faction == kSpectatorFactionHash || row.CountAssigned() > 0;
}

void CLobbySlots::LogRows(const char* why) const {
  LOG_INFO("shell", "lobby rows (%s): %u", why, count);
  for (uint32_t i = 0; i < count && i < kSlots; ++i) {
    const CLobbySlot& row = rows[i];
    std::string name;
    for (const char16_t* c = row.name; *c != 0; ++c) name.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    char slots[32];
    // Gaps are printed as -1. Four values of at most three characters and three spaces need 15
    // characters, which fits the buffer.
    std::snprintf(slots, sizeof slots, "%d %d %d %d", row.assigned[0] == kNoSlotIndex ? -1 : row.assigned[0],
                  row.assigned[1] == kNoSlotIndex ? -1 : row.assigned[1],
                  row.assigned[2] == kNoSlotIndex ? -1 : row.assigned[2],
                  row.assigned[3] == kNoSlotIndex ? -1 : row.assigned[3]);
    LOG_INFO("shell", "  row %u: %s, faction %08X, slots %s, rank %d, %s%s", i, name.c_str(), row.faction, slots,
             row.rank, row.ready != 0 ? "ready" : "waiting", row.spectator != 0 ? ", spectator" : "");
  }
}

// Decides whether a refresh is worth logging. Preferences are not compared, so a change in them
// alone writes no log entry.
bool CLobbySlots::RowsDiffer(const CLobbySlot (&earlier)[kSlots], uint32_t earlier_count) const {
  // Unequal counts settle the matter, and from here on both arrays have the same number of rows to
  // compare.
  if (earlier_count != count) return true;
  for (uint32_t i = 0; i < count && i < kSlots; ++i) {
    const CLobbySlot& a = rows[i];
    const CLobbySlot& b = earlier[i];
    if (a.player_id != b.player_id || a.faction != b.faction || a.ready != b.ready || a.spectator != b.spectator ||
        a.rank != b.rank || !std::equal(std::begin(a.assigned), std::end(a.assigned), std::begin(b.assigned)) ||
        std::u16string_view(a.name) != std::u16string_view(b.name))
      return true;
  }
  return false;
}
