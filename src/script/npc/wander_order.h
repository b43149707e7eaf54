#pragma once
// The group AI's order that makes a member wander; set up with the order
// name "Wander_Run" it runs. The order tree follows the order with the
// highest score for a member; wandering always scores 1.
#include <cstdint>

#include "script/npc/order_params.h"

class CWanderOrder {
 public:
  void SetUp(uint32_t order_name) { running = order_name == kIdleWanderRun; }
  float GetScore(const void* member) const {
    (void)member;
    return 1.0f;
  }
  bool running = false;
};
