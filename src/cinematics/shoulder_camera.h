#pragma once
// The shoulder camera: the close view over the controlled soldier's
// shoulder. It hangs behind and above the soldier's thorax node, turns with
// the right stick within tight pitch limits, zooms, and pulls in when
// scenery is close behind the shoulder. The soldier is held by object id and
// the node looked up at each use; the camera switches itself off when the
// player controls another unit.
#include <cstdint>

#include "cinematics/camera.h"

class VornObject;

class CShoulderCamera : public CCamera {
 public:
  void Update(float step_seconds) override;
  bool OnReset() override;
  // Yaw and yaw goal to the heading, pitch and its goal 0, then placed.
  void SetHeading(float heading) override;
  // Takes the controlled soldier looking along `direction`; off when the
  // soldier or its thorax node is missing.
  void Activate(const Vector3& direction);
  void Deactivate();
  // The look input while this camera is shown.
  void ApplyLookInput(float x, float y, float step_seconds);
  void ForgetObject(uint32_t id) {
    if (id != 0 && soldier_id == id) Deactivate();
  }
  // The thorax node of the stored soldier (null when gone).
  const VornObject* Node() const;
  // The view from (yaw, pitch) behind the node.
  void Place();

  uint32_t soldier_id = 0;
  float yaw = 0.0f;
  float yaw_goal = 0.0f;
  float pitch = 0.0f;
  float pitch_goal = 0.0f;
};

// The "sld1_ct_thorA" node of the soldier of that object id (null when the
// soldier is gone or has no such node).
const VornObject* CameraThoraxNode(uint32_t soldier_id);
