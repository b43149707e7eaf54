#pragma once
// Free operations the script classes and the spawn system share: the
// special speaker names that stand for units of the player's side, a random
// number in a range, and small look-ups by script id and by name.
#include <cstdint>

#include "core/math/math_types.h"

class CCore;
class CHuman;

// The twelve special unit names, as their hashes.
bool IsSpecialUnitName(uint32_t name_hash);
// The core a special unit name stands for; null for any other name (the
// voice-over system is not asked then).
CCore* ScriptCollectSpecialUnits(uint32_t name_hash);
// low + (high - low) x the next value of the scripts' generator (generator
// 1), below `high` whenever high > low; `low` when they are equal.
float ScriptRandomRange(float low, float high);

// The script's position; the null vector when no script has the id.
Vector3 ScriptGetPositionById(int32_t script_id);
// The script's position command and turn, when a script has the id.
void ScriptPositionCommandById(int32_t script_id, float x, float y, float z);
void ScriptTurnTowardsById(int32_t script_id, float x, float y, float z);
// Sets the manual trigger of that name true (the extra word 0).
bool ScriptSetManualTriggerByName(const char* name);

// --- Utilities by position and by unit. ---
// True when a unit of the script unit list has a soldier actor, not dead,
// within the radius of the point; with `stop_at_first` the walk answers
// false at the first such soldier outside the radius.
bool ScriptIsSoldierNear(float x, float y, float z, float radius, bool stop_at_first);
// The soldier of the script unit list closest to the point (same filter):
// its script id (by its core's name) and position; false when there is none.
bool ScriptFindNearestSoldier(float x, float y, float z, int32_t* out_id, Vector3* out_position);
// The script id of the core's script, or -1.
int32_t ScriptUnitScriptId(const CCore* unit);
// The id of the script that answers the query sent to the listener of the
// core's script id; -1 when none answers (also for a destroyed script).
int32_t ScriptQueryUnitScriptId(const CCore* unit);
// The character of the soldier of the entity script with that id; null when
// the id names no script.
CHuman* ScriptGetCharacterById(int32_t script_id);
// False when the id names no script; else whether the character stands
// strictly within the radius of the point (in three dimensions).
bool ScriptIsCharacterWithinRadius(int32_t script_id, float x, float y, float z, float radius);
// Plays a sound cue; the tracked form answers the sound's handle.
void ScriptPlayCue(uint32_t cue_hash);
uint32_t ScriptPlayCueTracked(uint32_t cue_hash);
