#pragma once
// The formation display: a small plan view at a fixed place of the screen,
// shown while the command cursor is out. It shows where the fire team's
// members would stand after the order under the cursor (one icon each, the
// leader's in its own colour) and an icon pointing along the move, or, for
// the context modes, one fixed icon of what the order would do.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/hud_elements.h"

class CHUDMarkers {
 public:
  static constexpr int kMemberWidgets = 4;
  static constexpr int kLeaderSlot = 3;
  static constexpr int kMaxPoints = 5;
  static constexpr int32_t kLastMode = 11;
  // Flag values.
  static constexpr uint8_t kDirectionInUse = 0x1;
  static constexpr uint8_t kMembersShown = 0x2;
  static constexpr uint8_t kKeepUnmirrored = 0x4;

  static CHUDMarkers& Get();
  // The level's set-up: icons, layers and the five widgets in the first ring.
  void Init();
  // Back to off: no segment, no mode, both fades 0, not enabled.
  void Teardown();
  // Unlinks the five widgets and drops their textures (the palette's sets,
  // which go with the level).
  void ReleaseMaterial();
  // The mode 0 to 11 (the command cursor's hint; 0 off). Nothing while the
  // display is not enabled or when the mode is already the current one.
  void SetMode(int32_t mode);
  // The formation under the cursor: up to five world points with their
  // fire-team slot numbers (1 to 4), the last one the leader's. Only while a
  // mode with member icons is on.
  void Layout(const Vector3* points, const int32_t* slots, int count);
  // The move the command cursor aims (start, end); `keep_unmirrored` keeps
  // the direction icon as drawn in mode 1.
  void SetOrderSegment(const Vector3& start, const Vector3& end, bool keep_unmirrored);
  void ClearOrderSegment();
  // Fades and colours, once a HUD step.
  void Update(float dt);
  // Logs the mode, flags, fades and the shown widgets.
  void LogState() const;

  // The palette entry of a mode's direction icon; -1 for none.
  static int32_t ModeIcon(int32_t mode);
  // The yaw of the renderer's camera (its first world axis); 0 without one.
  static float CameraYaw();

  CHUDWidget members[kMemberWidgets];
  // The direction widget while a mode from 1 to 4 is on (the one below).
  CHUDWidget* active_direction = nullptr;
  bool has_segment = false;
  Vector3 segment_start{0.0f, 0.0f, 0.0f};
  Vector3 segment_end{0.0f, 0.0f, 0.0f};
  float member_fade = 0.0f;
  int32_t state = 0;
  uint8_t flags = 0;
  CHUDWidget direction;
  float direction_fade = 0.0f;
  int32_t mode = 0;
  uint8_t enabled = 0;
  // Layouts placed since the level start, and the members the last one
  // placed.
  uint32_t layouts = 0;
  int32_t placed = 0;

 private:
  CHUDMarkers() = default;
  void UpdateDirection();
};
