#pragma once
// The precision camera: the view of precision mode. It sits just behind and
// beside the controlled soldier's thorax (or above and behind the controlled
// vehicle), turns toward the aim point the HUD keeps and magnifies by the
// weapon's zoom value. The soldier or vehicle is held by object id and its
// anchor looked up at each update; a change of the controlled unit, or the
// HUD blocking, turns the camera off.
#include <cstdint>

#include "cinematics/camera.h"

class VornObject;

class CPrecisionCamera : public CCamera {
 public:
  static constexpr uint8_t kMirrorSide = 0x01;
  static constexpr float kDefaultZoomValue = 0.03f;

  void Update(float step_seconds) override;
  bool OnReset() override;
  // Takes the controlled unit with the weapon's zoom value, the eye placed
  // and the rows of `start`; off when the HUD blocks or nothing is found.
  void Activate(float zoom_value, const Matrix44& start);
  // The controlled core's soldier (and its thorax) or its vehicle; true when
  // an anchor was found.
  bool Attach();
  // The zoom factor for the zoom animation's progress (0 to 1), while
  // active: from 1.0 to ZoomLimit of the stored zoom value.
  void SetZoomProgress(float progress);
  // The fully zoomed factor for a weapon zoom value: the tuning's numerator
  // over the value, or its maximum for a value at or below their ratio (so
  // a value of 0 gives the maximum, never a division).
  static float ZoomLimit(float zoom_value);
  // The eye behind the anchor, kept off the scenery.
  void PlaceEye();
  // Off: the soldier, vehicle and side bit forgotten.
  void Deactivate();
  void ForgetObject(uint32_t id);
  // The node the eye hangs from (null when gone).
  const VornObject* Anchor() const;

  uint32_t soldier_id = 0;
  uint32_t vehicle_id = 0;
  float zoom_value = kDefaultZoomValue;
  uint8_t side_flags = 0;
};
