#pragma once
// The gunfire and grenade triggers. CBulletSoundTrigger hears soldiers fire
// (while their weapon's fire timer runs) within a horizontal radius of a
// listener: a core, the members of a script group, or a fixed point; the
// shooters heard are read by scripts as its units. CGrenadeDetectTrigger
// sees thrown projectiles of hostile soldiers fall within a radius of an
// observer (a core or a point), optionally only in front of it, and tells
// who threw them and their average position and velocity.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;

class CBulletSoundTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CBulletSoundTrigger)
  // A listening point and one shooter (none: any unit).
  static CTrigger Create(const Vector3& point, const CCore* shooter, float radius);
  static CTrigger CreateGroupToGroup(uint32_t listener_group, uint32_t shooter_group, float radius);
  static CTrigger CreateGroupToCore(uint32_t listener_group, const CCore* shooter, float radius);
  static CTrigger CreateCoreToGroup(const CCore* listener, uint32_t shooter_group, float radius);
  static CTrigger CreateCoreToCore(const CCore* listener, const CCore* shooter, float radius);
  bool Evaluate(float step_seconds) override;
  // Pass 2: listener core, listener group, shooter core, shooter group;
  // pass 4: radius squared and the point.
  void Serialize(CBitStream& stream, int pass) override;
  // The listener and radius squared (the shooters heard are not saved and
  // stay out of it).
  uint32_t GetChecksum() const override;
  void Reset() override;
  CCore* GetUnit() const override { return results_.FirstCore(); }
  CList<CCore*>* GetUnitList() override { return results_.Cores(); }
  const CUnitResultList& Results() const { return results_; }

 private:
  CBulletSoundTrigger(uint32_t listener, uint32_t listener_group, uint32_t shooter, uint32_t shooter_group,
                      float radius)
      : CExpression(true), listener_core_(listener), listener_group_(listener_group), shooter_core_(shooter),
        shooter_group_(shooter_group), radius_squared_(radius * radius) {}
  // Appends the shooters heard at the position; true when the shooter core
  // form heard its shooter.
  bool Listen(const Vector3& at);
  bool Heard(const CCore* shooter, const Vector3& at) const;
  Vector3 point_{0.0f, 0.0f, 0.0f};
  uint32_t listener_core_;
  uint32_t listener_group_;
  uint32_t shooter_core_;
  uint32_t shooter_group_;
  float radius_squared_;
  CUnitResultList results_;
};

class CGrenadeDetectTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CGrenadeDetectTrigger)
  static constexpr uint32_t kPointKind = 3;
  static CTrigger Create(const Vector3& point, float radius);
  static CTrigger CreateForCore(const CCore* core, uint32_t kind, float radius, bool facing_only);
  bool Evaluate(float step_seconds) override;
  // Pass 2 the core; pass 4: kind (8 bits), radius, facing only (1), point.
  void Serialize(CBitStream& stream, int pass) override;
  // The core, the kind and the radius (the throwers are not saved and stay
  // out of it).
  uint32_t GetChecksum() const override;
  void Reset() override;
  // The first thrower's script id, -1 for none.
  int32_t GetHandle() const override { return throwers_.empty() ? -1 : throwers_.front(); }
  // The throwers' script ids (a std::vector<int32_t>).
  const void* GetDetail() const override { return &throwers_; }
  Vector3 GetVectorA() const override { return average_velocity_; }
  Vector3 GetVectorB() const override { return average_position_; }
  const std::vector<int32_t>& Throwers() const { return throwers_; }

 private:
  CGrenadeDetectTrigger(uint32_t core, const Vector3& point, uint32_t kind, float radius, bool facing_only)
      : CExpression(true), core_(core), point_(point), kind_(kind), radius_(radius),
        facing_only_(facing_only ? 1 : 0) {}
  uint32_t core_;
  Vector3 point_;
  uint32_t kind_;
  std::vector<int32_t> throwers_;
  float radius_;
  uint8_t facing_only_;
  Vector3 average_velocity_{0.0f, 0.0f, 0.0f};
  Vector3 average_position_{0.0f, 0.0f, 0.0f};
};
