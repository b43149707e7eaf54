#pragma once
// The passes that lay the player-facing overlay over a rendered frame. Near
// the end of each game frame HUDPresentationPass draws the on-screen message
// lists, the command cursor, the HUD manager's world draw and the cursor
// information, then, inside an overlay bracket with a fixed projection of its
// own, the HUD manager's overlay draw and the command cursor's 3-D part. The
// level render calls GrenadeCursorPass once a frame for the grenade-aiming
// cursor. Both keep quiet while the cinematic overlay is shown or fading in,
// while the HUD controller's state flags hold 0x1000 and while a script has
// locked the interface; each skips the first four calls of the run. The
// bracket saves the renderer's view, projection and colour, overrides the
// depth write (off) and depth function (always), and puts all of it back.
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
  uint32_t colour = 0;
};

// Once per game frame after the scene and screen effects (the frame skips it
// while the game is paused).
void HUDPresentationPass(const VornCamera* camera);
using HUDPresentationStep = void (*)(const VornCamera*);
// Once per level draw: the grenade-aiming cursor (never during a replay).
void GrenadeCursorPass(const VornCamera* camera);
void HUDOverlayBegin(HUDOverlayState* block, const VornCamera* camera, bool force_narrow);
void HUDOverlayEnd(HUDOverlayState* block);
// The two overlay projections (wide for cameras wider than 1.5, else
// narrow), row by row.
const Matrix44& HUDOverlayProjection(bool wide);
// Whether both passes keep quiet now: the cinematic overlay shown or fading
// in, the HUD controller's quiet flag, or the interface locked by a script.
bool HUDPassQuiet();
// The start delays' calls left (for the tests of a fresh run).
int32_t HUDPassDelayLeft();
void SetHUDPassDelayForTest(int32_t calls);
int32_t GrenadePassDelayLeft();
void SetGrenadePassDelayForTest(int32_t calls);
