#pragma once
// The engage leaves of the advance branch: how a group soldier fights from
// where he stands, as the order's engage mode says. "Normal" holds his
// cover with a use-cover action, "NoFire" the same action holding its fire,
// "Sniper" fires from where he stands while his team is at full strength.
// Each applies only while he could hit his target from his eye, and keeps
// its action across decisions for as long as it lives.
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "script/npc/member_goal.h"

class CAIActor;
class CAISoldierUseCoverActionRequest;
class CAISoldierFireActionRequest;

// The sniper's fire: at a point, standing, moving to the point, holding
// fire at first, and the options 0x80000 to 0x4000000 it asks for.
inline constexpr uint32_t kSnipeFireOptions = 0x07CC0031;
// A use-cover action that holds its fire.
inline constexpr uint32_t kHoldFireOption = 0x80;
// The sniper's wait when his weapon has no record to take it from.
inline constexpr float kSnipeDefaultWait = 2.5f;

// The soldier's target actor (of any kind), or null.
CAIActor* MemberTargetActor(CMemberSoldier* owner);
// Whether he could hit it from his eye.
bool CanHitTargetFromEye(CMemberSoldier* owner, const CAIActor* target);
// The use-cover request of the engage goals: no point, no take-cover step,
// the finish-when-empty option from `finish_when_empty`, no shot limit;
// `hold_fire` adds the hold-fire option.
CAISoldierUseCoverActionRequest MakeEngageUseCoverRequest(CAIActor* soldier, bool finish_when_empty, bool hold_fire);
// The sniper's fire request at the target's eye from where he stands.
CAISoldierFireActionRequest MakeSnipeFireRequest(CAIActor* soldier, const Vector3& from, const Vector3& eye);
// The sniper's wait: the current weapon's cycle time, 2.5 s without a
// weapon or record.
float SnipeWait(const CAIActor* soldier);
// The engage goal's weapon flag: the current weapon's light machine gun
// flag (0 without a weapon or record).
bool EngageFinishWhenEmpty(const CAIActor* soldier);

// The use-cover goals' shared life: while their action lives nothing new is
// queued; a soldier with rounds left is given a new one. Then a decision in
// 8.0 s at the latest, when his threats go, when flanked, when a grenade is
// detected (if a grenade-evading goal looks) and when an enemy comes close.
class CMemberGoalUseCoverLeaf : public CMemberGoalKeepAction {
 public:
  // A target he could hit from his eye (a vehicle too).
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;

 protected:
  virtual bool HoldsFire() const = 0;
};

class CMemberGoalEngage final : public CMemberGoalUseCoverLeaf {
 public:
  const char* Name() const override { return "CMemberGoalEngage"; }

 protected:
  bool HoldsFire() const override { return false; }
};

class CMemberGoalHoldFire final : public CMemberGoalUseCoverLeaf {
 public:
  const char* Name() const override { return "CMemberGoalHoldFire"; }

 protected:
  bool HoldsFire() const override { return true; }
};

// The sniper starts a fire only while the strength of his team (his own
// without one) is exactly 1.0 and he is not alerted; a fire still running
// is kept while he can hit his target.
class CMemberGoalSnipe final : public CMemberGoalKeepAction {
 public:
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalSnipe"; }
};
