#pragma once
// The extended group order of a mission script: an order with the record's
// defaults, its area of control ("AreaOfControl") and its group ("Group"),
// given once enabled — at once, or when its trigger list holds
// ("UseTrigger"); it then disables itself. When the order has an area, the
// at-area callback runs once the group stands in it.
#include <cstdint>

#include "script/npc/behaviour/triggered_group_order.h"

class CGroupOrderScriptEx final : public CTriggeredGroupOrder {
 public:
  static const uint32_t kOnGiveOrderCallback;
  static const uint32_t kOnAtAreaCallback;

  CGroupOrderScriptEx();
  const char* GetClassName() const override { return "CGroupOrderScriptEx"; }
  // The base keys, then "AreaOfControl" and "Group".
  void ReadParam(const char* key, const char* value) override;
  // The order at once without "UseTrigger"; else when the trigger list holds
  // (no gates). The activated state is not kept.
  void Activate(bool on) override;

  // Names the order after this script, resolves its area, gives it to the
  // group and disables the script.
  bool OnGiveOrder();
  // The manual trigger named for the group's arrival is set.
  bool OnAtArea();

 private:
  uint32_t at_area_trigger_ = 0;
};
