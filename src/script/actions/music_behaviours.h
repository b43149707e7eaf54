#pragma once
// The level's mood:
//   CSetMusicState ("[CSetMusicStateDescriptor]") pushes a music state (the
//     intensity limits and a cue) onto the music-state stack when it fires
//     and pops it when it re-arms; the top state drives the interactive
//     music;
//   CAmbientSoundBehavior ("[CAmbientSoundDescriptor]") keeps a positional
//     sound emitter silent until it fires and again while it re-arms;
//   CToggleFOW ("[CToggleFOWDescriptor]") carries the fog-of-war switch; the
//     world has no fog to switch, so firing it is logged and nothing else.
#include <cstdint>
#include <string>

#include "script/npc/behaviour/behavior.h"

class CSoundEmitter;

class CSetMusicState final : public CBehavior {
 public:
  static constexpr int32_t kDefaultMaximum = 10000;
  // The interactive music's own range; a percentage times 100 is clamped to it.
  static constexpr int32_t kLevelRange = 10000;
  // A walk of the stack stops after that many states (a damaged save could
  // link the states in a ring).
  static constexpr int kMaxDepth = 1024;

  CSetMusicState();
  // Leaves the stack without applying anything.
  ~CSetMusicState() override;
  const char* GetClassName() const override { return "CSetMusicState"; }
  void ReadParam(const char* key, const char* value) override;
  // True pushes the state and applies it; false pops it (a state that is not
  // on the stack is left alone) and applies the new top or the defaults.
  void Activate(bool on) override;
  // The behaviour part; then the links below and above (reference passes)
  // and whether it is the top (value passes); a loaded top is applied.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  // The state that drives the music; null when the stack is empty.
  static CSetMusicState* Top();
  // The stack is emptied (the level's reset).
  static void ResetStack();
  // The music's values without any state: the limits 10000 and 0 in the
  // music's units and the cue it has, or silence.
  static void ApplyDefaults();

  // The nearest state from this one down that sets the limits (or the cue)
  // decides; 10000 and 0 when none does; a cue of 0 means the music's own.
  int32_t EffectiveMaximum() const;
  int32_t EffectiveMinimum() const;
  uint32_t EffectiveCue() const;
  // The effective values to the interactive music.
  void Apply() const;

  bool OnStack() const;
  const CSetMusicState* Below() const { return below_; }
  const CSetMusicState* Above() const { return above_; }
  bool SetsMinMax() const { return set_min_max_ != 0; }
  bool SetsMusic() const { return set_music_ != 0; }
  int32_t MaxIntensity() const { return max_intensity_; }
  int32_t MinIntensity() const { return min_intensity_; }
  uint32_t Music() const { return music_; }

 private:
  // Off the stack, its neighbours linked to each other.
  void Unlink();
  const CSetMusicState* FindSetter(bool limits) const;

  uint8_t set_min_max_ = 0;
  int32_t max_intensity_ = kDefaultMaximum;
  int32_t min_intensity_ = 0;
  uint8_t set_music_ = 0;
  uint8_t immediately_ = 1;
  uint32_t music_ = 0;
  CSetMusicState* below_ = nullptr;
  CSetMusicState* above_ = nullptr;
};

class CAmbientSoundBehavior final : public CBehavior {
 public:
  CAmbientSoundBehavior();
  const char* GetClassName() const override { return "CAmbientSoundBehavior"; }
  // "Sound": the emitter so named is silenced at once.
  void ReadParam(const char* key, const char* value) override;
  // True lets the emitter sound, false silences it.
  void Activate(bool on) override;
  // The behaviour part; after reading, the emitter follows the loaded flag.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  uint32_t Sound() const { return sound_; }
  // The positional emitter named Sound; null when there is none.
  CSoundEmitter* FindEmitter() const;

 private:
  void Silence(bool silent) const;
  uint32_t sound_ = 0;
};

class CToggleFOW final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CToggleFOW"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  std::string DescribeState() const override;

  bool FogOn() const { return fow_on_ != 0; }
  int32_t Fired() const { return fired_; }

 private:
  uint8_t fow_on_ = 0;
  int32_t fired_ = 0;
};
