#pragma once
// The console command through which a trigger class that no level record
// creates is waited on (a training step tried by hand, a check of a class):
//   Script.Wait MANUAL CLASS [ARGUMENTS]
// builds a trigger of the class with its own Create from the arguments; the
// level script waits on it and sets the manual trigger MANUAL (a name, or
// its hash as 0x........) once it turns true. "Script.Wait" alone lists the
// classes and their arguments.
#include <cstdint>

// Registered once, with the other script commands.
void RegisterScriptWaitConsoleCommand();
// The manual trigger a trigger waited on through the console sets, 0 for a
// trigger that no Script.Wait built.
uint32_t ScriptWaitManualFor(uint32_t expression_id);
