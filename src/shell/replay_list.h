#pragma once
// The replay list's callbacks: the list of the profile's replays
// ("ReplayName%d"), deletion from it, its focus, and the predicates that
// show the list, its empty message and the space notices.
#include <cstdint>

class CUIWidget;

// The front end's replay list (the flow's delete confirmation asks first
// there, so the list leaves MENU_DELETE to the page's handler).
inline constexpr uint32_t kFrontEndReplayListScreen = 52;

// First update: publishes "ReplayName%d". Every update: MENU_DELETE (outside
// the front end's replay list) deletes the replay in the selected row when
// the row holds one; the names, cut to 63 characters, fill the name table;
// a selection off the replays moves to the last replay.
void ReplayListUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
// Deletes the replay at `row` when 0 <= row < the replay count; true when
// one was deleted.
bool DeleteReplayAtRow(int32_t row);
