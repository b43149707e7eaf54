#pragma once
// Positional sound sources: a source placed in the world plays cues at its
// position (one-shot cues, cues with a variable, and tracked loops). The
// sound system's positional voices are not built yet: a source keeps what
// it is given (kind, position, velocity, the loop it plays) and every cue
// asked of a source goes to the program-wide list of positional cues, which
// the log and the tests read.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CSoundSource {
 public:
  // Kinds of source.
  static constexpr int kKindPoint = 1;
  static constexpr int kKindImpact = 2;

  // An idle source of the kind, placed at the position; the caller holds
  // the one reference. Never null here.
  static CSoundSource* Take(int kind, const Vector3& position);
  void AddRef() { ++refs_; }
  void Release();

  void Place(const Vector3& position, const Vector3& velocity);
  // Stops what the source plays.
  void Stop();
  // Plays a cue once.
  void Play(uint32_t cue);
  // Plays a cue once with a cue variable set before it starts.
  void PlayWithVariable(uint32_t cue, const char* variable, float value);
  // Starts a tracked looping cue: its handle, or 0 when it cannot start (no
  // cue).
  uint32_t StartLoop(uint32_t cue);
  void StopLoop(uint32_t handle);
  bool LoopPlaying() const { return loop_handle_ != 0; }

  int kind = kKindPoint;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};

  // A cue asked of a source: its hash, where, and whether it loops.
  struct Cue {
    uint32_t cue;
    Vector3 position;
    bool loop;
  };
  // The cues asked of every source since the last clear, oldest first.
  static const std::vector<Cue>& CuesPlayed();
  static void ClearCuesPlayed();
  // Sources taken and not released.
  static int LiveCount();

 private:
  CSoundSource() = default;
  int refs_ = 1;
  uint32_t loop_handle_ = 0;
};
