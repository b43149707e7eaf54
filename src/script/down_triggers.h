#pragma once
// The down, damage and threat triggers: a unit, a script group or a placed
// object is down; a vehicle has taken a given damage; a soldier of a side
// changed health state; a downed comrade lies near; the structure a soldier
// stands in is failing; an enemy flanks a soldier. Units are kept by their
// cores' entity ids, groups by their ids.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;

class CDownTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CDownTrigger)
  static CTrigger CreateForCore(const CCore* core);
  static CTrigger CreateForGroup(uint32_t group_id);
  static CTrigger CreateForObject(uint32_t object_hash);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override { return CExpression::GetChecksum() ^ core_; }
  void Reset() override;
  CCore* GetUnit() const override { return FindUnitCore(core_); }

  // Each answers the trigger's value: a core whose AI actor is neither a
  // soldier nor a vehicle (or has none) keeps the value it had.
  virtual bool IsCoreDown();
  virtual bool IsGroupDown();
  virtual bool IsObjectDown();

 private:
  CDownTrigger(uint32_t core, uint32_t group, uint32_t object)
      : CExpression(true), core_(core), group_(group), object_hash_(object) {}
  uint32_t core_;
  uint32_t group_;
  uint32_t object_hash_;
};

class CVehicleDamageTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CVehicleDamageTrigger)
  // A negative threshold leaves its tally out. The saved form keeps each in
  // 16 bits: thresholds beyond -32768..32767 are refused by the data tool.
  static CTrigger Create(const CCore* core, int32_t threshold1, int32_t threshold2, int32_t threshold3);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override;
  void Reset() override;
  int32_t Threshold(int i) const { return thresholds_[i]; }

 private:
  CVehicleDamageTrigger(uint32_t core, int32_t t1, int32_t t2, int32_t t3)
      : CExpression(true), core_(core), thresholds_{t1, t2, t3} {}
  uint32_t core_;
  int32_t thresholds_[3];
};

class CSoldierDamageTrigger final : public CEventExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CSoldierDamageTrigger)
  static CTrigger Create(uint32_t watched_side);
  bool Evaluate(float) override { return received_ != 0; }
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  void OnActorCancelled(const AIActionsCancelledMessage& message) override;
  // A soldier's health state changed: kept when of the watched side.
  void OnAIUnitEvent(const CAIUnitEventMessage& message) override;
  // The unit of the last matching health change, by its core's entity id.
  CCore* GetUnit() const override { return FindUnitCore(unit_); }

 private:
  explicit CSoldierDamageTrigger(uint32_t side) : CEventExpression(true), watched_side_(side) {}
  uint8_t received_ = 0;
  uint32_t unit_ = 0;
  uint32_t event_side_ = 0;
  uint32_t watched_side_;
};

class CNearDownedTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CNearDownedTrigger)
  static CTrigger Create(const CCore* core, float radius, uint16_t side);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  CCore* GetUnit() const override { return found_.FirstCore(); }
  CList<CCore*>* GetUnitList() override { return found_.Cores(); }

 private:
  CNearDownedTrigger(uint32_t core, float radius, uint16_t side)
      : CExpression(true), side_(side), core_(core), radius_(radius) {}
  uint16_t side_;
  uint32_t core_;
  float radius_;
  CUnitResultList found_;
};

class CCoverTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CCoverTrigger)
  static CTrigger Create(const CCore* core, float threshold_percent);
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;

 private:
  CCoverTrigger(uint32_t core, float threshold) : CExpression(true), core_(core), threshold_(threshold) {}
  uint32_t core_;
  float threshold_;
};

class CFlankedTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CFlankedTrigger)
  static constexpr float kPeriod = 0.4f;
  static CTrigger Create(const CCore* core);
  bool Evaluate(float step_seconds) override;
  // Passes 2/3 the core; passes 4/5 the countdown and the period, so a
  // loaded run tests on the same steps as the saved one.
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override { return CExpression::GetChecksum() ^ core_; }
  void Reset() override;
  // The enemy found by the last test, by its core.
  CCore* GetUnit() const override { return FindUnitCore(flanker_); }
  float Countdown() const { return countdown_; }

 private:
  explicit CFlankedTrigger(uint32_t core) : CExpression(true), core_(core) {}
  uint32_t core_;
  float countdown_ = kPeriod;
  float period_ = kPeriod;
  uint32_t flanker_ = 0;
};
