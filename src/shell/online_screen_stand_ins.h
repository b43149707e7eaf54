#pragma once
// What the online screens' input handlers need of the online screens' own
// views, built here with the least they need. Each says once in the verbose
// log that it stands in.
#include <cstdint>

#include "online/online_types.h"

// The UI manager's voice check (shell/voice_check.cpp): whether the voice
// library can record a voice message now.
bool UIVoiceCheck();
// The title id this game announces to the online service (0 until the
// title table is built).
uint32_t OwnTitleId();
// The online library's name of the game `title_id` in `language` (at
// most `capacity` - 1 characters, terminated): this game's own title for
// its own id, else the id in hex (no title table yet).
void OnlineTitleName(uint32_t title_id, uint32_t language, char16_t* out, uint32_t capacity);
