#pragma once
// The callbacks that wait, not cancelled, for a script.
#include "script/script.h"
#include "script/script_manager.h"

inline int PendingCallbacksOf(const CScript* script) {
  int count = 0;
  CScriptManager& scripts = CScriptManager::Get();
  for (const CPendingCallback* p = scripts.NextPendingCallbackOf(nullptr, script); p != nullptr;
       p = scripts.NextPendingCallbackOf(p, script))
    count += p->cancelled == 0 ? 1 : 0;
  return count;
}
