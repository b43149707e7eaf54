#pragma once
// CExplosionTrigger: true while a recent explosion (recent_explosions.h)
// matches its filters: its kind (13 takes any), the unit or group whose
// explosion it was, and its reach: the explosion's squared radius plus the
// trigger's is more than the squared distance to the watched centre. The
// centre is a fixed point, a unit (then the line from the blast to his
// weapon must be clear) or every member of a script group in turn.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;
struct CRecentExplosion;

class CExplosionTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CExplosionTrigger)
  static constexpr int32_t kAnyKind = 13;

  static CTrigger CreateForGroup(uint32_t target_group, float radius, int32_t kind);
  static CTrigger CreateForGroupFrom(uint32_t target_group, float radius, int32_t kind, const CCore* source);
  static CTrigger CreateForUnitFromGroup(const CCore* target, float radius, int32_t kind, uint32_t source_group);
  // A null source takes an explosion of anyone.
  static CTrigger CreateForUnitFrom(const CCore* target, float radius, int32_t kind, const CCore* source);
  static CTrigger CreateAtPoint(const Vector3& centre, float radius, int32_t kind);

  bool Evaluate(float step_seconds) override;
  // Pass 2: target unit, source unit, target group, source group; pass 4:
  // the centre (only without a target unit), the squared radius, the kind
  // (4 bits). The load reads the centre by the target's presence bit, so
  // a target that no longer resolves never misaligns the stream.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;

  const Vector3& Centre() const { return centre_; }
  float RadiusSquared() const { return radius_squared_; }
  int32_t Kind() const { return kind_; }
  uint32_t TargetId() const { return target_; }

 private:
  CExplosionTrigger(uint32_t target, uint32_t target_group, float radius, int32_t kind, uint32_t source,
                    uint32_t source_group)
      : CExpression(true), target_(target), target_group_(target_group), radius_squared_(radius * radius),
        kind_(kind), source_(source), source_group_(source_group) {}
  // The record passes the kind, source and range filters at the centre.
  bool Accepts(CRecentExplosion& record) const;
  // Nothing blocks the line from the blast to the watched actor.
  static bool ReachesActor(const CRecentExplosion& record, const CCore* unit, const Vector3& centre);
  // The first record that passes the filters and reaches the unit (none:
  // the centre itself).
  bool AnyRecordReaches(const CCore* unit);

  Vector3 centre_{0.0f, 0.0f, 0.0f};
  uint32_t target_;
  uint32_t target_group_;
  float radius_squared_;
  int32_t kind_;
  uint32_t source_;
  uint32_t source_group_;
  // Set by the reference pass's read: the saved trigger had a target, so
  // the value pass holds no centre.
  bool loaded_with_target_ = false;
};
