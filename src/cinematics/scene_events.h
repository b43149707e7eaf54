#pragma once
// The cinematics' scene events: for a looping scene clip a soldier may hold,
// the idle pose it plays in and the clips that lead into and out of it.
#include <cstdint>

struct CSceneEvent {
  uint32_t clip = 0;   // the scene clip's name hash
  uint32_t pose = 0;   // an idle pose's name hash, 0 for none
  uint32_t start = 0;  // an idle pose or a clip name hash, 0 for none
  uint32_t end = 0;    // an idle pose or a clip name hash, 0 for none
};

// The scene event of a scene clip, or null. The cinematics hold no scene
// events yet: every look-up answers null (said once in the verbose log).
const CSceneEvent* FindSceneEvent(uint32_t clipHash);
