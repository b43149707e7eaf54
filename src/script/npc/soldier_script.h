#pragma once
// The script a soldier's core gives its unit when its record names no other
// kind ("SoldierScript"): a human script with no fields of its own, whose
// class name stays the entity script's.
#include "script/npc/human_script.h"

class CSoldierScript : public CHumanScript {
 public:
  int GetClassIndex() const override;
};
