// A fresh script level for the script benchmarks: the message dispatcher up
// once, serial ids restarted and the script manager's level data emptied and
// started again, the log quiet below warnings.
#pragma once

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "script/script_manager.h"

inline CScriptManager& FreshScriptBenchLevel() {
  SetLogLevel(LogLevel::Warning);
  static const bool once = InitMessageDispatcher();
  (void)once;
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  return manager;
}
