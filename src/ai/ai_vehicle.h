#pragma once
// The AI vehicle: the actor of a vehicle unit. It gives the vehicle a side, a
// threat list that it fills by scanning like a soldier (out to 10000, with no
// line-of-sight penalty), a field of view around its hull or turret, the
// action lists through which the vehicle actions drive and fire it, and a
// disabled state that takes it out of the fight for good once the vehicle is
// destroyed. Its block comes from MemAlloc and goes with the level.
#include <cstdint>

#include "ai/ai_actor.h"

class CAIAction;
class CVehicle;

class CAIVehicle : public CAIActor {
 public:
  // The field-of-view cosine of a vehicle with a turret node: it sees all
  // around.
  static constexpr float kTurretViewCone = -1.5f;
  // How far a vehicle senses.
  static constexpr float kScannerValue = 10000.0f;
  // The fire point's rise above the vehicle's position.
  static constexpr float kFirePointRise = 2.0f;
  // The clearance a point near the vehicle needs (FindClearPointNear).
  static constexpr float kClearPointClearance = 3.0f;

  CAIVehicle() : CAIActor(0u) {}
  // A new AI vehicle named by the hash (null without memory).
  static CAIVehicle* CreateNamed(uint32_t name_hash);
  const char* GetClassName() const override { return "CAIVehicle"; }
  int GetClassIndex() const override { return -1; }

  // Links the vehicle (both ways), clears the disabled state and sets the
  // threat list's no-line-of-sight-penalty sensing flag.
  void InitVehicle(CVehicle* vehicle);
  // Nothing while disabled; otherwise the actor's update.
  void Update(float dt) override;
  // The actor's share, then the disabled flag as one bit (passes 4 and 5).
  bool SerializeActor(CBitStream& stream, int pass) override;

  CAIActor* AsVehicle() override { return this; }
  bool IsReady(uint32_t) const override { return true; }
  // The vehicle's world position.
  Vector3 GetEyePosition() const override;
  // The same point: a vehicle has no body apart from itself.
  Vector3 GetBodyPosition() const override { return GetEyePosition(); }
  // The translation of the vehicle's local matrix.
  Vector3 GetPosition() const override;
  // The world position raised by kFirePointRise.
  Vector3 GetFirePoint() const;
  // The fire point, whoever looks.
  Vector3 GetShotOrigin() const { return GetFirePoint(); }
  float GetScannerValue() const { return kScannerValue; }
  // A vehicle can target an actor its side is hostile to.
  bool CanTarget(const CAIActor* other) const { return other != nullptr && other->IsHostileTo(this); }
  // Whether the flat direction from the eye to the point has a dot product
  // of at least the cosine with the reference: the given direction, else the
  // turret's first world axis (asked for, no facing override, a turret node)
  // or the hull's. The reference is used as it stands.
  bool IsInFieldOfView(const Vector3& point, float cosine, bool use_turret_axis, const Vector3* reference) const;
  // The point's height becomes the eye's.
  void AdjustAimHeight(Vector3& point) const { point.y = GetEyePosition().y; }
  // Disabled vehicles are dead and down.
  bool IsDead() const override { return disabled; }
  bool IsDown() const override { return disabled; }
  CAIThreatList& GetThreatList() { return threat_list; }
  // A physics ray (sight layer, point and normal) from the point (the fire
  // point when none) to the point hits nothing.
  bool IsLineClear(const Vector3& to, const Vector3* from) const;
  // The vehicle the actor drives, or null.
  CVehicle* GetVehicleObject() const;
  CVehicle* GetVehicle() const { return GetVehicleObject(); }
  // The vehicle has a second weapon whose shot timer runs.
  bool IsSecondWeaponBusy() const;
  // False when no navigation region holds the point (tolerance 2.0); true
  // when the region has no wall or its nearest wall is at least the
  // clearance away.
  static bool IsPointClear(const Vector3& point, float clearance);
  // The first point around `point` that is clear by kClearPointClearance:
  // five rings stepping away towards the vehicle, each swept first across
  // the quarter either side of that direction, then all round; the point
  // itself when none is.
  static Vector3 FindClearPointNear(const CAIVehicle& vehicle, const Vector3& point, float start_radius);

  // The vehicle is out of action for good: the HUD loses the unit, the
  // vehicle is destroyed, the threat list empties, the actions finish and
  // the actor stops being active. Runs once; a second call (also the one
  // that comes back through the vehicle's destruction) does nothing.
  static void OnDisabled(CAIVehicle* vehicle);
  bool IsDisabled() const { return disabled; }

  bool disabled = false;

 private:
  bool disabling_ = false;
};
