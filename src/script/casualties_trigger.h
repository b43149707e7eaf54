#pragma once
// The casualties trigger: true once a count of casualties exceeds a
// threshold (greater than, not equal). The mode's first flag found decides
// what is counted:
//   4   a faction's statistic in the score keeper: the incapacitated
//       friendlies when it counts current casualties only, else the killed
//       friendlies (-1 for a faction without statistics);
//   8   the members of a script group that are down or dead, plus their
//       losses when not current only;
//   16  the same over every core of the spawn manager on one side.
// Any other mode counts 0.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCasualitiesTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CCasualitiesTrigger)
  static constexpr uint32_t kModeStatistics = 4;
  static constexpr uint32_t kModeGroup = 8;
  static constexpr uint32_t kModeSide = 16;

  // `id`: the faction (mode 4) or the group id (mode 8).
  static CTrigger Create(int32_t threshold, uint32_t mode, uint32_t id, bool current_only);
  static CTrigger CreateForSide(int32_t threshold, uint32_t mode, uint16_t side, bool current_only);
  bool Evaluate(float) override { return Count() > threshold_; }
  // Pass 4: threshold (16 bits), mode (16), id (32), side (16), current
  // only (1); pass 5 reads them.
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override;
  void Reset() override;
  int32_t GetIntValue() const override { return Count(); }
  CList<CCore*>* GetUnitList() override { return &units_; }

  // The casualties counted now.
  int32_t Count() const;

 private:
  CCasualitiesTrigger(int32_t threshold, uint32_t mode, uint32_t id, uint16_t side, bool current_only)
      : CExpression(true), threshold_(threshold), mode_(mode), id_(id), side_(side),
        current_only_(current_only ? 1 : 0) {}
  int32_t threshold_;
  uint32_t mode_;
  uint32_t id_;
  uint16_t side_;
  uint8_t current_only_;
  // Kept for the unit-list query; nothing fills it.
  CList<CCore*> units_;
};
