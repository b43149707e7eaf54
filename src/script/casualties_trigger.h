#pragma once
// The casualties trigger: true once the casualties of a script group or a
// faction exceed a limit (greater than, not equal). For a group it counts
// the member units whose AI actor is down or dead; for a faction it reads
// the score keeper's statistics of that faction (the down count when it
// counts immobile units only, the dead count otherwise). A name that is
// neither counts nothing, so the trigger never turns true.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CCasualitiesTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CCasualitiesTrigger");
  static CTrigger Create(uint32_t watch_name, int32_t limit, bool group, bool immobile_only);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CCasualitiesTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  int32_t GetIntValue() const override { return Count(); }

  // The casualties counted now.
  int32_t Count() const;

 private:
  CCasualitiesTrigger(uint32_t watch_name, int32_t limit, bool group, bool immobile_only)
      : CExpression(true), watch_(watch_name), limit_(limit), group_(group ? 1 : 0),
        immobile_only_(immobile_only ? 1 : 0) {}
  uint32_t watch_;
  int32_t limit_;
  uint8_t group_;
  uint8_t immobile_only_;
};
