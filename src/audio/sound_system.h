#pragma once
// The sound system over the platform's audio engine: banks, cues, categories.
#include <cstdint>
#include <string>
#include <vector>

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

  // Wave banks of a level: in-memory banks by name, streamed banks by name
  // with their streaming parameter. The names are kept in load order.
  void LoadWaveBankFromMemory(const char* name);
  void LoadMemoryWaveBank(const char* name) { LoadWaveBankFromMemory(name); }
  void LoadWaveBank(const char* name, uint32_t streaming);
  void LoadStreamedWaveBank(const char* name, uint32_t streaming) { LoadWaveBank(name, streaming); }
  struct Bank {
    std::string name;
    uint32_t streaming = 0;  // 0 for an in-memory bank
  };
  const std::vector<Bank>& Banks() const { return banks_; }
  // Cues asked for (PlaySoundCue).
  uint32_t cues_played = 0;

  float CategoryVolume(int category) const;
  // The fade of the last volume change of the category, in seconds.
  float CategoryFade(int category) const;
  bool CategoryPaused(int category) const;

 protected:
  CSoundSystem();

 private:
  float volume_[kCategoryCount];
  bool paused_[kCategoryCount];
  float fade_[kCategoryCount];
  std::vector<Bank> banks_;
};

// The console's sound system.
class CConsoleSoundSystem final : public CSoundSystem {
 public:
  CConsoleSoundSystem();
};

// The cue the interface plays when it refuses an action.
extern uint32_t InterfaceRefusalCue;
// Plays a cue of the sound banks; the handle of the sound, 0 when none.
uint32_t PlaySoundCue(CSoundSystem* sound, uint32_t cue_hash);
