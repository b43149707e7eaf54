#pragma once
// The camera system: thirteen camera controllers behind seven priority
// slots. Each slot holds a controller index or 0 (empty); the highest filled
// slot is shown (controller 0, the default fixed camera, when all are
// empty). Every frame all controllers update, and the shown one's view goes
// to the renderer's main camera and the sound listener.
#include <cstdint>

#include "cinematics/blend_camera.h"
#include "cinematics/bone_camera.h"
#include "cinematics/camera.h"
#include "cinematics/debug_chase_camera.h"
#include "cinematics/fly_to_camera.h"
#include "cinematics/follow_camera.h"
#include "cinematics/precision_camera.h"
#include "cinematics/prop_camera.h"
#include "cinematics/replay_camera.h"
#include "cinematics/shoulder_camera.h"
#include "cinematics/soldier_camera.h"

class CBitStream;
class CCore;
class CGameObject;
class CHuman;

class CCameraSystem {
 public:
  static constexpr int kControllers = 13;
  static constexpr int kPrioritySlots = 7;
  // Controller indices.
  static constexpr int32_t kDefaultFixed = 0;
  static constexpr int32_t kSoldier = 1;
  static constexpr int32_t kShoulder = 2;
  static constexpr int32_t kPrecision = 3;
  static constexpr int32_t kFollow = 4;
  static constexpr int32_t kFlyTo = 5;
  static constexpr int32_t kBlend = 6;
  static constexpr int32_t kBone = 7;
  static constexpr int32_t kReplay = 8;
  static constexpr int32_t kSecondReplay = 9;
  static constexpr int32_t kDebugChase = 10;
  static constexpr int32_t kScriptFixed = 11;
  static constexpr int32_t kProp = 12;
  // Mode flag bits.
  static constexpr uint8_t kAimPointValid = 0x01;
  static constexpr uint8_t kAlternateLook = 0x02;
  static constexpr uint8_t kPauseSpin = 0x04;
  static constexpr uint8_t kCloseView = 0x08;
  static constexpr uint8_t kReturningToSavedYaw = 0x10;
  // The bits of the snapshot's slot fields.
  static constexpr uint32_t kSlotBits = 4;

  static CCameraSystem& Get();
  CCameraSystem(const CCameraSystem&) = delete;
  CCameraSystem& operator=(const CCameraSystem&) = delete;

  // The table, the slots emptied, active slot 0, aim point and saved yaws
  // 0, mode bits cleared, views published 0.
  void Init();
  // Level start: every controller reset, the soldier camera's distance,
  // the renderer camera's projection and viewport, slot 0 = the soldier
  // camera. True when every controller reset cleanly.
  bool InitLevel();
  void SelectActiveCamera();
  void SetSlot(int32_t controller, int32_t slot);
  int32_t GetSlotController(int32_t slot) const;
  CCamera* GetCamera(int32_t controller);
  int32_t IndexOf(const CCamera* camera) const;
  int32_t ActiveController() const { return slots[active_slot]; }
  CCamera& Shown() { return *table[ActiveController()]; }
  // True while a flight between views (or the blend it handed over to) is
  // the view shown; a higher slot's view (a script's fixed camera, the
  // precision view) hides it.
  bool FlightShown() const;
  // The camera the player steers by: while a flight between views is shown
  // (until its blend has ended), the camera flown to, else the one shown.
  // The command cursor and the pad's orders keep the frame they have once
  // the view arrives, so a flight changes what is seen, never where an
  // order goes.
  CCamera& SteeringCamera();
  // The destination's world matrix when the last publish fell in a flight
  // (the view drawn is the flight's), else null: steer by the view drawn.
  const Matrix44* FlightSteeringView() const { return steering_by_flight ? &steering_view : nullptr; }

  void Update(float step_seconds);
  // Publishes the shown view to the renderer's main camera and the sound
  // listener.
  void ApplyToRenderer();
  int32_t GetViewMode(const CCore* core) const;
  void SetCloseView(bool on);
  void SetModeDistance(int32_t mode);
  void DispatchLookInput(float x, float y, float step_seconds);
  void SetTarget(CGameObject* object);
  void SetSoldier(CGameObject* soldier, float near_distance);
  void SetPauseSpin(bool on);
  bool IsViewSettled() const;
  void RestorePauseYaw();
  // Clears zoom on controllers 1, 2 and 4 and the HUD's zoom bytes.
  void SwitchZoomOff();
  // The bone view of the soldier the player commands when he goes down:
  // his team's heading record takes the view's heading on the map, and the
  // bone camera rides his "Right_Grab_Bone" from slot 1. Nothing while the
  // HUD or a cinematic holds the camera, or without a commanded unit.
  void AttachBoneCamera(CHuman* character);
  // The script view: the bone camera eases at `rate` from the view shown to
  // a frame at `eye` looking at `look_at`, shown from slot 4. A zoom above
  // 1e-6 becomes its zoom goal, reached over `zoom_time` seconds (at once
  // for a time of at most 1e-6).
  void SetScriptCamera(const Vector3& eye, const Vector3& look_at, float rate, float zoom, float zoom_time);
  // The heading on the map of a view looking along `forward`: the angle of
  // its flat direction from the map's first axis, turning toward the second
  // (0 to 6.283). The cosine is kept within [-1, 1] before the arc cosine.
  static float BoneViewHeading(const Vector3 axes[2], const Vector3& forward);
  // Every controller forgets the object of that id.
  void ForgetObject(uint32_t id);
  // Snapshot share; false when a read share is too short.
  bool Serialize(CBitStream& stream, int pass);

  // The look input of the frame (InputActionCameraAxis writes it).
  void SetLookInput(int axis, float value) { look_input[axis & 1] = value; }

  // Names the rest of the game used before.
  void ApplyToRenderCamera() { ApplyToRenderer(); }
  // Each controller's Clear.
  void ResetControllers();
  // Init, as the level teardown calls it.
  void Reset();

  // The controllers, in index order.
  CFixedCamera default_fixed;
  CSoldierCamera soldier;
  CShoulderCamera shoulder;
  CPrecisionCamera precision;
  CFollowCamera follow;
  CFlyToCamera fly_to;
  CBlendCamera blend;
  CBoneCamera bone;
  CReplayCamera replay;
  CReplayCamera second_replay;
  CDebugChaseCamera debug_chase;
  CFixedCamera script_fixed;
  CPropCamera prop;

  CCamera* table[kControllers] = {};
  int32_t slots[kPrioritySlots] = {};
  int32_t active_slot = 0;
  float look_input[2] = {0.0f, 0.0f};
  Matrix44 previous_view{};
  Matrix44 current_view{};
  int32_t views_published = 0;
  // The destination's view at the last publish, when it fell in a flight.
  Matrix44 steering_view{};
  bool steering_by_flight = false;
  Vector3 aim_point{0.0f, 0.0f, 0.0f};
  float saved_yaws[2] = {0.0f, 0.0f};
  uint8_t mode_flags = 0;

  // The frame the script view's bone camera rides.
  Matrix44 script_frame{};

  float last_step = 0.0f;
  uint32_t controller_resets = 0;

 private:
  CCameraSystem();
};
