#pragma once
// The moves to a named level point.
//
// CMoveToPoint ("[CMoveToPointDescriptor]"): plays an optional lead-in
// animation, runs its unit to a named level point, plays an optional
// animation there and, with "StayActiveOnDestination" 1, starts a script.
// Its callbacks are virtual, so a derived kind may replace them.
#include <cstdint>

#include "script/npc/behaviour/npc_behavior.h"

struct CNamedPoint;

class CMoveToPoint : public CNPCBehavior {
 public:
  static const uint32_t kOnMoveCallback;
  static const uint32_t kOnAnimateCallback;
  static const uint32_t kOnChangeCallback;
  static const uint32_t kOnDeactivateCallback;
  static const uint32_t kOnPrefixAnimationCallback;
  static constexpr size_t kTextCapacity = 80;

  CMoveToPoint();
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  // The point by name (false, with a log line, when there is none), then
  // the script and the unit.
  bool OnActivate() override;

  virtual bool OnMove();
  virtual bool OnAnimate();
  virtual bool OnChange();
  virtual bool OnDeactivate();
  virtual bool OnPrefixAnimation();

  const char* Animation() const { return animation_; }
  const char* PrefixAnimation() const { return prefix_animation_; }
  bool StaysActive() const { return stay_active_ != 0; }
  int32_t ScriptIdToStart() const { return script_id_; }

 private:
  CEntityScript* UnitScript() const;
  void PlayUnlessNone(const char* text);

  const CNamedPoint* named_point_ = nullptr;
  int32_t script_id_ = -1;
  uint32_t point_name_ = 0;
  uint32_t script_ = 0;
  char animation_[kTextCapacity];
  uint8_t stay_active_ = 0;
  char prefix_animation_[kTextCapacity];
};

// CTeleport ("[CTeleportDescriptor]"): once its unit is idle, puts it at a
// named level point facing the point's direction, then starts a script.
class CTeleport : public CNPCBehavior {
 public:
  static const uint32_t kOnTeleportCallback;
  static const uint32_t kOnChangeCallback;

  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  // The readiness, then the unit's busy condition, held under the
  // callbacks' NOT.
  std::vector<CTrigger*> HeldConditions() override {
    return HeldConditionsOf(CNPCBehavior::HeldConditions(), {&busy_});
  }
  bool OnActivate() override;

  virtual bool OnTeleport();
  virtual bool OnChange();

  int32_t ScriptIdToStart() const { return script_id_; }
  uint32_t Teleports() const { return teleports_; }

 private:
  const CNamedPoint* named_point_ = nullptr;
  int32_t script_id_ = -1;
  uint32_t point_name_ = 0;
  uint32_t script_ = 0;
  CTrigger busy_;
  uint32_t teleports_ = 0;
};
