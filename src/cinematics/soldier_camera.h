#pragma once
// The soldier camera: the view of ordinary play while the player controls
// infantry. It stands behind and above one soldier, looks at a point above
// it, turns with the stick or a cursor pressing the screen edge, shortens
// its distance before scenery, steers away from nearby walls, sways while
// the soldier runs and moves its eye through a rig of its own, in fixed
// sub-steps of 0.01 s. The soldier and the look-at object are held by
// object id and looked up at each use (a missing one is none).
#include <cstdint>

#include "cinematics/camera.h"
#include "cinematics/camera_rig.h"

class CBitStream;
class CGameObject;

// The soldier camera's rig: the motion rig without avoidance, chasing goal
// velocities up to 100 m/s, with a yaw and pitch bias on its view.
struct CSoldierRig {
  CSoldierRig();
  void Move(float step_seconds);
  void Turn(float step_seconds);
  void Snap();
  void ResetFromMatrix(const Matrix44& matrix);
  Vector3 Eye() const { return {matrix.m[12], matrix.m[13], matrix.m[14]}; }

  Matrix44 matrix{};
  uint8_t follow = 1;
  Vector3 goal{0.0f, 0.0f, 0.0f};
  Vector3 look_target{1.0f, 0.0f, 0.0f};
  float yaw_bias = 0.0f;
  float yaw_bias_distance = 3.0f;
  float pitch_bias = 0.0f;
  float pitch_bias_distance = 3.0f;
  CameraAngleChannel yaw;
  CameraAngleChannel pitch;
  Vector3 previous_goal{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
};

struct CameraSway {
  int32_t state = 0;
  float smoothed_input = 0.0f;
  float output = 0.0f;
  float weight = 0.0f;
  void Update(float speed, const Vector3& predicted, const Vector3& smoothed, float step_seconds);
};

struct SoldierPlacement {
  Vector3 position{0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float height = 0.0f;
  float side_steer = 0.0f;
  float sideways_offset = 0.0f;
};

class CSoldierCamera : public CCamera {
 public:
  static constexpr uint8_t kLookLocked = 0x01;

  CSoldierCamera();
  bool Clear() override;
  void Update(float step_seconds) override;
  void SetMatrix(const Matrix44& matrix) override;
  void SetHeading(float yaw) override;
  bool OnReset() override;

  void SetSoldier(CGameObject* soldier, bool attach);
  // Placed at once behind the soldier it follows, keeping its own yaw and
  // pitch (the rig snapped, no glide from where it was).
  void SnapToSoldier();
  CGameObject* Soldier() const;
  CGameObject* LookAtObject() const;
  Vector3 GetTargetPoint() const;
  bool IsYawSettled() const;
  void TurnByCursor(float push_x, float push_y, float step_seconds);
  void ApplyLookInput(float x, float y, float step_seconds);
  void ApplyLookInputAlternate(float x, float y);
  void SetEyeLiftGoal(float goal, float time);
  void OverrideFraming(float look_height, float pitch_bias);
  void RestoreFraming();
  void SetZoomGoal(float goal, float time);
  void SetLookAt(CGameObject* object, float weight, bool turn_now);
  // Clears every field naming the object.
  void ForgetObject(uint32_t id);
  void Serialize(CBitStream& stream, int pass);
  // Whether every value a snapshot share carries is a finite number.
  bool SharedValuesFinite() const;

  void PrepareFrame(float step_seconds);
  // Shortens the request's distance before scenery and sets its side
  // steer; the same request in the same world and tuning is answered from
  // the last one.
  void Place(SoldierPlacement& request);
  // The placement of `r` taken at once: angles, rig and matrix.
  void TakePlacement(const SoldierPlacement& r);
  void PlaceAnew(SoldierPlacement& request);
  bool SideProbes(SoldierPlacement& request) const;
  Vector3 EyeOffset(const SoldierPlacement& request) const;
  void SubStep(float step_seconds);
  void Step(float step_seconds);
  void Turn(float step_seconds);
  void UpdateShakeScale();

  // The leftover carried between frames; tests reset it.
  static float& Leftover();
  static void ResetSharedState();

  CSoldierRig rig;
  CameraSway sway;
  uint32_t soldier_id = 0;
  uint8_t attached = 0;
  uint32_t previous_soldier_id = 0;
  float saved_yaw = 0.0f;
  uint32_t look_at_id = 0;
  float look_at_weight = 1.0f;
  float yaw = 0.0f;
  float yaw_speed = 0.0f;
  float pitch = 0.0f;
  float pitch_speed = 0.0f;
  float distance = 3.0f;
  float base_distance = 0.0f;
  uint8_t follow = 1;
  float eye_lift = 0.0f;
  float eye_lift_goal = 0.0f;
  float eye_lift_rate = 0.0f;
  float height_offset = 0.0f;
  float yaw_goal = 0.0f;
  uint8_t look_flags = 0;
  Vector3 predicted{0.0f, 0.0f, 0.0f};
  Vector3 previous{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 smoothed{0.0f, 0.0f, 0.0f};
  SoldierPlacement request;
  float yaw_input = 0.0f;
  float zoom_goal = 0.0f;
  float zoom_rate = 0.0f;
  uint8_t script_backup_flag = 0;
  float script_backup[2] = {0.0f, 0.0f};
  float pause_spin_rate = 0.0f;
};

// The object id a camera keeps for a game object (0 for none), and the
// object of an id (null when no live game object has it).
uint32_t CameraObjectId(const CGameObject* object);
CGameObject* CameraObject(uint32_t id);
// Where a followed object stands, and the heading of its forward row.
Vector3 CameraObjectPosition(const CGameObject* object);
float CameraObjectHeading(const CGameObject* object);
// Whether the HUD is in cinematic mode or a cinematic holds the game.
bool CameraFramingHeld();
