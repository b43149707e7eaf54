#pragma once
// The level's placed sounds: emitters without position ("SND2"), played on
// the default two-dimensional source once or at intervals, and positional
// emitters ("SND3"), started and stopped by the listener's distance.
//
// SND3 record (93 bytes, little-endian): 16 f32 placement at 0, u32 cue hash
// at 64, f32 inner radius 68, outer radius 72, interval 76, spread 80, max
// distance 84; u8 flags: radii 88, repeat 89, max distance 90, once 91,
// distance variable 92. SND2 (28 bytes): the cue hash at 0, interval 12,
// spread 16, repeat 25, once 27.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class CSoundHandle;
class CSoundSource;

inline constexpr uint32_t kSoundEmitter3DRecordSize = 93;
inline constexpr uint32_t kSoundEmitter2DRecordSize = 28;

class CSoundEmitter {
 public:
  CSoundEmitter(uint32_t cue_hash, bool once);
  virtual ~CSoundEmitter() = default;
  CSoundEmitter(const CSoundEmitter&) = delete;
  CSoundEmitter& operator=(const CSoundEmitter&) = delete;
  virtual void SetMuted(bool muted) { muted_ = muted; }
  // One frame; false removes and destroys the emitter.
  virtual bool Update(float step_seconds);

  uint32_t CueHash() const { return cue_hash_; }
  bool Muted() const { return muted_; }
  float Timer() const { return timer_; }
  void SetRepeat(float interval, float spread) {
    repeat_ = true;
    interval_ = timer_ = interval;
    spread_ = spread;
  }

 protected:
  float NextInterval() const;
  uint32_t cue_hash_;
  float timer_ = 0.0f;
  bool repeat_ = false;
  float interval_ = 0.0f;
  float spread_ = 0.0f;
  bool muted_ = false;
  bool once_;
};

class CPositionalSoundEmitter final : public CSoundEmitter {
 public:
  CPositionalSoundEmitter(uint32_t cue_hash, const Matrix44& placement, bool once);
  ~CPositionalSoundEmitter() override;
  void SetMuted(bool muted) override;
  bool Update(float step_seconds) override;
  void SetRadii(float inner, float outer, bool distance_variable) {
    radii_ = true;
    inner_ = inner;
    outer_ = outer;
    distance_variable_ = distance_variable;
  }
  void SetMaxDistance(float distance) {
    max_set_ = true;
    max_distance_ = distance;
  }
  CSoundHandle* Handle() const { return handle_; }
  CSoundSource* OwnSource() const { return own_source_; }
  float Gain(float distance) const;

 private:
  bool radii_ = false;
  bool distance_variable_ = false;
  float inner_ = 0.0f;
  float outer_ = 0.0f;
  bool max_set_ = false;
  float max_distance_ = 0.0f;
  Matrix44 placement_{};
  CSoundHandle* handle_ = nullptr;
  CSoundSource* own_source_ = nullptr;
};

// Gain at distance d: 0 beyond the outer radius, 1 inside the inner one, a
// straight fall between.
float SoundEmitterGain(float distance, float inner, float outer);
// The interval draw: interval + spread x r with r in [-1, 1) from the sound
// generator.
float SoundEmitterSpread(float interval, float spread);

CSoundEmitter* CreateSoundEmitter(uint32_t cue_hash, bool once);
CPositionalSoundEmitter* CreatePositionalSoundEmitter(uint32_t cue_hash, const Matrix44& placement, bool once);
// The records, checked for length first: a short record is refused with its
// name and nothing is made.
bool CreateSoundEmitterFromRecord(const uint8_t* record, uint32_t length, std::string* error = nullptr);
bool CreatePositionalSoundEmitterFromRecord(const uint8_t* record, uint32_t length, std::string* error = nullptr);
CSoundEmitter* FindSoundEmitter(uint32_t cue_hash);
// Mutes or unmutes every emitter of the cue.
void MuteSoundEmitters(uint32_t cue_hash, bool muted);
const std::vector<CSoundEmitter*>& SoundEmitters();
