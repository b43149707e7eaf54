#pragma once
// The single-player selection screens' named callbacks: the campaign list,
// the play menu, the difficulty, the level list for a restart, the loading
// screen that hands over to the level, and the fade before it.
#include <cstdint>

class CUIWidget;

// The main campaign's levels the level list offers: a signed-in profile's
// completed levels counted from the first without a gap (at most 16) plus
// 1; 1 without a profile; every level of the main campaign while the
// all-levels cheat is on.
uint32_t GetUnlockedLevelCount();
// The same rule from its inputs: whether a profile is signed in, its
// completed-level mask, whether the cheat is on, the main campaign's levels.
uint32_t UnlockedLevelCount(bool signed_in, uint32_t completed_mask, bool cheat, uint32_t main_levels);

// The rows the level list builds: each campaign heading, its chapters'
// headings and their levels, the main campaign stopping at its first locked
// level. `kind` 0 campaign, 1 chapter, 2 level.
struct LevelListRow {
  uint8_t kind = 0;
  uint32_t number = 0;  // the row's numbered text variable (from 1)
  uint32_t level_id = 0;
};
// Builds the rows (at most `capacity`) and fills the data block's campaign,
// chapter and level names; returns the number of rows.
uint32_t BuildLevelListRows(LevelListRow* rows, uint32_t capacity);

void CampaignSelectorUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
void PlayMenuUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
void DifficultyMenuUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
void DifficultySelectorUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
void RestartSelectorUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
// First update: clears the level-loaded flag, records the progress (not for
// a replay or a return to the front end) and hands the difficulty to the
// rules with the gore flag; from the fifth update on selects "Game", or
// "Shell" with "shell.pak" when the front end was requested.
void LevelLoadingUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
// Raises the widget's alpha by trunc(0.17 x ms), wrapping in 8 bits.
void ShellFadeOutUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
uint8_t FadeAlpha(uint8_t alpha, uint32_t elapsed_ms);
// First update, with a widget: the campaign list's message about a damaged
// downloaded campaign file into "DownloadedCamFileCorrupt".
void DownloadedCamFileCorruptUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
