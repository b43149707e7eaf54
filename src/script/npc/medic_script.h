#pragma once
// The NPC script of a medic: a class of the class table, so that a loaded
// snapshot can create it again. Until its subsystem is built it carries the
// stand-in serialised state of CPlayObjectStandIn, and its one duty is the
// least its callers need: sending its medic to serve an evacuation drop.
#include <cstdint>

#include "foundation/play_object_stand_in.h"

class CAISoldier;

class CMedicScript : public CPlayObjectStandIn {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMedicScript"; }
  int GetClassIndex() const override { return ClassIndex(); }

  // Queues the medic's evacuation action for the drop on the medic (channel
  // 99) and marks the drop served; false when it cannot be queued.
  static bool QueueEvacuation(CAISoldier* medic, uint32_t drop_id);
};
