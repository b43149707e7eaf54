#pragma once
// The replay-saving page's callback: it starts the save of the recording
// under the entered replay name, and the page's handler waits for the
// profile manager's save flags.
#include <cstdint>

class CUIWidget;

// First update: the save flags are cleared; without a recording the save
// counts as finished at once (without failure), otherwise the game writes
// the recording under "CurrentReplayName" at its next update. A name the
// recording cannot take finishes the save as failed.
void ReplaySavingUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);
