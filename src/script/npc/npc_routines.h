#pragma once
// The routines through which behaviours move, fire and animate a unit that
// an NPC script carries: each queues the AI action that does the work on
// the script's AI soldier, on the action's own channel. A script without an
// AI soldier, or a full action table, queues nothing (false).
#include <cstdint>

#include "core/math/math_types.h"

class CEntityScript;
class CAIActor;
struct CWaypointPath;

// A point to move to: where and which way to face on arrival.
struct NPCMovePoint {
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
};

// Facing -1 faces the point's own direction on arrival; any other value is
// the facing angle in degrees. `run_type` is the move kind the path action
// walks with; `option` 1 asks for the rush with the weapon up.
bool NPCMoveToPathPoint(const NPCMovePoint& point, CEntityScript* script, float facing, int32_t run_type,
                        int32_t option);
// The whole path from point `first` to its last point in one move; false
// for a path without points or a first index past its end.
bool NPCMoveAlongPathPoints(const CWaypointPath& path, int32_t first, CEntityScript* script, float facing,
                            int32_t run_type, int32_t option);

// The fire routines: a soldier fire action at the position (shot limit -1
// without limit), by the form the name gives.
bool NPCFireFindCover(CEntityScript* script, const Vector3& at, int32_t shot_limit);
bool NPCFireCorner(CEntityScript* script, const Vector3& at, int32_t shot_limit);
bool NPCFireLowCover(CEntityScript* script, const Vector3& at, int32_t shot_limit);
bool NPCFireSuppress(CEntityScript* script, const Vector3& at, int32_t shot_limit);
bool NPCFirePoint(CEntityScript* script, const Vector3& at, int32_t shot_limit);

// Plays the clip of the text on the script's character in the pose (-1 the
// current one), its actions stopped first when asked; false for no clip.
bool NPCPlayAnimation(CEntityScript* script, const char* clip, int32_t pose, bool stop_first);

// Stops the soldier: its actions are cancelled (refused when one of them
// declines, none spared, finish code 1).
void NPCStopSoldier(CAIActor* soldier);

class CCore;
class CTrigger;
// "When idle": NOT(the unit's busy trigger, team flag 1).
CTrigger NPCWhenIdle(const CCore* core);
