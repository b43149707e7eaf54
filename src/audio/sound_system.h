#pragma once
// The sound system: the one owner of everything audible. It holds the
// connection to the audio engine, the wave banks (sample data) and sound
// banks (cue definitions), the pools of sources and voices, the live cues and
// the handles callers keep, the mixing categories, the reverb environment and
// the listener. Cues are addressed by CrcString("bank::cue").
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/bank_format.h"

class CSoundSource;
class CSoundVoice;
class CSoundCue;
class CSoundHandle;
struct SoundMapCell;

// A wave bank: sample data in memory or streamed from a file. Counted.
class CWaveBank {
 public:
  CWaveBank(const char* name, const uint8_t* data, uint32_t size, bool owns);
  void AddRef() { ++references_; }
  void Release();
  uint32_t name_hash = 0;
  std::string name;
  std::string path;
  uint32_t packet = 250;
  uint64_t offset = 0;
  std::vector<uint8_t> owned;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t engine_bank = 0;

 private:
  ~CWaveBank();
  uint32_t references_ = 1;
};

// A sound bank over its image, with the cue index sorted by hash. Counted.
class CSoundBank {
 public:
  CSoundBank(uint32_t name_hash, const uint8_t* image, uint32_t size, std::vector<uint8_t> owned);
  void AddRef() { ++references_; }
  void Release();
  // The cue index of the hash, or -1.
  int FindCue(uint32_t cue_hash) const;
  const SoundBankEntry* Entry(int index) const;
  // Makes and prepares a cue instance that goes on the active-cue list; null
  // when it cannot be prepared.
  CSoundCue* CreateCue(int index);

  uint32_t name_hash = 0;
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  std::vector<uint8_t> owned;
  SoundBankLayout layout;
  // {hash, cue index} sorted by hash.
  std::vector<std::pair<uint32_t, uint16_t>> index;
  uint32_t engine_bank = 0;

 private:
  ~CSoundBank();
  uint32_t references_ = 1;
};

class CSoundSystem {
 public:
  // Category records: 0 to 4, and 5 for category 255 (all).
  static constexpr int kCategoryCount = 5;
  static constexpr int kCategoryRecords = 6;
  static constexpr int kEnvironmentCount = 26;
  static constexpr int kValueSlots = 32;

  struct FilterParameters {
    int32_t level;
    float ratio;
  };

  virtual ~CSoundSystem();
  // Creates the system on first use and returns it.
  static CSoundSystem* Create();
  // The system, or null before Create.
  static CSoundSystem* Get();

  // Run each time a package has been mounted: the engine, the voice and
  // source pools, the default sources, environment 1 and the category
  // volumes; then one update. False when the engine does not start.
  virtual bool Init();
  bool Refresh() { return Init(); }
  // Every change of application state: cues, sources, voices, banks and the
  // engine go.
  virtual void Shutdown();
  void Reset();
  bool Initialised() const { return initialised_; }
  // Counts the engine's starts: what was made of the engine in an earlier
  // run is gone.
  uint32_t EngineRun() const { return engine_run_; }

  // The frame step, with the real elapsed time.
  virtual void Update(float step_seconds);

  // The share of busy 3-D voices (0 to 1); optional sounds are refused above
  // 0.5.
  virtual float GetEngineVoiceFigure() const;
  // 0 while more than 1 MB is free, else 1 - free / 1 MB.
  virtual float GetMemoryPressure() const;
  static float MemoryPressureFor(uint64_t available);
  // The platform's available physical memory in bytes.
  static uint64_t AvailableMemory();
  // A streamed bank's prime size: half its packet size, kept to 100..250.
  static uint32_t PrimeSize(uint32_t packet);

