#pragma once
// The civilian behaviours' base and the civilian idle group, in the least
// form the civilian script needs: the settings that decide which reactions
// a held civilian arms ("Emotions", "Reactions", "Disrupt", a side mask),
// the list of civilians a behaviour holds (joined and left), and the idle
// group's hiding and flight points. The level records' own parameters and
// activations come with the civilian behaviours themselves; until then the
// idle group says once in the verbose log that it is a least.
#include <cstdint>
#include <vector>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "script/npc/behaviour/behavior.h"

class CAISoldier;
class CCivIdle;
class CCore;

class CCivBehavior : public CBehavior {
 public:
  const char* GetClassName() const override { return "CCivBehavior"; }
  // "Emotions", "Reactions", "Disrupt" (0 or not), then the base keys.
  void ReadParam(const char* key, const char* value) override;

  virtual CCivIdle* AsCivIdle() { return nullptr; }
  const CCivIdle* AsCivIdle() const { return const_cast<CCivBehavior*>(this)->AsCivIdle(); }

  bool Emotions() const { return emotions_ != 0; }
  bool Reactions() const { return reactions_ != 0; }
  bool Disrupt() const { return disrupt_ != 0; }
  void SetSettings(bool emotions, bool reactions, bool disrupt);
  // Whether the behaviour decides the side mask of the civilians it holds.
  bool HasSideMask() const { return has_side_mask_ != 0; }
  uint32_t GetSideMask() const { return side_mask_; }
  void SetSideMask(uint32_t mask) {
    side_mask_ = mask;
    has_side_mask_ = 1;
  }

  // A civilian's core joins or leaves the behaviour (a core joins once).
  virtual void OnUnitJoined(CCore* core);
  virtual void OnUnitLeft(CCore* core);
  void OnCivilianJoined(CCore* core) { OnUnitJoined(core); }
  void OnCivilianLeft(CCore* core) { OnUnitLeft(core); }
  const std::vector<CCore*>& Civilians() const { return civilians_; }

 private:
  std::vector<CCore*> civilians_;
  uint8_t emotions_ = 1;
  uint8_t reactions_ = 1;
  uint8_t disrupt_ = 0;
  uint8_t has_side_mask_ = 0;
  uint32_t side_mask_ = 0;
};

// A point with the direction a civilian faces there.
struct CCivPlacePoint {
  Vector3 point{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 1.0f};
};

class CCivIdle : public CCivBehavior {
 public:
  CCivIdle();
  const char* GetClassName() const override { return "CCivIdle"; }
  CCivIdle* AsCivIdle() override { return this; }

  void AddHidePoint(const CCivPlacePoint& place) { hide_points_.push_back(place); }
  void AddFleePoint(const CCivPlacePoint& place) { flee_points_.push_back(place); }
  const std::vector<CCivPlacePoint>& HidePoints() const { return hide_points_; }

  // The hiding point nearest the soldier that lies farther than 0.9 from
  // every avoided position and that no other civilian of the group heads
  // for; false when none does.
  bool FindHidingSpot(const CAISoldier* soldier, const CList<Vector3>& avoid, Vector3& point,
                      Vector3& direction) const;
  // The flight point farthest from the civilian's core; false without one.
  bool ChooseFleePoint(const CCore* core, Vector3& point, Vector3& direction) const;

 private:
  std::vector<CCivPlacePoint> hide_points_;
  std::vector<CCivPlacePoint> flee_points_;
};
