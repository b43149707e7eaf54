#pragma once
// The console's way into the action factories: AI.Queue puts an action of a
// named class on a unit, and AI.Actions UNIT lists what the unit runs.
class CConsole;

// Lists the actions of the unit named by the command's first argument (its
// object id or its name) with their states.
void PrintUnitActions(CConsole& console);
