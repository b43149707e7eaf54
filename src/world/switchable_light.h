#pragma once
// A light of the level that a soldier switches on by hand: while it is off
// its point is a special-action target of the command cursor, so a special
// move order sends a soldier there first (the cursor queues him to walk to
// it) and the light comes on when he arrives. The level's lights are listed
// here; the level teardown empties the list.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/math_types.h"
#include "input/order_cursors.h"

struct DynamicLight;

class CSwitchableLight final : public CCursorTargetOwner {
 public:
  // The cursor target ids of the lights start here, clear of the ids the
  // level's game-mode objects and script targets take.
  static constexpr int32_t kFirstTargetId = 30000;
  // The soldier is sent within this reach of the light's point; the
  // cursor's reference point must lie this near it.
  static constexpr float kReach = 2.0f;
  static constexpr float kUnitReach = 60.0f;
  static constexpr float kRadius = 6.0f;
  static constexpr uint32_t kKind = 14;

  ~CSwitchableLight() override;
  CSwitchableLight(const CSwitchableLight&) = delete;
  CSwitchableLight& operator=(const CSwitchableLight&) = delete;

  // A new light, off, at the point, on the command cursor; null when the
  // list is full or the point is not finite.
  static CSwitchableLight* Create(const Vector3& point);
  static CSwitchableLight* FindById(int32_t id);
  static size_t Count();
  // The level's lights leave the cursor and the list.
  static void ResetList();

  const Vector3& Point() const { return point_; }
  bool IsOn() const { return on_; }
  uint32_t SwitchCount() const { return switches_; }

  bool TargetAppliesTo(const CCore* owner) const override { return owner != nullptr && !on_; }
  int32_t TargetId() const override { return id_; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return kKind; }
  uint32_t TargetText(const CCore* owner) const override;
  // Turns the light on for the unit that reached it and takes its target
  // off the cursor; a light already on stays as it is.
  void ActivateTarget(CCore* owner) override;

 private:
  CSwitchableLight(int32_t id, const Vector3& point) : id_(id), point_(point) {}
  static constexpr size_t kMaxLights = 64;
  static std::vector<std::unique_ptr<CSwitchableLight>>& List();
  int32_t id_;
  Vector3 point_;
  bool on_ = false;
  uint32_t switches_ = 0;
};
