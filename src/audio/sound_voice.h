#pragma once
// A voice: one playback channel of the audio engine, lent to one sound source
// at a time. Kinds are the sources' kinds: 1 two-dimensional, 2 point, 3
// direct (no platform source).
#include <cstdint>

#include "core/math/math_types.h"
#include "platform/audio/audio_device.h"

class CSoundVoice {
 public:
  explicit CSoundVoice(int kind) : kind_(kind) {}
  virtual ~CSoundVoice() = default;
  CSoundVoice(const CSoundVoice&) = delete;
  CSoundVoice& operator=(const CSoundVoice&) = delete;

  void AddRef() { ++references_; }
  // Drops one reference; the voice is destroyed at 0.
  void Release();

  virtual bool Init() = 0;
  // Releases the platform source.
  virtual void ReleaseSource() = 0;
  virtual bool SetMode(int mode, bool immediate) = 0;
  virtual bool SetEffectSend(int index) = 0;
  virtual bool SetOcclusion(float amount) = 0;
  virtual bool SetVolume(int32_t millibels) = 0;
  // The source's auxiliary parameter: accepted, without effect.
  virtual bool SetParameter(float, bool) { return true; }
  virtual bool SetPosition(const Vector3& at, bool immediate) = 0;
  virtual bool SetVelocity(const Vector3& v, bool immediate) = 0;
  virtual bool SetPitch(float ratio) = 0;

  int Kind() const { return kind_; }
  int Mode() const { return mode_; }
  int EffectSend() const { return effect_send_; }
  uint32_t PlatformSource() const { return platform_source_; }
  const platform::SourceParameters& Parameters() const { return parameters_; }
  // True without a platform source, or when nothing plays on it.
  bool IsStopped() const;

 protected:
  uint32_t references_ = 1;
  int mode_ = 2;
  int kind_;
  platform::SourceParameters parameters_{};
  int default_bins_[3] = {};
  int32_t default_volumes_[3] = {};
  int default_count_ = 0;
  uint32_t platform_source_ = 0;
  int effect_send_ = -1;
};

class CConsoleSoundVoice final : public CSoundVoice {
 public:
  explicit CConsoleSoundVoice(int kind) : CSoundVoice(kind) {}
  ~CConsoleSoundVoice() override;
  bool Init() override;
  void ReleaseSource() override;
  bool SetMode(int mode, bool immediate) override;
  bool SetEffectSend(int index) override;
  bool SetOcclusion(float amount) override;
  bool SetVolume(int32_t millibels) override;
  bool SetPosition(const Vector3& at, bool immediate) override;
  bool SetVelocity(const Vector3& v, bool immediate) override;
  bool SetPitch(float ratio) override;
};

// The platform pitch of a ratio: p (-2 below 0.25, 1 - 1/r below 1, r - 1
// below 3, else 2) times 4096, truncated.
int32_t PitchCode(float ratio);
// Game axes to the platform's: (x, y, z) -> (z, 0, x).
Vector3 ToPlatformPosition(const Vector3& v);
