#pragma once
// The fully parameterised group order of a mission script: it fills its
// order record from every order key ("MoveType", the mode keys, the paths,
// the hostile locator, "UseEmplacedWeapon"), and each time it activates
// (its trigger list and delay, as every behaviour) it gives the order to
// its script group ("Group") with the area of control "AreaOfControl".
#include <cstdint>
#include <string>

#include "script/npc/behaviour/behavior.h"
#include "script/npc/order_params.h"

class CCustomOrder final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CCustomOrder"; }
  // The base keys, "Group", "AreaOfControl" and the order keys.
  void ReadParam(const char* key, const char* value) override;
  // The area is resolved, then the base's activation.
  void Activate(bool on) override;
  // The easy and hard gates; the order, named after this script, goes to
  // the group. False.
  bool OnActivate() override;
  // Nothing is saved, not even the base's fields.
  void Serialize(CBitStream&, int) override {}
  std::string DescribeState() const override;

  const COrderParams& Order() const { return order_; }
  uint32_t Group() const { return group_; }

 private:
  uint32_t group_ = 0;
  uint32_t area_ = 0;
  COrderParams order_;
};
