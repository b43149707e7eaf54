#pragma once
// The NPC script of a civilian: a class of the class table, so that a loaded
// snapshot can create it again. Until its subsystem is built it carries the
// stand-in serialised state of CPlayObjectStandIn.
#include "foundation/play_object_stand_in.h"

class CCivilianScript : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CCivilianScript"; }
  int GetClassIndex() const override { return ClassIndex(); }
};
