#pragma once
// The least of the unit triggers the combat behaviours wait on, until the
// combat triggers are built in full: each names its unit by its core's
// entity id and is saved with it.
//   CBusyTrigger       true while the unit's AI actor runs a foreground
//                      action
//   CThreatTrigger     true while the unit's AI actor has a primary target;
//                      its unit query answers that target's core
//   COutOfAmmoTrigger  true while the unit is out of ammunition: never true
//                      until the ammunition reports come
//   CLocatorTrigger    true while the unit stands within the radius of a
//                      point
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/unit_triggers.h"

class CBusyTrigger final : public CUnitWordTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CBusyTrigger");
  // `team_flag` is kept with the trigger; the least form watches the unit
  // alone.
  static CTrigger Create(const CCore* core, uint32_t team_flag);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CBusyTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;

 private:
  CBusyTrigger(uint32_t word, uint32_t team_flag) : CUnitWordTrigger(word), team_flag_(team_flag != 0 ? 1 : 0) {}
  uint8_t team_flag_;
};

class CThreatTrigger final : public CUnitWordTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CThreatTrigger");
  static CTrigger Create(const CCore* core);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CThreatTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  // The core of the threat the last evaluation found, or null.
  CCore* GetUnit() const override;
  // The watched unit's core.
  CCore* WatchedUnit() const { return CUnitWordTrigger::GetUnit(); }

 private:
  explicit CThreatTrigger(uint32_t word) : CUnitWordTrigger(word) {}
  uint32_t threat_ = 0;  // entity id; found again by the next evaluation
};

class COutOfAmmoTrigger final : public CUnitWordTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("COutOfAmmoTrigger");
  static CTrigger Create(const CCore* core);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "COutOfAmmoTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;

 private:
  explicit COutOfAmmoTrigger(uint32_t word) : CUnitWordTrigger(word) {}
};

class CLocatorTrigger final : public CUnitWordTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CLocatorTrigger");
  static CTrigger Create(const CCore* core, const Vector3& point, float radius);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CLocatorTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  // Pass 4 the point and the radius after the unit (pass 5 reads them).
  void Serialize(CBitStream& stream, int pass) override;
  Vector3 GetVectorA() const override { return point_; }
  float GetFloatValue() const override { return radius_; }

 private:
  CLocatorTrigger(uint32_t word, const Vector3& point, float radius)
      : CUnitWordTrigger(word), point_(point), radius_(radius) {}
  Vector3 point_;
  float radius_;
};
