#pragma once
// The follow camera: follows a vehicle or another object from a distance
// behind a pivot a fixed height above it, turns with the stick, pulls in
// when scenery blocks the line from the pivot, and can steer toward the aim
// point the HUD sets. The target is held by object id and looked up at each
// use (a missing one is none).
#include <cstdint>

#include "cinematics/camera.h"

class CBitStream;
class CGameObject;

class CFollowCamera : public CCamera {
 public:
  CFollowCamera();
  void Update(float step_seconds) override;
  bool OnReset() override;

  void ApplyLookInput(float x, float y, float step_seconds);
  void SetTargetAndAngles(CGameObject* target, float yaw, float pitch);
  void SetTargetFrom(CGameObject* target, const Vector3& point);
  bool IsYawSettled() const;
  CGameObject* Target() const;
  void ForgetObject(uint32_t id);
  void Serialize(CBitStream& stream, int pass);
  // Whether every value a snapshot share carries is a finite number.
  bool SharedValuesFinite() const;
  // Recomputes the shared pivot over the smoothed position.
  void RefreshPivot();
  // The distance against scenery (step 7 of the update).
  void UpdateDistance(float step_seconds);
  void BuildMatrix();

  // The pivot shared by all follow cameras.
  static Vector3& Pivot();
  // The allowed maximum of the last distance update.
  float allowed_maximum = 0.0f;

  uint32_t target_id = 0;
  Vector3 smoothed{0.0f, 0.0f, 0.0f};
  float yaw = 0.0f;
  float yaw_goal = 0.0f;
  float pitch = 0.0f;
  float pitch_goal = 0.0f;
  float distance = 3.0f;
  float distance_goal = 3.0f;
  float yaw_rate = 0.0f;
};

// The zoom of a camera the player zooms: toward the "CameraZoom" setting
// while zoomed, else toward 1.0, by at most CameraZoom x 4 per second.
void StepZoomTowardSetting(CCamera& camera, float step_seconds);
