#pragma once
// The AI actor of a soldier: a class of the class table, so that a loaded
// snapshot can create it again. Until its subsystem is built it carries the
// stand-in serialised state of CPlayObjectStandIn.
#include "app/play_object_stand_in.h"

class CAISoldier : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CAISoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }
};

// The AI soldier that drives a unit (a game object), or null. Until the AI
// actors hang off their units, an AI soldier's unit is the object its
// stand-in state links to.
CAISoldier* GetUnitAISoldier(const CSerializable* unit);
// The unit an AI soldier drives, or null.
CSerializable* GetAISoldierUnit(const CAISoldier* soldier);
