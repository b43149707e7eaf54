// Where a unit's ammunition record comes from: the team pool its current
// weapon draws on and the ammunition kind behind each word of the record.
// Soldiers of one team share that pool, so a change meant once for each
// count looks here to see whether another member has made it already.
#pragma once

#include "world/core.h"

class CAmmoPool;

struct CoreAmmunitionSource {
  const CAmmoPool* pool = nullptr;
  // Per word of the record: the pool's ammunition kind, or -1 for a word
  // that no count stands behind.
  int kinds[CCore::kAmmunitionWords] = {-1, -1, -1, -1, -1, -1, -1};
};

CoreAmmunitionSource FindCoreAmmunitionSource(const CCore& core);
