#pragma once
// The extended group order of a mission script: an order with the record's
// defaults, its area of control ("AreaOfControl") and its group ("Group"),
// given once enabled — at once, or when its trigger list holds
// ("UseTrigger"); it then disables itself. When the order has an area, the
// at-area callback runs once the group stands in it.
#include <cstdint>
#include <string>

#include "script/npc/behaviour/behavior.h"
#include "script/npc/order_params.h"
#include "script/trigger.h"

class CGroupOrderScriptEx final : public CBehavior {
 public:
  static const uint32_t kOnGiveOrderCallback;
  static const uint32_t kOnAtAreaCallback;

  CGroupOrderScriptEx();
  const char* GetClassName() const override { return "CGroupOrderScriptEx"; }
  // The base keys, then "AreaOfControl" and "Group".
  void ReadParam(const char* key, const char* value) override;
  // Enabling activates (no gates); disabling does nothing.
  void OnEnabledChanged(bool enabled) override;
  // The order at once without "UseTrigger"; else when the trigger list holds.
  // The activated state is not kept.
  void Activate(bool on) override;
  // Nothing is saved, not even the base's fields.
  void Serialize(CBitStream&, int) override {}

  // Names the order after this script, resolves its area, gives it to the
  // group and disables the script.
  bool OnGiveOrder();
  // The manual trigger named for the group's arrival is set.
  bool OnAtArea();
  std::string DescribeState() const override;

  const COrderParams& Order() const { return order_; }
  uint32_t Group() const { return group_; }

 private:
  CTrigger order_trigger_;
  uint32_t area_ = 0;
  uint32_t at_area_trigger_ = 0;
  uint32_t group_ = 0;
  COrderParams order_;
};
