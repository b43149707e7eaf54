#pragma once
// The trigger that a level's expression records put before their condition
// when it holds only at some difficulty levels: its value is fixed when it is
// made, from the three flags and the difficulty the player chose.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CDifficultyTrigger final : public CExpression {
 public:
  // True when `for_level0` is set and the difficulty is 0, `for_levels1_and2`
  // is set and it is 1 or 2, or `for_option_flag` is set and the script
  // manager's cheat flag is set.
  CDifficultyTrigger(bool for_level0, bool for_levels1_and2, bool for_option_flag);

  static CTrigger Create(bool for_level0, bool for_levels1_and2, bool for_option_flag);
  static CExpression* CreateForLoad(CBitStream& stream);

  void Serialize(CBitStream& stream, int pass) override;
  bool Evaluate(float) override { return value_ != 0; }
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}
  bool Value() const { return value_ != 0; }

  static constexpr uint32_t kTypeHash = CrcStringConst("CDifficultyTrigger");

 private:
  CDifficultyTrigger() : CExpression(true) {}

  uint8_t value_ = 0;
};
