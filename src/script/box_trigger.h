#pragma once
// The box trigger: true while the units its level box names stand inside the
// box. The trigger holds the box by name and finds the record, the target
// core and the groups again whenever it is evaluated; each evaluation
// collects the cores found inside into a list that scripts read right after
// (GetUnit, GetUnitList).
//
// For the two group kinds six fixed targets stand for the player's own fire
// teams: the script groups named by the current faction's first and second
// fire-team words, and a pair of fire-team slots.
#include <cstdint>

#include <vector>

#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CAIActor;
class CCore;
class CLevelBoxRecord;

// True for the six player-unit targets.
bool BoxTargetIsPlayerUnit(uint32_t target_hash);
// The soldiers of the player's fire teams that a player-unit target names:
// per group (first, second) the count of soldiers in the named slots and
// the candidates among them that are neither down nor dead and active. An
// absent group leaves its list empty and its count 0.
struct PlayerUnitSoldiers {
  std::vector<CCore*> candidates[2];
  int counts[2] = {0, 0};
};
PlayerUnitSoldiers CollectPlayerUnitSoldiers(uint32_t target_hash);
// True when the actor, as a soldier, is a candidate of the target.
bool PlayerUnitContainsActor(uint32_t target_hash, CAIActor* actor);

class CBoxTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CBoxTrigger");
  // A trigger bound to the box record of that name (unbound without one).
  static CTrigger Create(uint32_t box_name_hash);
  static CExpression* CreateForLoad(CBitStream& stream);
  ~CBoxTrigger() override;

  // Pass 4 writes the box's name; pass 5 reads it and binds again.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CBoxTrigger"; }
  // Unbound: the value as it is. Else the kind's test over the units.
  bool Evaluate(float step_seconds) override;
  uint32_t GetType() const override { return kTypeHash; }
  // The core inside whose soldier has the highest fire-team slot.
  CCore* GetUnit() const override;
  CList<CCore*>* GetUnitList() override { return &inside_; }
  uint32_t GetChecksum() const override;
  // Name, kind and target cleared, the list emptied (the latch stays).
  void Reset() override;

  uint32_t BoxName() const { return box_name_; }
  bool IsBound() const { return bound_; }
  // The box record, found by name (null when unbound or gone).
  const CLevelBoxRecord* Record() const;

 private:
  CBoxTrigger() : CExpression(true) {}
  void Bind(uint32_t box_name_hash);
  bool TestCore(const CLevelBoxRecord& box, CCore* core, bool soldiers_only, bool vehicles_only);
  bool TestGroup(const CLevelBoxRecord& box, bool all_members);
  bool TestPlayerUnits(const CLevelBoxRecord& box, bool all_members);

  uint32_t box_name_ = 0;
  CList<CCore*> inside_;
  uint32_t kind_ = 0;
  uint32_t target_hash_ = 0;
  bool bound_ = false;
};
