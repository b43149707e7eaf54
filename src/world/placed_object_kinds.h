#pragma once
// A kind of game object that a level package places as images besides the
// plain game object, the level-of-detail object and the render-setting
// object (world/render_setting_object.h): breakable windows (256-byte
// images).
#include <vector>

#include "world/game_object.h"

inline constexpr uint32_t kTypeCWindows = CrcStringConst("CWindows");

// A window: the glass panes that are its direct children with a mesh. A hit
// inside a pane's box breaks that pane alone; a hit of at least the window's
// hit points breaks every pane left. A broken pane is hidden for good and
// its glass flies as a shatter effect onto the height of the sibling
// "p_ground_locator" (0 without one). The hit points never change: they are
// only the threshold for breaking every pane. The whole panes are saved.
class CWindows : public CGameObject {
 public:
  static constexpr uint32_t kImageBytes = 256;
  static constexpr float kPaneBoxMargin = 0.1f;

  struct WindowPane {
    VornObject* pane = nullptr;
    Vector3 box_min{0, 0, 0};
    Vector3 box_max{0, 0, 0};
  };

  CWindows() = default;
  // A copy starts with no panes.
  CWindows(const CWindows& other) : CGameObject(other) {}
  ~CWindows() override { panes_.clear(); }

  VornUnknown* Clone() const override { return new CWindows(*this); }
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCWindows || CGameObject::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCWindows; }
  const char* GetClassName() const override { return "CWindows"; }

  // Appends a record for each direct child with a mesh (its box widened by
  // 0.1), finds the ground locator, then sets the hit points as every game
  // object does.
  void SetHitPoints(int32_t hitPoints, int32_t maxHitPoints, uint32_t typeMask) override;
  // Breaks the first pane whose box strictly holds the point, or every pane
  // when the amount reaches the effective hit points; always true.
  bool DamageAt(uint32_t typeMask, int32_t amount, const Vector3& point, int32_t weaponKind,
                CGameObject* attacker) override;
  // Pass 4: the whole panes' count (16 bits) and name hashes; pass 5 hides
  // and forgets every pane not among those read.
  void Serialize(CBitStream& stream, int pass) override;
  // Empties the pane list without touching the panes.
  void ClearPanes() { panes_.clear(); }

  const std::vector<WindowPane>& Panes() const { return panes_; }
  VornObject* GroundLocator() const { return ground_locator_; }
  // The shards' ground: the locator's world height, 0 without one.
  float GroundHeight() const { return ground_locator_ != nullptr ? ground_locator_->world.m[13] : 0.0f; }

 private:
  std::vector<WindowPane> panes_;
  VornObject* ground_locator_ = nullptr;
};
