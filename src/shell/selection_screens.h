#pragma once
// The rules of the single-player menu that the handlers apply, as plain
// functions of their inputs.
#include <cstdint>

// The main menu's choice for a focused item: item 0 sends the player once
// (`notice_shown` is then set) to the caching screen (6) while more than
// 26,214,400 bytes remain to be read, else plays (0); items 1 to 5 are their
// own choice; any other item gives 0.
uint32_t MainMenuChoice(int32_t item, uint32_t bytes_left, bool* notice_shown);

// Forgets that the main menu sent the player to the caching screen.
void ResetSelectionScreens();

// Whether a level of a downloaded campaign (one with a content directory)
// still has to be verified: its verification state (1 verified, 0 not yet,
// -1 failed or the level in no campaign) is not 1. `state` receives it.
bool UnverifiedDownloadedLevel(uint32_t campaign_id, uint32_t level_id, int8_t* state);
