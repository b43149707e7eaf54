#pragma once
// The leaderboard screens' update callbacks (registered by name with their
// row, arrow and empty-list predicates): the campaign list, the board's page
// and its paging, one player's detail, and the filter's highlights.
#include <cstdint>

class CUIWidget;

// First call: the campaign rows, then the view reset and a page from rank 1
// asked for.
void LBCampaignSelectionUpdate(uint32_t, CUIWidget* list, bool, uint32_t count);
// First call: the campaign's name and the board's rows; every call: the
// friends' pages, the paging by the controller and the heading.
void LBDisplayListUpdate(uint32_t, CUIWidget* list, bool, uint32_t count);
// First call: the shown row's texts and numbers and its feat rows.
void LBPlayerInfoUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count);
// Every call: the filter items' opacities (children 0 to 7 of the list).
void LBFilterUpdate(uint32_t, CUIWidget* list, bool, uint32_t count);
