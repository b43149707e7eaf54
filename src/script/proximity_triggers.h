#pragma once
// The proximity and locator triggers: units come near units, groups or
// named points. Distances are horizontal (x and z); radii are kept squared.
// The units found by the last evaluation are read by scripts through the
// unit and unit-list queries.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;

class CProximityTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CProximityTrigger)
  // Filter bit 0 skips units the subject does not count as hostile, bit 1
  // those it does (the any-unit form only).
  static constexpr uint32_t kSkipFriendly = 1;
  static constexpr uint32_t kSkipHostile = 2;

  // Each id is looked up as a core, a group and (the subject) a named point
  // at once; every form found takes part.
  static CTrigger Create(uint32_t subject_id, float radius, uint32_t object_id);
  // The subject core against every other spawned unit, filtered.
  static CTrigger CreateForCore(const CCore* core, float radius, uint32_t filter);
  // Within: dx² + dz² below the radius squared.
  bool Evaluate(float step_seconds) override;
  // Pass 2: object core, subject core, subject point, object group,
  // subject group; pass 4: filter (8 bits), radius squared (32).
  void Serialize(CBitStream& stream, int pass) override;
  // The point, the cores, radius squared and the filter.
  uint32_t GetChecksum() const override;
  void Reset() override;
  CCore* GetUnit() const override { return results_.FirstCore(); }
  CList<CCore*>* GetUnitList() override { return results_.Cores(); }
  const CUnitResultList& Results() const { return results_; }

 private:
  CProximityTrigger() : CExpression(true) {}
  void SubjectCorePass(const CCore& subject);
  void SubjectGroupPass(const CScriptGroup& subject);
  void SubjectPointPass(const Vector3& point);
  uint32_t subject_core_ = 0;
  uint32_t subject_point_ = 0;
  uint32_t subject_group_ = 0;
  float radius_squared_ = 0.0f;
  uint32_t object_core_ = 0;
  uint32_t object_group_ = 0;
  uint32_t filter_ = 0;
  CUnitResultList results_;
};

class CLocatorTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CLocatorTrigger)
  // Every unit of the spawn manager.
  static CTrigger Create(const Vector3& point, uint32_t flag, float radius);
  static CTrigger CreateAtNamedPoint(uint32_t point_name, uint32_t flag, float radius);
  // One unit.
  static CTrigger CreateForCore(const Vector3& point, const CCore* core, float radius);
  static CTrigger CreateForCoreAtNamedPoint(uint32_t point_name, const CCore* core, float radius);
  // Within: dx² + dz² not above the radius squared, from body positions.
  bool Evaluate(float step_seconds) override;
  // Pass 2 the core; pass 4 the flag (8 bits), the point, radius squared.
  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetChecksum() const override;
  void Reset() override;
  CCore* GetUnit() const override { return results_.FirstCore(); }
  CList<CCore*>* GetUnitList() override { return results_.Cores(); }
  Vector3 GetVectorA() const override { return point_; }

 private:
  CLocatorTrigger(const Vector3& point, uint32_t core, uint32_t flag, float radius)
      : CExpression(true), point_(point), core_(core), flag_(flag), radius_squared_(radius * radius) {}
  Vector3 point_;
  uint32_t core_;
  uint32_t flag_;
  float radius_squared_;
  CUnitResultList results_;
};
