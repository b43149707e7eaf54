#pragma once
// The cinematics' scene events: for a looping scene clip a soldier may hold,
// the idle pose it plays in and the clips that lead into and out of it (the
// level cinematic file's first soldier table).
#include <cstdint>

#include "cinematics/cinematic_file_format.h"

using CSceneEvent = CinematicAnimRecordA;

// The scene event of a scene clip, or null.
const CSceneEvent* FindSceneEvent(uint32_t clipHash);
