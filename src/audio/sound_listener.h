#pragma once
// The sound listener: where positional sound is heard from, set once a
// frame from the published view.
#include <cstdint>

#include "core/math/math_types.h"

struct SoundListenerState {
  Matrix44 matrix{};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  // Times the listener was set since start-up.
  uint32_t sets = 0;
};
const SoundListenerState& CurrentSoundListener();
