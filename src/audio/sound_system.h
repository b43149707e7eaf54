#pragma once
// The sound system over the platform's audio engine: banks, cues, categories.
#include <cstdint>

class CSoundSystem {
 public:
  static constexpr int kCategoryCount = 5;

  virtual ~CSoundSystem() = default;
  // Creates the singleton on first use and returns it.
  static CSoundSystem* Create();
  // The singleton, or null before Create.
  static CSoundSystem* Get();

  virtual void Update(float real_step_seconds);
  virtual void PauseCategory(int category, bool paused);
  virtual void Reset();
  virtual void SetCategoryVolume(int category, float volume, float fade_seconds);

  float CategoryVolume(int category) const;
  bool CategoryPaused(int category) const;

 protected:
  CSoundSystem();

 private:
  float volume_[kCategoryCount];
  bool paused_[kCategoryCount];
};

// The console's sound system.
class CXboxSoundSystem final : public CSoundSystem {
 public:
  CXboxSoundSystem();
};
