#pragma once
// The combat-state triggers: a unit (or a member of a script group) has a
// primary threat, is pinned, is engaged; a soldier's strength will run out
// within a time. Units are kept by their cores' entity ids, groups by their
// ids; the units found by the last evaluation are read by scripts through
// the unit and unit-list queries. The casualties trigger is in
// casualties_trigger.h.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CAIActor;
class CCore;

// The layout the threat, pinned and engaged triggers share: one core or one
// group, and the result core and list of the last evaluation.
class CCombatStateTrigger : public CExpression {
 public:
  // Passes 2/3: the core reference and, without a core, the group id.
  void Serialize(CBitStream& stream, int pass) override;
  // The core, the group and its members' ids; the results are not saved
  // and stay out of it.
  uint32_t GetChecksum() const override;
  void Reset() override;
  CCore* GetUnit() const override { return FindUnitCore(result_core_); }
  CList<CCore*>* GetUnitList() override { return results_.Cores(); }
  uint32_t WatchedCore() const { return core_; }
  uint32_t WatchedGroup() const { return group_; }

 protected:
  CCombatStateTrigger(uint32_t core, uint32_t group) : CExpression(true), core_(core), group_(group) {}
  uint32_t core_;
  uint32_t group_;
  uint32_t result_core_ = 0;
  CUnitResultList results_;
};

class CThreatTrigger final : public CCombatStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CThreatTrigger)
  static CTrigger Create(const CCore* core);
  static CTrigger CreateForGroup(uint32_t group_id);
  // The target cores of the threat lists walked; true once some list has a
  // primary target, whose core becomes the result core.
  bool Evaluate(float step_seconds) override;

 private:
  CThreatTrigger(uint32_t core, uint32_t group) : CCombatStateTrigger(core, group) {}
};

// The command record a soldier answers to: its fire team's, or its own.
bool IsCommandRecordPinned(const CAIActor& soldier);
bool IsCommandRecordEngaged(const CAIActor& soldier);

class CPinnedTrigger final : public CCombatStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CPinnedTrigger)
  static CTrigger Create(const CCore* core);
  static CTrigger CreateForGroup(uint32_t group_id);
  bool Evaluate(float step_seconds) override;

 private:
  CPinnedTrigger(uint32_t core, uint32_t group) : CCombatStateTrigger(core, group) {}
};

class CEngagedTrigger final : public CCombatStateTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CEngagedTrigger)
  static CTrigger Create(const CCore* core);
  static CTrigger CreateForGroup(uint32_t group_id);
  bool Evaluate(float step_seconds) override;

 private:
  CEngagedTrigger(uint32_t core, uint32_t group) : CCombatStateTrigger(core, group) {}
};

class CDeathImminentTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CDeathImminentTrigger)
  static CTrigger Create(const CCore* core, float seconds);
  // True while the soldier loses strength fast enough to reach 0 within the
  // seconds.
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}

 private:
  CDeathImminentTrigger(uint32_t core, float seconds) : CExpression(true), seconds_(seconds), core_(core) {}
  float seconds_;
  uint32_t core_;
};
