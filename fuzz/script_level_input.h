#pragma once
// Shared by the script-core fuzz targets: a fresh, empty level of the script
// core (logging off, ids restarted, the default script made) before each
// input.
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "script/script_manager.h"

inline CScriptManager& StartScriptFuzzLevel() {
  static const bool once = [] {
    SetLogLevel(LogLevel::Off);
    return InitMessageDispatcher();
  }();
  (void)once;
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  return manager;
}
