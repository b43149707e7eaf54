#pragma once
// The sound system over the platform's audio engine: banks, cues, categories.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class CSoundSystem {
 public:
  static constexpr int kCategoryCount = 5;

  virtual ~CSoundSystem() = default;
  // Creates the singleton on first use and returns it.
  static CSoundSystem* Create();
  // The singleton, or null before Create.
  static CSoundSystem* Get();

  virtual void Update(float real_step_seconds);
  // The listener: the view published each frame and its velocity
  // (audio/sound_listener.cpp).
  void SetListener(const Matrix44& view, const Vector3& velocity);
  virtual void PauseCategory(int category, bool paused);
  virtual void Reset();
  virtual void SetCategoryVolume(int category, float volume, float fade_seconds);

  // Run each time a package has been mounted: the system starts again over
  // the audio engine and updates once.
  void Init();
  void Refresh() { Init(); }
  bool Initialised() const { return initialised_; }

  // Sound banks. An in-memory bank image begins with "SDBK" and holds its
  // name, a 0-terminated text, at offset 0x28; the bank is listed under the
  // name's hash and the image stays its owner's. False for an image that is
  // not a bank. The unload takes the name hash (nothing for a hash not loaded).
  static constexpr uint32_t kSoundBankNameOffset = 0x28;
  struct SoundBank {
    uint32_t name_hash = 0;
    const uint8_t* image = nullptr;
    uint32_t size = 0;
  };
  bool LoadSoundBankFromMemory(const uint8_t* image, uint32_t size);
  // A bank handed over under a name of the caller's (the level previews'
  // "campaign"); the data is taken as it is.
  bool LoadSoundBankFromMemory(const char* name, const uint8_t* image, uint32_t size);
  bool LoadMemorySoundBank(uint32_t size, const uint8_t* image) {
    return LoadSoundBankFromMemory(image, size);
  }
  void UnloadSoundBank(uint32_t name_hash);
  const std::vector<SoundBank>& SoundBanks() const { return sound_banks_; }

  // Wave banks of a level: in-memory banks by name, streamed banks by name
  // with their streaming parameter. The names are kept in load order.
  // An in-memory bank comes with its data, or, without, is opened by its
  // name as "<name>.xwb" (a missing file is logged by name). False when a
  // bank of that name is loaded already or the file is missing.
  bool LoadWaveBankFromMemory(const char* name, const uint8_t* data = nullptr, uint32_t size = 0);
  bool LoadMemoryWaveBank(const char* name) { return LoadWaveBankFromMemory(name); }
  // Removes the wave bank of the name (nothing when none is loaded).
  void UnloadWaveBank(const char* name);
  void LoadWaveBank(const char* name, uint32_t streaming);
  void LoadStreamedWaveBank(const char* name, uint32_t streaming) { LoadWaveBank(name, streaming); }
  struct Bank {
    std::string name;
    uint32_t streaming = 0;  // 0 for an in-memory bank
    const uint8_t* data = nullptr;
    uint32_t size = 0;
  };
  const std::vector<Bank>& Banks() const { return banks_; }
  // Cues asked for (PlaySoundCue).
  uint32_t cues_played = 0;

  // Starts the cue of that name hash ("bank::cue") on the default
  // two-dimensional source. The cues asked for are kept, newest last (the
  // last 64), and the null device logs each one.
  void PlaySoundCue(uint32_t cue_hash);
  // Per-index values of the audio engine (0 to 31), kept clamped to 0 to
  // 10000; false for an index outside the table. Value 1 gives the streamed
  // music its share while background copies run.
  static constexpr int kValueSlots = 32;
  bool SetValue(int index, int32_t value);
  int32_t Value(int index) const { return index >= 0 && index < kValueSlots ? values_[index] : 0; }
  const std::vector<uint32_t>& CuesPlayed() const { return cues_played_; }
  float CategoryVolume(int category) const;
  // The fade of the last volume change of the category, in seconds.
  float CategoryFade(int category) const;
  bool CategoryPaused(int category) const;

 protected:
  CSoundSystem();

 private:
  std::vector<uint32_t> cues_played_;
  int32_t values_[kValueSlots] = {};
  float volume_[kCategoryCount];
  bool paused_[kCategoryCount];
  float fade_[kCategoryCount];
  std::vector<Bank> banks_;
  std::vector<SoundBank> sound_banks_;
  bool initialised_ = false;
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
