#pragma once
// One command of a human's animation queue: a clip (a track of an animation
// set), how it blends in and out (quarter units of a second), and what the
// character does while it plays. Commands come from MemAlloc and are owned by
// the queue (see CHuman::QueueAnimation).
//
// Kinds: 0 idle loop of a pose, 1 pose transition, 2 weapon or hand action, 3
// turn in place, 4 locomotion start, 5 stop, 6 movement half-cycle, 7
// repositioning step, 9 action clip, 10 hold loop after an action, 11 scene
// loop. 0, 10 and 11 loop; 4 to 7 are the locomotion kinds.
#include <cstdint>

#include "characters/animation/anim_store.h"

namespace anim_kind {
inline constexpr int32_t kIdle = 0;
inline constexpr int32_t kTransition = 1;
inline constexpr int32_t kWeaponAction = 2;
inline constexpr int32_t kTurn = 3;
inline constexpr int32_t kMoveStart = 4;
inline constexpr int32_t kMoveStop = 5;
inline constexpr int32_t kMoveCycle = 6;
inline constexpr int32_t kStep = 7;
inline constexpr int32_t kAction = 9;
inline constexpr int32_t kHold = 10;
inline constexpr int32_t kSceneLoop = 11;
// The end marker of a saved queue.
inline constexpr int32_t kEndOfQueue = -1;
}  // namespace anim_kind

inline bool IsLoopingKind(int32_t kind) {
  return kind == anim_kind::kIdle || kind == anim_kind::kHold || kind == anim_kind::kSceneLoop;
}
inline bool IsLocomotionKind(int32_t kind) { return kind >= anim_kind::kMoveStart && kind <= anim_kind::kStep; }

struct CAnimCommand {
  int32_t kind = 0;
  int32_t id = -1;
  float time = 0.0f;
  const TrackRt* clip = nullptr;
  const TrackRt* mix_clip = nullptr;
  float mix = 0.0f;
  float length = 0.0f;
  CAnimCommand* next = nullptr;
  float blend_in = 0.0f;
  float blend_out = 0.0f;
  float turn_scale = 1.0f;
  float weight = 1.0f;
  int32_t variant = 0;
  int32_t mix_mode = 0;
  float start_heading = 0.0f;
  float target_heading = 0.0f;
  float root_reference[3] = {0.0f, 0.0f, 0.0f};
  float root_yaw = 0.0f;
  int32_t weapon_transition = -1;
};
