#pragma once
// The base of the group orders that wait on their own trigger list: an
// order record, its script group and area of control. Enabling activates
// it; it gives its order at once without "UseTrigger", else once the list
// holds. Only the order's trigger is saved (a reference in the reference
// passes: the loaded order holds the very condition the saved one held, after
// its order was given too); not even the behaviour base's fields are.
#include <cstdint>
#include <string>

#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/order_params.h"
#include "script/trigger.h"

class CTriggeredGroupOrder : public CBehavior {
 public:
  void OnEnabledChanged(bool enabled) override {
    if (enabled) Activate(true);
  }
  void Serialize(CBitStream& stream, int pass) override { SerializeHeldConditions(stream, pass); }
  std::vector<CTrigger*> HeldConditions() override { return {&order_trigger_}; }
  std::string DescribeState() const override { return DescribeOrder(group_, order_); }

  const COrderParams& Order() const { return order_; }
  // The list's trigger the order waits on (or waited on); empty before.
  const CTrigger& HeldTrigger() const { return order_trigger_; }
  uint32_t Group() const { return group_; }

 protected:
  // Runs `give_order` now without "UseTrigger"; else schedules the callback
  // (the order's giving) on a fresh trigger of the list.
  template <class Order>
  void GiveNowOrOnTrigger(Order& self, bool (Order::*give_order)(), uint32_t callback) {
    if (!UsesTrigger()) {
      (self.*give_order)();
      return;
    }
    ReplaceHeldTrigger(order_trigger_, BuildListTrigger());
    ScheduleCallback(callback, order_trigger_, 0.0f);
  }

  CTrigger order_trigger_;
  uint32_t area_ = 0;
  uint32_t group_ = 0;
  COrderParams order_;
};
