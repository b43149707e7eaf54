#pragma once
// Free operations the script classes and the spawn system share: the
// special speaker names that stand for units of the player's side, a random
// number in a range, and small look-ups by script id and by name.
#include <cstdint>

#include "core/math/math_types.h"

class CCore;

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
