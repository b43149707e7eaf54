#pragma once
// The AI actions the mission behaviours queue to make a soldier fight: the
// soldier fire action in the forms the scripts use, the use-cover action and
// the take-cover action, each filled as a behaviour fills it and added to
// the soldier's lists on the action's own channel.
#include <cstdint>

#include "core/math/math_types.h"

class CAIActor;
class CAISoldierFireActionRequest;

// The option words of the unit scripts' fire commands: every command's
// common options, and those of a fire at a point or a unit. The request's
// option bits 0x1 (standing), 0x40, 0x800, 0x4000, 0x10000 and 0x40000 are
// the further ones the commands set.
inline constexpr uint32_t kScriptFireCommonOptions = 0x05080000;
inline constexpr uint32_t kScriptFireAtPointOptions = 0x05080030;
inline constexpr uint32_t kScriptFireStanding = 0x1;
inline constexpr uint32_t kScriptFireUnitFlag = 0x40;
inline constexpr uint32_t kScriptFireAlongFacing = 0x800;
inline constexpr uint32_t kScriptFireAimOption = 0x4000;
inline constexpr uint32_t kScriptFireWordGiven = 0x10000;
inline constexpr uint32_t kScriptFireLastOption = 0x40000;
// Target kinds of the commands' requests (kept in the request's target
// block): a point, a unit, from a mounted weapon.
inline constexpr int32_t kScriptFireAtPoint = 0;
inline constexpr int32_t kScriptFireAtUnit = 1;
inline constexpr int32_t kScriptFireMounted = 2;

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
// A fire request of the unit scripts' commands with their common values:
// target kind, origin and aim, the rules' fire sector (-1.5), no shot limit,
// full steadiness and the common option word.
CAISoldierFireActionRequest MakeScriptFireRequest(CAIActor* soldier, int32_t target_kind, const Vector3& from,
                                                  const Vector3& at);
// The one queue step of every scripted fire: the request queued through the
// fire action's table, added to the soldier on the action's own channel,
// remembered and logged with the command that built it. False when the
// action table has no room.
bool QueueScriptFireRequest(CAIActor* soldier, CAISoldierFireActionRequest& request, const char* command);
void ResetScriptFireRecord();

// A soldier fire action from `from` at `at`. `option` is the request's
// option bit; `point_given` sets flag 0x4000 for the forms that carry it.
// False when the action table has no room.
bool QueueScriptFire(CAIActor* soldier, const Vector3& from, const Vector3& at, ScriptFireForm form,
                     int32_t shot_limit, bool option = false, bool point_given = false,
                     const char* command = "a scripted fire");
// A use-cover action at the point: options 0x04 and 0x08, and 0x10 when a
// point is given.
bool QueueScriptUseCover(CAIActor* soldier, const Vector3& at, bool point_given, int32_t shot_limit);
// A take-cover action searching 30 round the soldier, standing at tall
// cover.
bool QueueScriptTakeCover(CAIActor* soldier);