  // Banks.
  bool LoadWaveBankFromMemory(const char* name, const uint8_t* data = nullptr, uint32_t size = 0);
  bool LoadMemoryWaveBank(const char* name) { return LoadWaveBankFromMemory(name); }
  bool LoadWaveBank(const char* name, uint32_t packet, uint64_t offset = 0);
  bool LoadStreamedWaveBank(const char* name, uint32_t packet) { return LoadWaveBank(name, packet); }
  // The image must begin with "SDBK"; the bank is named by the text at 0x28
  // and does not own the image. A bad image is refused, named by `origin`
  // (where the image lies: a package's section and record) and its name.
  bool LoadSoundBankFromMemory(const uint8_t* image, uint32_t size, const char* origin = nullptr);
  bool LoadMemorySoundBank(uint32_t size, const uint8_t* image) { return LoadSoundBankFromMemory(image, size); }
  // A bank handed over under a name of the caller's (a level preview's
  // "campaign"); the image is the caller's.
  bool LoadSoundBankFromMemory(const char* name, const uint8_t* image, uint32_t size);
  // "D:\Audio\<name>.xsb", read whole; the bank owns it.
  bool LoadSoundBank(const char* name);
  void UnloadSoundBank(uint32_t name_hash);
  void UnloadWaveBank(const char* name);
  void KeepWaveBanks(const uint32_t* name_hashes, int count);
  CSoundBank* FindCue(uint32_t cue_hash, int* cue_index) const;
  bool HasCue(uint32_t cue_hash) const;
  CSoundBank* FindSoundBank(uint32_t name_hash) const;
  CWaveBank* FindWaveBank(uint32_t name_hash) const;

  // Views of the banks, in load order.
  struct SoundBank {
    uint32_t name_hash = 0;
    const uint8_t* image = nullptr;
    uint32_t size = 0;
  };
  const std::vector<SoundBank>& SoundBanks() const { return sound_bank_view_; }
  struct Bank {
    std::string name;
    uint32_t streaming = 0;  // the packet size; 0 for an in-memory bank
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::string path;
  };
  const std::vector<Bank>& Banks() const { return wave_bank_view_; }

  // The listener (the camera sets it every frame).
  void SetListener(const Matrix44& matrix, const Vector3& velocity);
  const Matrix44& ListenerMatrix() const { return listener_; }
  Vector3 ListenerPosition() const { return Vector3{listener_.m[12], listener_.m[13], listener_.m[14]}; }
  const Vector3& ListenerVelocity() const { return listener_velocity_; }
  const SoundMapCell* ListenerCell() const { return listener_cell_; }

  // Mixing categories and global variables.
  bool SetCategoryVolume(int category, float volume, float fade_seconds);
  bool PauseCategory(int category);
  bool ResumeCategory(int category);
  bool PauseCategory(int category, bool paused) { return paused ? PauseCategory(category) : ResumeCategory(category); }
  virtual bool ApplyCategoryVolume(int category, int32_t millibels);
  void StepCategoryFades(float step_seconds, bool apply_all);
  bool SetGlobalVariable(int index, int32_t value);
  bool SetValue(int index, int32_t value) { return SetGlobalVariable(index, value); }
  int32_t Value(int index) const { return index >= 0 && index < kValueSlots ? values_[index] : 0; }
  float CategoryVolume(int category) const;
  float CategoryTarget(int category) const;
  float CategoryFade(int category) const;
  bool CategoryPaused(int category) const;

  // Reverb environments.
  bool SetEnvironment(int index, bool immediate);
  void UpdateEnvironment(float step_seconds);
  int Environment() const { return environment_; }
  const platform::ReverbParameters& CurrentReverb() const { return reverb_current_; }
  bool EnvironmentFading() const { return fading_; }

  // Sources, cues and handles.
  CSoundSource* FindIdleSource(int kind) const;
  void ActivateSource(CSoundSource* source, int priority);
  void DeactivateSource(CSoundSource* source);
  CSoundSource* Acquire3DSource(int priority);
  CSoundSource* Acquire2DSource(int priority);
  CSoundSource* AcquireDirectSource(int priority);
  CSoundSource* CreateSource();
  CSoundSource* GetPointSource(const Vector3& position, int priority);
  bool RequestVoice(CSoundSource* source);
  void UpdateSources(float step_seconds);
  void CollectHandles(float step_seconds);
  void StopAllCues();
  bool PlayUICue(uint32_t cue_hash);
  CSoundHandle* PlayUICueTracked(uint32_t cue_hash);
  CSoundHandle* PlayDirectCueTracked(uint32_t cue_hash);
  // The front end's menu cues: PlayUICue, also listed in CuesPlayed.
  void PlaySoundCue(uint32_t cue_hash);
  const std::vector<uint32_t>& CuesPlayed() const { return cues_played_; }
  void ClearCuesPlayed() { cues_played_.clear(); }
  uint32_t cues_played = 0;

