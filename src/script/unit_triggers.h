#pragma once
// The least of the casualty triggers the NPC scripts and behaviours wait on,
// until the casualty evacuation is built: each names its unit by one word (a
// core's entity id or a script id) and is saved with it.
//   CPickUpTrigger      the casualty of the script id was picked up: never
//                       true until the casualty evacuation reports it
//   CCasevacTrigger     the core was delivered for treatment: never true
//                       until the casualty evacuation reports it
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CCore;

// A registered trigger over one word naming its unit.
class CUnitWordTrigger : public CExpression {
 public:
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  CCore* GetUnit() const override;
  uint32_t Word() const { return word_; }

 protected:
  explicit CUnitWordTrigger(uint32_t word) : CExpression(true), word_(word) {}
  uint32_t word_;
};

class CPickUpTrigger final : public CUnitWordTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CPickUpTrigger");
  static CTrigger Create(int32_t script_id);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CPickUpTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  CCore* GetUnit() const override { return nullptr; }
  bool Evaluate(float step_seconds) override;

 private:
  explicit CPickUpTrigger(uint32_t word) : CUnitWordTrigger(word) {}
};

class CCasevacTrigger final : public CUnitWordTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CCasevacTrigger");
  static CTrigger Create(const CCore* core);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CCasevacTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;

 private:
  explicit CCasevacTrigger(uint32_t word) : CUnitWordTrigger(word) {}
};
