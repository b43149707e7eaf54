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
#include <cstdint>
#include <vector>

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

// Starts the watch afresh (a new picture folder or level).
void ResetMomentShots();
// After each presented level frame: writes the frame's moments, if any;
// nothing without a folder.
void TakeMomentShots(float step_seconds);
