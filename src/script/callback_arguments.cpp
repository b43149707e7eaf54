/*
 * Passes an object along with a scheduled callback by attaching it to the pending record, from
 * which the callback can fetch it while that record is the current one.
 */
#include "script/callback_arguments.h"

#include "script/script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "world/core.h"

CPendingCallback* ScheduleCallbackWithArg(CScript& script, uint32_t callback, const CTrigger& trigger,
                                          CSerializable* argument) {
  CPendingCallback* record = script.ScheduleCallback(callback, trigger, 0.0f);
  if (record != nullptr) record->attached = argument;
  return record;
}

CCore* CurrentCallbackCore() {
  const CPendingCallback* current = CScriptManager::Get().CurrentPendingCallback();
  // Null when no callback is current, when nothing is attached or when the attached object is not
  // a CCore.
  return current != nullptr ? dynamic_cast<CCore*>(current->attached) : nullptr;
}
