#pragma once
// Pictures of moments of play: with a picture folder set (`--screen-shots
// DIR`), every frame of a level presented is checked against the local
// player's score record, and the frame in which one of these happens is
// written as "moment-SEQ-KIND.png" (SEQ the order of all pictures written):
//   "fire"        the squad's first rounds after a quiet spell (at least
//                 kQuietSeconds of play with none fired),
//   "enemy-down"  an enemy downed or killed by the squad,
//   "squad-hit"   a soldier of the squad downed or killed.
// At most kMomentLimit pictures a level.
//
// A downed soldier's picture is drawn for the shot only: the level's
// visibility starts afresh (what the player's view hid is shown), and the
// next drawn frame draws the level from a picture camera a few metres off
// the soldier, at eye height, on the side his attacker stood (in front of a
// wall in between), looking at him; the camera
// system, the player's view and the AI's view are left as they are, and the
// view goes back before anything else reads the camera. That frame, once
// shown, is the picture. The squad's fire is pictured from the player's view.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

// The score counts a moment is read from.
struct MomentCounts {
  int32_t bullets = 0;
  int32_t enemies_down = 0;
  int32_t squad_down = 0;
};

class CMomentWatch {
 public:
  static constexpr float kQuietSeconds = 5.0f;
  static constexpr int kMomentLimit = 12;

  // The moments of one frame (its counts, after `step_seconds` of play), in
  // the order above. Counts lower than the last frame's (a new level) start
  // the watch again without a moment.
  std::vector<const char*> Step(const MomentCounts& counts, float step_seconds);
  void Reset() { *this = CMomentWatch{}; }
  int Taken() const { return taken_; }

 private:
  MomentCounts last_{};
  // Seconds of play since rounds were last fired; the start counts as quiet.
  float quiet_ = kQuietSeconds;
  int taken_ = 0;
};

// The picture camera's matrix (rows forward, up, side, eye) for a soldier
// standing or lying at `subject`, hit from `from`: kShotDistance metres off
// him toward `from` (straight back along the level's x axis when the two are
// closer than 0.1 m on the ground), turned kShotSideAngle off that line so
// the attacker does not fill the picture, at kShotEyeHeight over his feet,
// looking at kShotAimHeight over them.
struct MomentShotCamera {
  static constexpr float kShotDistance = 4.0f;
  static constexpr float kShotSideAngle = 0.5f;
  static constexpr float kShotEyeHeight = 1.7f;
  static constexpr float kShotAimHeight = 0.5f;
  static Matrix44 Frame(const Vector3& subject, const Vector3& from);
};

// Starts the watch afresh (a new picture folder or level).
void ResetMomentShots();
// After each presented level frame: writes the frame's moments, if any;
// nothing without a folder.
void TakeMomentShots(float step_seconds);
// Before and after a drawn level frame's draws into the world: a picture
// waiting for its camera puts the picture camera's view on the renderer's
// camera, and the end gives the camera back the view it had.
void BeginMomentShotView();
void EndMomentShotView();
