#pragma once
// The saving pages' callbacks: the replay-saving page starts the save of
// the recording under the entered replay name, the game-saving page the
// save of the game; the pages' handlers wait for the profile manager's save
// flags.
#include <cstdint>

class CUIWidget;

// First update: the save flags are cleared; without a recording the save
// counts as finished at once (without failure), otherwise the game writes
// the recording under "CurrentReplayName" at its next update. A name the
// recording cannot take finishes the save as failed.
void ReplaySavingUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
// First update: the save flags are cleared and the game's save starts with
// its on-screen saving indicator.
void SavingGameUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
