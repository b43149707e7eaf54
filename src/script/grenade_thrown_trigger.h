#pragma once
// A grenade (or another thrown projectile) of a kind was thrown, and the
// throw's reported position lies on or in front of a plane: true from the
// throw until an AI actor's actions-cancelled message, a reset or a throw
// of another kind (each throw replaces the one kept).
#include <cstdint>

#include "core/math/math_types.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CAIGrenadeThrownTrigger final : public CEventExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CAIGrenadeThrownTrigger)
  // An offset of -1.0 (exactly) leaves the plane out.
  static constexpr float kNoPlane = -1.0f;

  // Without a normal the plane's normal is (0, 0, 1). Kinds are kept (and
  // compared) in their low 8 bits, as saved.
  static CTrigger Create(uint32_t kind_filter, const Vector3* plane_normal, float plane_offset);
  bool Evaluate(float step_seconds) override;
  // Any actor's cancelled actions forget the throw.
  void OnActorCancelled(const AIActionsCancelledMessage&) override { received_ = 0; }
  void OnGrenadeThrown(const CGrenadeThrownMessage& message) override;
  // Passes 4/5: the received bit; with it the throw's kind (8 bits) and
  // position; then the normal, the kind filter (8 bits) and the offset.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;

  bool Received() const { return received_ != 0; }
  uint32_t ThrownKind() const { return thrown_kind_; }
  const Vector3& ThrownPosition() const { return thrown_position_; }
  uint32_t KindFilter() const { return kind_filter_; }
  const Vector3& PlaneNormal() const { return plane_normal_; }
  float PlaneOffset() const { return plane_offset_; }

 private:
  explicit CAIGrenadeThrownTrigger(uint32_t kind_filter);

  uint8_t received_ = 0;
  // The kept throw: its first word, position and kind.
  uint32_t first_word_ = 0;
  Vector3 thrown_position_{0.0f, 0.0f, 0.0f};
  uint32_t thrown_kind_ = 0;
  uint32_t kind_filter_;
  Vector3 plane_normal_{0.0f, 0.0f, 1.0f};
  float plane_offset_ = kNoPlane;
};
