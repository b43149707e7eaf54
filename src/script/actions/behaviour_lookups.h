#pragma once
// Small pieces the spawn, unit and group-order kinds share: the easy and
// hard gates without the cheat gate, and the one log line of a name in a
// record that finds nothing (the kind then does nothing for it).
#include <cstdint>

class CAISoldier;
class CBehavior;
class CCore;
class CScript;

// Difficulty 0 needs "Easy", difficulties 1 and 2 need "Hard".
bool PassesDifficultyGates(const CBehavior& behaviour);

// The CrcString of a parameter value's first token (0 without one).
uint32_t ReadNameValue(const char* value);

// Logs, as a warning, that the record's key names nothing of the kind
// `what` ("spawn node", "encounter", "group", "unit", "waypoint path",
// "named point", "script", "trigger", "team").
void LogUnresolvedName(const CScript& script, const char* key, uint32_t name, const char* what);

// The AI soldier of a unit, or null (no unit, no AI actor, not a soldier).
CAISoldier* AISoldierOfCore(const CCore* core);

// The name of a level trigger for the log ("(unnamed)" when the level
// gives none).
const char* TriggerLabel(uint32_t name_hash);

// The game clock's total, in seconds.
float ScriptGameTime();
