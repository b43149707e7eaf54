#pragma once
// The replay camera (controllers 8 and 9): a camera that stays where it is
// put, keeping the heading and pitch of the matrix it was given. Controller
// 8 is the replay view proper, which the replay input toggles through
// priority slot 5; the fly step moves it by hand from the pad's analogue
// channels.
#include <cstddef>
#include <cstdint>

#include "cinematics/camera.h"
#include "input/input_context.h"

class CReplayCamera : public CCamera {
 public:
  static constexpr uint8_t kHoldVertical = 0x01;
  static constexpr float kBand = 0.5f;
  static constexpr float kTurnRate = 3.0f;
  static constexpr float kFineTurn = 0.003f;
  static constexpr float kPitchLimit = 1.5707964f - 0.01f;
  static constexpr float kDefaultSpeed = 10.0f;
  // Pad channels the fly step reads.
  static constexpr size_t kSideChannel = 0;
  static constexpr size_t kForwardChannel = 3;
  static constexpr size_t kTurnChannel = 6;
  static constexpr size_t kPitchChannel = 9;
  static constexpr size_t kDownChannel = 12;
  static constexpr size_t kUpChannel = 15;
  static constexpr size_t kFineTurnChannel = 18;
  static constexpr size_t kFinePitchChannel = 21;
  static constexpr size_t kChannels = 22;

  CReplayCamera() { OnReset(); }
  // A camera still flown lets go of the fly control first.
  ~CReplayCamera() override;
  // Stays where it is.
  void Update(float) override {}
  // The matrix, then yaw and pitch from its forward row.
  void SetMatrix(const Matrix44& matrix) override;
  bool OnReset() override;

  // The fly control: this camera becomes the one flown, vertical movement
  // held off until both vertical inputs are released; its input context
  // (the "DEBUG_COMMON" map, each frame a fly step from the active pad) goes
  // on top of the input stack and the HUD takes its cinematic layout. A
  // camera flown before lets go first. StopFly ends it; nothing for a
  // camera not flown.
  void StartFly();
  void StopFly();
  static CReplayCamera* FlyCamera();
  // The fly step of one input frame: the active controller's sticks and
  // triggers as the fly channels.
  static void FlyFrame(CInputContext* context, uint32_t milliseconds);
  // One fly step of `milliseconds` from the pad's analogue channels
  // (`count` signed values; a missing channel reads 0).
  void Fly(uint32_t milliseconds, const int32_t* channels, size_t count);
  // The fly speed in metres a second at the current eye.
  float FlySpeed() const;

  float yaw = 0.0f;
  float pitch = 0.0f;
  uint8_t fly_flags = 0;
  // The receiver of the fly control's input while flown.
  CInputContext fly_context;
};

// The replay input's toggle: with slot 5 empty the replay camera takes the
// view drawn last and shows from slot 5; otherwise slot 5 is emptied (and
// the replay camera lets go of a fly control). The
// camera shown is reselected either way. True when the replay view is on.
bool ToggleReplayCamera();
// A pad value past the 0.5 band, rescaled to 0..1 beyond it; 0 inside.
float ReplayBandValue(float scaled);
