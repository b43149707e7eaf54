#pragma once
// The command cursor's pick of the object under it, made once per drawn
// frame from the level draw with the frame's camera, and the query of the
// units near a point that the pick and the cursor's hover share.
#include <cstdint>
#include <functional>

#include "core/math/math_types.h"

class CCore;
struct VornCamera;

// Drawn frames between two picks.
inline constexpr int32_t kCursorPickFrames = 2;

// The unit under the cursor as the last pick found it.
struct CursorTargetPick {
  // The picked unit's core (its object id; 0 for none).
  uint32_t core_id = 0;
  // Drawn frames before the next pick.
  int32_t countdown = 0;
  // Picks made since the level started.
  uint32_t picks = 0;
};
CursorTargetPick& CursorPick();
// Forgets the pick (level start and teardown).
void ResetCursorPick();

// The core of the first unit (in the core registry's order) whose AI actor
// stands within `radius` of `point` across the ground (and within 1.5 up or
// down) and that `accept` takes (every unit when it is empty); with
// `nearest`, the nearest such unit instead. Null when none.
CCore* FindCursorUnit(const Vector3& point, float radius, const std::function<bool(const CCore&)>& accept,
                      bool nearest);

// When its countdown has run out and nothing blocks it (pause, cinematic
// overlay, the HUD's input block, the scripts' interface lock), picks the
// unit under the command cursor: the nearest unit within the cursor's
// interaction distance of its point, in front of the camera.
void PickCursorTarget(const VornCamera* camera);
