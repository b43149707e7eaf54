#pragma once
// The soldiers that hear of shots passing near them. Every AI soldier adds
// itself when it is built; the level teardown empties the list. Entries hold
// the soldier's unique id, looked up when a shot is fired.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

struct NearShotEntry {
  uint32_t soldierId;
  float weight;
};

class CNearShotList {
 public:
  // The program's list, built on first use.
  static CNearShotList& Get();

  // Appends the soldier at the tail with weight 0.
  void Add(uint32_t soldierId);
  // Drops every entry (the list's nodes).
  void Clear();
  // Drops every entry and what it holds (the level teardown).
  void Empty();

  int32_t Count() const { return entries_.Count(); }
  CList<NearShotEntry>& Entries() { return entries_; }

 private:
  CList<NearShotEntry> entries_;
};

// Tells every listed soldier that the shot from muzzle to impact passed near
// it: a soldier is considered when it has an AI actor that is not out of
// action, a target is given and is not out of action, the soldier's actor is
// the target or stands less than 4 units from it, and it is not the shooter;
// it is told when the shot passes within the near-shot radius of its actor.
// Each one told gets the reaction record and the HUD a message of type 34
// with its id. True when anyone was told. Shooter and target are actor ids (0
// for none).
bool NotifyNearShot(CNearShotList& list, uint32_t shooter, uint32_t target, const Vector3* muzzle,
                    const Vector3* impact, float value1, float value2);
