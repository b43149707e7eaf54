#pragma once
// The AI actions the mission behaviours queue to make a soldier fight: the
// soldier fire action in the forms the scripts use, the use-cover action and
// the take-cover action, each filled as a behaviour fills it and added to
// the soldier's lists on the action's own channel.
#include <cstdint>

#include "core/math/math_types.h"

class CAIActor;

enum class ScriptFireForm : uint8_t {
  kCorner,    // round a corner (fire form 1)
  kSuppress,  // suppressing fire at the point (fire form 0, fire kind 2)
  kPoint,     // at the point (fire form 0)
  kLowCover,  // over low cover (fire form 2)
};

// The request's flag-word bits the scripts change.
inline constexpr uint32_t kScriptFireBit10 = 0x10;
inline constexpr uint32_t kScriptFireBit20 = 0x20;
inline constexpr uint32_t kScriptFireBit40 = 0x40;
inline constexpr uint32_t kScriptFireBit80 = 0x80;
inline constexpr uint32_t kScriptFirePointGiven = 0x4000;

// What was queued last (for the console and the checks of the behaviours).
struct ScriptFireRecord {
  int32_t form = -1;  // fire form 0..2, 3 use cover, 4 take cover, -1 none
  Vector3 from{0.0f, 0.0f, 0.0f};
  Vector3 at{0.0f, 0.0f, 0.0f};
  int32_t shot_limit = -1;
  uint32_t flags = 0;
  bool option = false;
  uint32_t queued = 0;  // requests queued since the level started
};
const ScriptFireRecord& LastScriptFire();
void ResetScriptFireRecord();

// A soldier fire action from `from` at `at`. `option` is the request's
// option bit; `point_given` sets flag 0x4000 for the forms that carry it.
// False when the action table has no room.
bool QueueScriptFire(CAIActor* soldier, const Vector3& from, const Vector3& at, ScriptFireForm form,
                     int32_t shot_limit, bool option = false, bool point_given = false);
// A use-cover action at the point: options 0x04 and 0x08, and 0x10 when a
// point is given.
bool QueueScriptUseCover(CAIActor* soldier, const Vector3& at, bool point_given, int32_t shot_limit);
// A take-cover action searching 30 round the soldier, standing at tall
// cover.
bool QueueScriptTakeCover(CAIActor* soldier);
