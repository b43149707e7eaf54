#pragma once
// One unit's chain of member callbacks: each record of the chain carries
// the unit's core as its argument; the callback reads it back from the
// record now running, and CScriptManager::CancelCallbackWithArg cancels
// the chain of one unit.
#include <cstdint>

class CCore;
class CPendingCallback;
class CScript;
class CSerializable;
class CTrigger;

// Schedules the script's callback on the trigger (no delay) with the
// argument; null when nothing was scheduled.
CPendingCallback* ScheduleCallbackWithArg(CScript& script, uint32_t callback, const CTrigger& trigger,
                                          CSerializable* argument);
// The argument of the pending record now running, when it is a core.
CCore* CurrentCallbackCore();
