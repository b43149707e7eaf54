#include "core/debug/cheat_codes.h"

CCheatCodeManager& CCheatCodeManager::Get() {
  static CCheatCodeManager manager;
  return manager;
}
