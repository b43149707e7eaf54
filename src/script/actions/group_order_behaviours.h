#pragma once
// The behaviour kinds that hand units and groups to the group AI:
//   CActivateGroupAI   releases its unit from behaviour control and puts
//                      the unit's script under autonomous AI control
//   CGroupOrderScript  fills a group order (hold, follow, hold and steal;
//                      modes, area of control, path, hostile locator,
//                      emplaced weapon), gives it to a script group through
//                      the group manager and disables itself
// The hold-strict and despawn orders are the NPC scripts' (order_behaviours.h).
#include <cstdint>

#include "script/npc/behaviour/npc_combat_behavior.h"
#include "script/npc/behaviour/triggered_group_order.h"
#include "script/npc/order_params.h"
#include "script/trigger.h"

class CActivateGroupAI final : public CNPCCombatBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CActivateGroupAI"; }
  // The combat base's keys ("Unit", "Target" and the base keys).
  // The combat behaviour's activation, then OnStart when there is a unit.
  void Activate(bool on) override;
  // What CNPCBehavior saves: the combat base's watch triggers are not kept.
  void Serialize(CBitStream& stream, int pass) override { CNPCBehavior::Serialize(stream, pass); }
  // The easy and hard gates; the unit's script drops its behaviour and
  // takes control mode 1 (refused while the unit is not in the world).
  bool OnStart();
  std::string DescribeState() const override;
};

class CGroupOrderScript final : public CTriggeredGroupOrder {
 public:
  static const uint32_t kOnGiveOrderCallback;
  static const uint32_t kOnAtAreaCallback;
  static constexpr uint32_t kHold = CrcStringConst("HOLD");
  static constexpr uint32_t kFollow = CrcStringConst("FOLLOW");
  static constexpr uint32_t kHoldSteal = CrcStringConst("HOLD_STEAL");

  const char* GetClassName() const override { return "CGroupOrderScript"; }
  void ReadParam(const char* key, const char* value) override;
  // The gates; then the order on the trigger list ("UseTrigger") or at once.
  void Activate(bool on) override;

  bool OnGiveOrder();
  bool OnAtArea();

 private:
  uint32_t manual_trigger_ = 0;
};
