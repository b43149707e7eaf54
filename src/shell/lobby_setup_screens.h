#pragma once
// The callbacks of the lobby's faction, slot and priority screens: the
// entry into the lobby, the predicates that show the faction, spectator and
// slot rows and the reordering of the priority record.
#include <cstdint>

struct SlotPriorityRecord;

// The faction list is rebuilt on the faction screen's next look (set when
// the lobby is entered).
bool FactionListRebuildWanted();
void SetFactionListRebuild(bool on);

// The priority row to focus again after the list was rebuilt; -1 for none.
int32_t PrioritySelectionMemory();
void SetPrioritySelectionMemory(int32_t row);

// Priority row `k` of the record: LEFT exchanges it with the record's last
// entry, RIGHT with the next one (LEFT wins when both are given). Nothing
// moves from the last entry or past the count. True when something moved.
bool MovePriorityEntry(SlotPriorityRecord& record, uint32_t k, bool left, bool right);

// Whether spectator row `n` of the faction list (counted from the first
// spectator row) may show: spectators allowed and `n` below both the places
// the level leaves (8 minus its factions) and those the players leave (8
// minus the players on a faction).
bool SpectatorRowVisible(int32_t n, int32_t level_factions, int32_t faction_players, bool spectators_allowed);
