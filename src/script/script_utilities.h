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
// A move order for the team with that AI handle to the point (an AI target
// at the position); false when the team has no order carried out.
bool ScriptTeamMoveTo(uint32_t team_handle, float x, float y, float z);
// The same for the fire team of that name; false, and no order, when the
// AI's team table has no team of that name.
bool ScriptTeamMoveToByName(uint32_t team_name_hash, const Vector3& position);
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
// Plays a cue from the sound system's point source at the position, the
// cue the source was playing stopped first; nothing for cue 0. False when
// there is no sound system, source or cue.
bool ScriptPlayCueAtPoint(const Vector3& position, uint32_t cue_hash);
// The unit of the script unit list whose AI soldier is not out of action
// and stands closest to the point: its script id (-1 when its core has no
// script) and its distance; false when there is none.
bool ScriptFindNearestUnit(float x, float y, float z, int32_t* out_id, float* out_distance);
// Up to 10 tries of a point around the centre at a random angle in
// [0, 2 pi) and a random distance between the radii (the scripts'
// generator, angle first); the first point the navigation world has a
// region at is written out. False after 10 misses.
bool ScriptRandomPointOnRing(const Vector3& centre, float inner_radius, float outer_radius, Vector3* out_point);
// Shows the level render's scene node of that name; false when there is
// none.
bool ScriptShowNodeByName(const char* name);
// The animated prop of that name plays its animation or stops it; a stopped
// one is also shown. False when the level has no such prop.
bool ScriptSetObjectFlagByName(const char* name, bool value);
// An explosion of type 0 at the position, no direction, source or flags.
void ScriptSpawnExplosion(const Vector3& position);
// Each soldier of the local player's faction's first three fire teams, in
// member slots 4, 2, 1, 3, is placed at `point` and faced along `facing`
// through its script's point and facing commands. Answers how many were.
int ScriptFaceTwelve(const Vector3& point, const Vector3& facing);
// Starts the pending reports of the unit (report 0: all of them).
void ScriptStartReportsOfUnit(uint32_t unit);
