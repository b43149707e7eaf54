#pragma once
// The console's way into the action factories: AI.Queue puts an action of a
// named class on a unit, and AI.Actions UNIT lists what the unit runs.
#include <cstdint>
#include <string>

#include "ai/actions/ai_action_handle.h"

class CAIActor;
class CAISoldier;
class CConsole;

// Lists the actions of the unit named by the command's first argument (its
// object id or its name) with their states.
void PrintUnitActions(CConsole& console);
// The wall-following classes of AI.Queue (wall_queue_console.cpp): true
// when `class_hash` names one of them, with its handle ({-1, 0} when the
// arguments or the class refuse) in `out`, its usage line, and the team in
// `holder` for a team class.
bool QueueWallActionNamed(CConsole& console, CAISoldier* soldier, uint32_t class_hash, std::string& usage,
                          CAIActor*& holder, CAIActionHandle& out);
