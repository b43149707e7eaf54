#pragma once
// The soldier of the running level with that name, or null.
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

inline CSoldier* SampleSoldierNamed(const char* name) {
  for (CHuman* human : CWorldRegistry::Get().characters) {
    if (human->IsType(kTypeCSoldier) && human->NameHash() == CrcString(0, name)) return static_cast<CSoldier*>(human);
  }
  return nullptr;
}
