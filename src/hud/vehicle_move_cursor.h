#pragma once
// The vehicle move cursor: while the player drives a vehicle, its move
// orders go to this point on the ground. The right stick slides it relative
// to the view, within reach of the camera and in sight, over the ground the
// navigation data covers; near the view's edge it turns the camera. It is
// drawn as a spinning ring with a sweeping arrow, a fading trail and a
// see-through pass. The vehicle HUD states switch its mode and place it; the
// vehicle orders read its point.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/world_marker.h"

class CNavRegion;
class VornObject;
struct VornCamera;

// The arrow above the ring: a stroke from the ring's centre up and out, then
// an arc that the marker's spin sweeps around.
class CCursorArrowMarker final : public CWorldMarker {
 public:
  // The stroke's end and the arc: 11 points in the marker's own space.
  static constexpr int kPoints = 11;
  static void Points(Vector3 out[kPoints]);
  // The alpha byte of arc point `step` (1 to 10): the starting alpha, less
  // one eighth of it for each point after the first.
  static uint8_t ArcAlpha(float marker_alpha, int step);
  // Draws the lines (nothing below 1/256 alpha); false when nothing was drawn.
  bool Draw(float elapsed) override;
  uint32_t lines_drawn = 0;
};

class CVehicleMoveCursor {
 public:
  enum Mode : int32_t { kOff = 0, kActive = 1, kInactive = 2, kParked = 3 };
  static constexpr int kTrailLength = 8;
  static constexpr float kNavStep = 4.5f;
  static constexpr float kLongestMove = 50.0f;
  static constexpr uint32_t kBlockedColour = 0xFF1E1EFFu;  // (30, 30, 255, 255)
  static constexpr uint32_t kDeniedColour = 0xFFFF0000u;

  static CVehicleMoveCursor& Get();

  // Identity camera, flat forward (1, 0, 0), side (0, 0, 1), zoom 1, every
  // other value 0, no mesh instance, mode 0.
  void Reset();
  // Level start: the "cursor_amber" instance, the ring's spin, its alpha 0,
  // an empty trail.
  void Init();
  // Level end: the instance goes, then Reset.
  void Teardown();
  // Changes the mode; turning on from mode 0 drops the cursor onto the
  // ground at the point. Nothing when the mode is the same.
  void SetMode(int32_t new_mode, float x, float y, float z);
  // The stick as the mode lets it through (a parked cursor wakes on a
  // deflection beyond 0.5, at the park point).
  void SetStickInput(float x, float y);
  // Every game frame.
  void Update(float step_seconds);
  // From the HUD draw; nothing without a camera.
  void Draw(const VornCamera* pass);

  // --- the motion, each step of Update ---
  bool CaptureCamera();
  Vector3 StickVelocity() const;
  // The wanted point clamped to the camera's reach and sight; updates the
  // last seen position when the point is in sight.
  Vector3 ClampPoint(Vector3 wanted);
  bool MoveTo(const Vector3& wanted);
  // Walks the ground from the position toward the target in 0.9 steps, at
  // most 50.0 in all; false when a step finds no ground or region.
  bool WalkGround(const Vector3& target, Vector3* out, CNavRegion** out_region) const;
  bool IsPlaceable(const Vector3& point) const;
  bool HasLineOfSight(const Vector3& point) const;
  bool DropToGround(const Vector3& point);
  // The off-screen side and, for an active cursor near the edge, the
  // camera's turn; returns the turn given (0 when none).
  float EdgePush(float step_seconds);

  // The ring's look at the point (model, colour, and whether the arrow
  // shows), as the draw chooses it.
  struct Look {
    uint32_t model = 0;
    uint32_t colour = 0;
    float scale = 1.0f;
    bool arrow = false;
  };
  Look ChooseLook(const Vector3& point) const;

  Matrix44 camera_matrix{};
  Vector3 camera_position{0.0f, 0.0f, 0.0f};
  Vector3 flat_forward{1.0f, 0.0f, 0.0f};
  Vector3 flat_side{0.0f, 0.0f, 1.0f};
  float zoom_factor = 1.0f;
  Vector3 position{0.0f, 0.0f, 0.0f};
  CNavRegion* region = nullptr;
  Vector3 last_seen{0.0f, 0.0f, 0.0f};
  int32_t mode = kOff;
  CCursorArrowMarker arrow;
  CWorldMarker ring;
  VornObject* mesh = nullptr;
  struct TrailShot {
    Matrix44 transform{};
    float alpha = 0.0f;
  };
  TrailShot trail[kTrailLength];
  int32_t trail_count = 0;
  int32_t trail_next = 0;
  float trail_decay = 10.0f;
  float stick_velocity[2] = {0.0f, 0.0f};
  int32_t offscreen_side = 0;
  Vector3 park_point{0.0f, 0.0f, 0.0f};
  float raw_stick[2] = {0.0f, 0.0f};

  // What the last draw showed (the console and tests read them).
  Look drawn{};
  uint32_t draws = 0;
  uint32_t moves = 0;

 private:
  CVehicleMoveCursor();
  void EmptyTrail();
  void UpdateTrail(float step_seconds);
  void DrawRing(VornObject* model, uint32_t colour, uint32_t behind);
};

// The vehicle orders' names of the cursor.
inline CVehicleMoveCursor& GetVehicleMoveCursor() { return CVehicleMoveCursor::Get(); }
inline void ResetVehicleMoveCursor() { CVehicleMoveCursor::Get().Teardown(); }
