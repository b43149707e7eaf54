#pragma once
// The two fixed group orders of the NPC scripts, each given to its script
// group every time the behaviour fires:
//   COrderHoldStrict  holds the group strictly, along "Path" when given
//   COrderDespawn     sends the group off to leave the map ("Despawn" idle
//                     run), along "DespawnPath", walking with "Walk" 1
#include <cstdint>

#include "script/npc/behaviour/behavior.h"
#include "script/npc/order_params.h"

class COrderBehavior : public CBehavior {
 public:
  // Ordering script = this behaviour; the group manager gets the record.
  bool OnActivate() override;
  // Value passes only: the group name and the record's path (32 bits each).
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  const COrderParams& Order() const { return order_; }
  uint32_t Group() const { return group_; }

 protected:
  COrderParams order_;
  uint32_t group_ = 0;
};

class COrderHoldStrict final : public COrderBehavior {
 public:
  COrderHoldStrict();
  const char* GetClassName() const override { return "COrderHoldStrict"; }
  void ReadParam(const char* key, const char* value) override;
};

class COrderDespawn final : public COrderBehavior {
 public:
  COrderDespawn();
  const char* GetClassName() const override { return "COrderDespawn"; }
  void ReadParam(const char* key, const char* value) override;
  // COrderBehavior's, then one bit: set when the move type is not 2 (a set
  // bit reads back as move type 1).
  void Serialize(CBitStream& stream, int pass) override;
};
