#pragma once
// The pass that lays the player-facing overlay over a rendered frame: the
// HUD manager's world draw, then, inside an overlay bracket with a fixed
// projection of its own, its overlay draw. The bracket saves the renderer's
// view and projection, overrides the depth write (off) and depth function
// (always), and puts all of it back afterwards.
#include <cstdint>

#include "core/math/math_types.h"

struct VornCamera;

// Calls of the pass skipped at the start of a run.
inline constexpr int32_t kHUDPassStartDelay = 4;
// The HUD controller's state flag that silences the pass.
inline constexpr uint32_t kHUDQuietFlag = 0x1000;

// What one overlay bracket saves.
struct HUDOverlayState {
  Matrix44 view;
  Matrix44 projection;
  uint32_t depth_write = 0;
  uint32_t depth_function = 0;
  bool depth_write_locked = false;
  bool depth_function_locked = false;
};

// Once per game frame after the scene and screen effects (the frame skips it
// while the game is paused).
void HUDPresentationPass(const VornCamera* camera);
using HUDPresentationStep = void (*)(const VornCamera*);
void HUDOverlayBegin(HUDOverlayState* block, const VornCamera* camera, bool force_narrow);
void HUDOverlayEnd(HUDOverlayState* block);
// The two overlay projections (wide for cameras wider than 1.5, else
// narrow), row by row.
const Matrix44& HUDOverlayProjection(bool wide);
// Whether the pass keeps quiet now (the HUD controller's quiet flag).
bool HUDPassQuiet();
// The start delay's calls left (for the tests of a fresh run).
int32_t HUDPassDelayLeft();
void SetHUDPassDelayForTest(int32_t calls);
