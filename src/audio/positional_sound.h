#pragma once
// Sound sources: where a cue is heard from. A source has a kind (0 inert, 1
// two-dimensional, 2 point source in the world, 3 direct), a place in the
// world and, while it sounds, a voice lent by the sound system. Sources are
// pooled by the sound system and counted: the pool's lists hold one reference
// and each owner another.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CSoundVoice;
class CSoundHandle;
struct SoundMapCell;

class CSoundSource {
 public:
  static constexpr int kKindInert = 0;
  static constexpr int kKind2D = 1;
  static constexpr int kKindPoint = 2;
  static constexpr int kKindDirect = 3;
  // Impacts are point sources shared by nearby sounds.
  static constexpr int kKindImpact = 4;

  explicit CSoundSource(int kind);
  virtual ~CSoundSource();
  CSoundSource(const CSoundSource&) = delete;
  CSoundSource& operator=(const CSoundSource&) = delete;

  void AddRef() { ++refs_; }
  void Release();
  uint32_t References() const { return refs_; }

  // The world's shorthand: a point source at the position that the caller
  // owns one reference of (priority 2); kKindImpact gives a shared point
  // source (GetPointSource) with a reference of the caller's. Never null: an
  // inert source when the system has none to give.
  static CSoundSource* Take(int kind, const Vector3& position);
  static CSoundSource* Take(int kind, const Matrix44& placement);

  // True when the source has no voice or its voice plays nothing.
  virtual bool IsStopped() const;
  bool AttachToListener(bool attached);
  void SetVelocity(const Vector3& velocity);
  void Activate(int priority);
  // One frame; false when the source is finished (only the system holds it
  // and it is silent).
  bool Update(float step_seconds);
  void SetVolume(float volume);
  void SetEffectSend(int index);
  void UpdatePitch(bool immediate);
  // Occlusion and the apparent position from the level sound map.
  void ComputeOcclusion();
  void StepOcclusion(float step_seconds);

  // Places the source: the local matrix's translation and the velocity.
  void Place(const Vector3& position, const Vector3& velocity);
  void SetLocalMatrix(const Matrix44& m) { local_ = m; }
  const Matrix44& LocalMatrix() const { return local_; }
  Vector3 WorldPosition() const { return Vector3{local_.m[12], local_.m[13], local_.m[14]}; }

  // Plays a cue once / tracked / prepared, on this source with the system.
  bool PlayCue(uint32_t cue_hash);
  CSoundHandle* PlayCueTracked(uint32_t cue_hash);
  CSoundHandle* PrepareCue(uint32_t cue_hash);

  // The world's forms: a one-shot cue; one with a cue variable set before it
  // starts; a tracked loop (its id, 0 when it cannot start) and its stop.
  void Play(uint32_t cue);
  void PlayWithVariable(uint32_t cue, const char* variable, float value);
  uint32_t StartLoop(uint32_t cue);
  void StopLoop(uint32_t id);
  // Stops the loop it plays.
  void Stop();
  bool LoopPlaying() const { return loop_ != nullptr; }

  // Voice lending.
  bool AttachVoice(CSoundVoice* voice);
  CSoundVoice* DetachVoice();
  CSoundVoice* Voice() const { return voice_; }

  int Kind() const { return kind_; }
  int Priority() const { return priority_; }
  int EffectSend() const { return effect_send_; }
  float Volume() const { return volume_; }
  float PitchRatio() const { return pitch_; }
  float SilentTime() const { return silent_time_; }
  float CurrentOcclusion() const { return occlusion_; }
  float TargetOcclusion() const { return target_occlusion_; }
  const Vector3& ApparentPosition() const { return apparent_; }
  const Vector3& TruePosition() const { return true_position_; }
  const SoundMapCell* Cell() const { return cell_; }
  bool PlacedPoint() const { return placed_point_; }
  bool AttachedToListener() const { return attached_; }

  bool follows_time_scale = true;
  bool occlusion_enabled = true;
  // The playing cue this source last started (for the cue lines).
  uint32_t last_cue = 0;

  // A cue asked of a source: its hash, where, and whether it loops.
  struct Cue {
    uint32_t cue;
    Vector3 position;
    bool loop;
  };
  // The cues asked of every source since the last clear, oldest first (the
  // newest 256).
  static const std::vector<Cue>& CuesPlayed();
  static void ClearCuesPlayed();
  // Sources alive in the program.
  static int LiveCount();

  // Legacy readers of the world's code.
  int kind = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};

 private:
  friend class CSoundSystem;
  uint32_t refs_ = 1;
  int kind_;
  CSoundVoice* voice_ = nullptr;
  const SoundMapCell* cell_ = nullptr;
  Vector3 apparent_{0.0f, 0.0f, 0.0f};
  Vector3 last_sent_{0.0f, 0.0f, 0.0f};
  Vector3 true_position_{0.0f, 0.0f, 0.0f};
  bool velocity_changed_ = true;
  bool volume_changed_ = false;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float occlusion_ = -1.0f;
  float target_occlusion_ = 0.0f;
  float aux_ = 0.1f;
  int effect_send_ = -1;
  int priority_ = 3;
  bool attached_ = false;
  bool placed_point_ = false;
  float silent_time_ = 0.0f;
  Matrix44 local_{};
  CSoundHandle* loop_ = nullptr;
  uint32_t loop_id_ = 0;
};

// Linear volume 0..1 to millibels: -10000 for 0, else 2000 log10(v) truncated,
// not below -10000.
int32_t LinearToMillibels(float volume);
