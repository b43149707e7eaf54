#pragma once
// The NPC behaviour that fights: CNPCBehavior with an optional target unit
// ("Target") and two watch triggers on its unit, one true while the unit is
// out of ammunition, one true while it has a threat. Both triggers are made
// anew on every activation; callbacks that waited on the old ones move to
// the new ones. A saved game keeps the two triggers it holds (references,
// so a loaded post watches the triggers its waiting callbacks wait on); the
// target is found again by the next activation.
#include <cstdint>

#include "script/npc/behaviour/npc_behavior.h"
#include "script/trigger.h"

class CNPCCombatBehavior : public CNPCBehavior {
 public:
  // CNPCBehavior's, then in the reference passes the out-of-ammo and the
  // threat trigger (a reference to anything else reads as none).
  void Serialize(CBitStream& stream, int pass) override;
  // CNPCBehavior's keys, then "Target".
  void ReadParam(const char* key, const char* value) override;
  // CNPCBehavior's, then (with a unit) the two watch triggers made anew.
  void Activate(bool on) override;
  // The unit and the target found by name; the unit's AI soldier marked as
  // driven by a behaviour.
  bool OnActivate() override;

  uint32_t TargetName() const { return target_; }
  CCore* TargetUnit() const { return target_unit_; }
  const CTrigger& OutOfAmmoTrigger() const { return out_of_ammo_; }
  const CTrigger& ThreatTrigger() const { return threat_; }

 protected:
  // The unit's AI soldier when the unit is in the world, else null.
  CAIActor* UnitSoldier() const;
  // The unit's soldier when it is neither down nor dead.
  CAIActor* UsableSoldier() const;
  // The target unit's AI actor, or null.
  CAIActor* TargetActor() const;

 private:
  CTrigger out_of_ammo_;
  CTrigger threat_;
  CCore* target_unit_ = nullptr;
  uint32_t target_ = 0;
};

// The soldier's actions cancelled: refused when an action declines, none
// spared, finish code 1.
void StopUnitSoldier(CAIActor* soldier);
