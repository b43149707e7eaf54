#pragma once
// The triggers of where the player points or looks, or which way a soldier
// faces.
//   CCursorLocatorTrigger     the command cursor would place the player's
//                             fire team on a named point: each member's
//                             formation place for a move to the cursor lies
//                             within the radius of his place for a move to
//                             the point (worked out once, at creation);
//                             tested every 0.3 s of evaluated time
//   CFacingDirectionTrigger   a live, active soldier looks along a direction
//                             (within a cosine); made only by a load
//   CCameraDirectionTrigger   the view looks towards a point
//   CFireSectorTargetTrigger  the fire-sector cursor aims at a point
// The cursor, camera and fire-sector triggers read this console's own view
// and cursors: they answer false in a multiplayer game, so a trigger they
// drive never makes the consoles' scripts part ways.
#include <cstdint>

#include "core/math/math_types.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CAITeam;
class CCore;
struct CNamedPoint;

// The places the fire team's members in slots 4, 3, 1 and 2 would take
// after a move to the destination, in that order; bit k of `present` is set
// for each slot the layout holds (a slot without a member is none). False
// for no team or no layout.
bool ResolveFireTeamPlaces(const CAITeam* team, const Vector3& destination, Vector3 (&places)[4], uint8_t& present);

class CCursorLocatorTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CCursorLocatorTrigger)
  static constexpr int kPlaces = 4;
  static constexpr int kMemberScripts = 8;
  // The fire-team slot of each stored place and member script.
  static constexpr int32_t kSlots[kPlaces] = {4, 3, 1, 2};
  // The test runs once this much evaluated time has gathered.
  static constexpr float kTestInterval = 0.3f;
  // The region kind that takes any region.
  static constexpr int32_t kAnyRegion = 6;
  // The interface-lock index of the confirm action asked while the command
  // cursor is up: the cursor is being confirmed, the test waits.
  static constexpr uint32_t kConfirmLockIndex = 6;

  static CTrigger Create(const CNamedPoint* point, int32_t region_kind, float radius);
  static CTrigger CreateByName(uint32_t point_name, int32_t region_kind, float radius);
  bool Evaluate(float step_seconds) override;
  // Passes 2/3: the eight member scripts (first team slots 4, 3, 1, 2, then
  // the second's). Passes 4/5: the point's name hash, r², the four places,
  // the accumulator, the value (1 bit), then the region kind (32 bits) and
  // which places the layout held (4 bits).
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {
    point_name_ = 0;
    radius_squared_ = 0.0f;
  }

  uint32_t PointName() const { return point_name_; }
  int32_t RegionKind() const { return region_kind_; }
  float RadiusSquared() const { return radius_squared_; }
  float Accumulator() const { return accumulator_; }
  bool CachedValue() const { return value_ != 0; }
  const Vector3& Place(int k) const { return places_[k]; }
  uint8_t PresentPlaces() const { return present_; }
  int32_t MemberScriptId(int k) const { return member_scripts_[k]; }

 private:
  CCursorLocatorTrigger(uint32_t point_name, const Vector3* point, int32_t region_kind, float radius);

  int32_t region_kind_ = kAnyRegion;
  uint32_t point_name_ = 0;
  Vector3 places_[kPlaces] = {};
  float radius_squared_ = 0.0f;
  float accumulator_ = 0.0f;
  uint8_t value_ = 0;
  uint8_t present_ = 0;
  int32_t member_scripts_[kMemberScripts] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class CFacingDirectionTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CFacingDirectionTrigger)
  // -1.0 (exactly) takes any direction.
  static constexpr float kAnyDirection = -1.0f;

  CFacingDirectionTrigger(const CCore* core, const Vector3& direction, float min_cos);
  bool Evaluate(float step_seconds) override;
  // Passes 2/3: the unit; 4/5: the direction and the cosine.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {
    core_ = 0;
    min_cos_ = 0.0f;
  }
  const Vector3& Direction() const { return direction_; }
  float MinCos() const { return min_cos_; }

 private:
  uint32_t core_;
  Vector3 direction_;
  float min_cos_;
};

// What the camera and fire-sector triggers share: a point and a cosine.
class CPointDirectionTrigger : public CExpression {
 public:
  // Passes 4/5: the point (three floats) and the cosine.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override { min_cos_ = 0.0f; }
  const Vector3& Point() const { return point_; }
  float MinCos() const { return min_cos_; }

 protected:
  CPointDirectionTrigger(const Vector3& point, float min_cos) : CExpression(true), point_(point), min_cos_(min_cos) {}
  // From the eye, the point lies within the cosine of the direction.
  bool PointWithin(const Vector3& eye, Vector3 direction) const;

  Vector3 point_;
  float min_cos_;
};

class CCameraDirectionTrigger final : public CPointDirectionTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCameraDirectionTrigger)
  static CTrigger Create(const Vector3& point, float min_cos);
  bool Evaluate(float step_seconds) override;

 private:
  using CPointDirectionTrigger::CPointDirectionTrigger;
};

class CFireSectorTargetTrigger final : public CPointDirectionTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CFireSectorTargetTrigger)
  static CTrigger Create(const Vector3& point, float min_cos);
  bool Evaluate(float step_seconds) override;

 private:
  using CPointDirectionTrigger::CPointDirectionTrigger;
};