  // Lists, for the cue lines and checks.
  const std::vector<CSoundSource*>& ActiveSources() const { return active_sources_; }
  const std::vector<CSoundSource*>& IdleSources() const { return idle_sources_; }
  const std::vector<CSoundVoice*>& FreeVoices() const { return free_voices_; }
  const std::vector<CSoundCue*>& ActiveCues() const { return active_cues_; }
  const std::vector<CSoundHandle*>& Handles() const { return handles_; }
  CSoundSource* Default2DSource() const { return default_2d_; }
  CSoundSource* DefaultDirectSource() const { return default_direct_; }
  int SpeakerConfiguration() const { return speakers_; }
  FilterParameters Obstruction() const { return obstruction_; }
  FilterParameters Occlusion() const { return occlusion_; }
  // The lines of the console's "Sound.Cues": each active cue with its voice
  // and source.
  std::vector<std::string> CueLines() const;

  // For the cue instance: the active-cue list takes its only reference.
  void AddActiveCue(CSoundCue* cue) { active_cues_.push_back(cue); }
  void AddHandle(CSoundHandle* handle);
  // Takes a handle off the list without dropping its reference; false when
  // it is not listed.
  bool ForgetHandle(CSoundHandle* handle);
  // Lists a cue asked of the front end's sources (CuesPlayed).
  void NoteCueAsked(uint32_t cue_hash) {
    if (cues_played_.size() >= 64) cues_played_.erase(cues_played_.begin());
    cues_played_.push_back(cue_hash);
  }

 protected:
  CSoundSystem();

 private:
  void RebuildViews();
  // The frame step without its trace (the system's own updates).
  void Step(float step_seconds);
  bool AddSoundBank(uint32_t name_hash, const uint8_t* image, uint32_t size, std::vector<uint8_t> owned,
                    const char* label);
  bool StealVoice(CSoundSource* source, int priority);

  Matrix44 listener_{};
  Vector3 listener_velocity_{0.0f, 0.0f, 0.0f};
  const SoundMapCell* listener_cell_ = nullptr;
  int environment_ = 1;
  struct CategoryRecord {
    float current = 1.0f;
    float target = 1.0f;
    float rate = 0.0f;
    bool paused = false;
    float last_fade = 0.0f;
  };
  CategoryRecord categories_[kCategoryRecords];
  float progress_ = 0.0f;
  bool fading_ = false;
  bool start_immediately_ = false;
  platform::ReverbParameters reverb_current_{};
  platform::ReverbParameters reverb_start_{};
  platform::ReverbParameters reverb_target_{};
  FilterParameters obstruction_{-1000, 0.2f};
  FilterParameters occlusion_{0, 0.0f};
  int32_t values_[kValueSlots] = {};
  int speakers_ = 0;
  CSoundSource* default_2d_ = nullptr;
  CSoundSource* default_direct_ = nullptr;
  bool initialised_ = false;
  bool engine_ = false;
  uint32_t engine_run_ = 0;

  std::vector<CWaveBank*> wave_banks_;
  std::vector<CSoundBank*> sound_banks_;
  std::vector<CSoundHandle*> handles_;
  std::vector<CSoundVoice*> free_voices_;
  std::vector<CSoundCue*> active_cues_;
  std::vector<CSoundSource*> active_sources_;
  std::vector<CSoundSource*> idle_sources_;
  std::vector<CSoundSource*> new_point_sources_;
  std::vector<SoundBank> sound_bank_view_;
  std::vector<Bank> wave_bank_view_;
  std::vector<uint32_t> cues_played_;
};

// The console's sound system.
class CConsoleSoundSystem final : public CSoundSystem {
 public:
  CConsoleSoundSystem();
};

// The reverb environments: 26 named I3DL2 presets.
struct ReverbEnvironment {
  const char* name;
  platform::ReverbParameters parameters;
};
const ReverbEnvironment& ReverbEnvironmentAt(int index);

// The cue the interface plays when it refuses an action.
extern uint32_t InterfaceRefusalCue;
// Plays a cue on the default two-dimensional source; 1 when it started, 0
// when not.
uint32_t PlaySoundCue(CSoundSystem* sound, uint32_t cue_hash);
