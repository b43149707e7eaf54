#pragma once
// The soldiers that hear of shots passing near them. Every AI soldier adds
// itself when it is built and takes itself out when it goes; the level
// teardown empties the list.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAIActor;
class CAISoldier;
class CGameObject;

struct NearShotEntry {
  CAISoldier* soldier;
  float weight;
};

class CNearShotList {
 public:
  // The program's list, built on first use.
  static CNearShotList& Get();

  // Appends the soldier at the tail with weight 0.
  void Add(CAISoldier* soldier);
  // Takes the soldier's entry out (a soldier that goes).
  void Remove(const CAISoldier* soldier);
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
// it: a soldier is considered when its actor is not out of action, a target
// unit is given whose AI actor is not out of action, the soldier is the
// target's actor or stands less than 4 units from the target, and it is not
// the shooter; it is told when the shot passes within the side relations'
// near-shot radius of it. Each one told gets the reaction record and the HUD
// a message of type 34 with its unique id. True when anyone was told.
bool NotifyNearShot(CNearShotList& list, const CAIActor* shooter, const CGameObject* target,
                    const Vector3* muzzle, const Vector3* impact, float value1, float value2);
