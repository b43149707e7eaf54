#pragma once
// Cue instances and the counted handles that callers keep on them.
//
// A cue instance is one prepared or playing cue of a sound bank; the active-
// cue list of the sound system holds it until the engine reports it stopped.
// A handle lets a caller stop, restart or steer a cue later; whoever starts a
// cue to follow it (the front end's music, an emitter) keeps a reference.
#include <cstdint>
#include <string>

class CSoundSystem;
class CSoundSource;
class CSoundBank;

class CSoundCue {
 public:
  CSoundCue(CSoundBank* bank, int index);
  CSoundCue(const CSoundCue&) = delete;
  CSoundCue& operator=(const CSoundCue&) = delete;

  void AddRef() { ++references; }
  // Drops one reference; the cue is deleted at 0. Answers the count left.
  uint32_t Release();

  // No engine cue held.
  bool IsIdle() const { return engine_cue == 0; }
  bool SetVariable(const char* name, float value);
  bool PlayOnSource(CSoundSource* source);
  // Asks the engine to stop the cue (at once, or with its release) and
  // forgets the engine cue.
  void Stop(bool immediate);
  // "Cue[name] 1.25(Active)" for the debug overlay.
  std::string DebugLine() const;
  void PrintDebug() const;
  bool Prepare();

  CSoundBank* Bank() const { return bank_; }
  int Index() const { return index_; }
  float LengthSeconds() const { return length_seconds; }

  uint32_t cue_hash = 0;
  uint32_t references = 1;
  int32_t property_value = -1;
  float length_seconds = 0.0f;
  uint32_t engine_cue = 0;
  // Set once the cue was stopped by a caller.
  bool stopped = false;
  // The source it plays on (not counted; for the cue lines).
  const CSoundSource* source = nullptr;

 private:
  ~CSoundCue();
  CSoundBank* bank_;
  int index_;
};

class CSoundHandle {
 public:
  // A handle on a cue; takes a reference of the cue (and of the source when
  // given, for a prepared handle).
  CSoundHandle(CSoundCue* cue, CSoundSource* source);
  CSoundHandle(const CSoundHandle&) = delete;
  CSoundHandle& operator=(const CSoundHandle&) = delete;

  void AddRef() { ++references_; }
  // Drops one reference; the handle is deleted at 0. Answers the count left.
  uint32_t Release();
  // Plays the prepared cue on the held source; on failure the cue is
  // dropped. False without a source or a cue.
  bool Play();
  // Stops the cue (at once, or with its release) and drops it; false when
  // the handle has no cue.
  bool Stop(bool immediately);
  // The value clamped to 0..1, passed to the cue as the named variable.
  bool SetVariable(const char* name, float value);
  // Stops the cue at once and lets the handle's reference on it go (the
  // handle itself stays until its last reference is dropped).
  void StopAndReleaseCue() { Stop(true); }
  // Drops the cue without stopping it.
  void DropCue();

  CSoundCue* Cue() const { return cue_; }
  CSoundSource* Source() const { return source_; }
  uint32_t CueLengthMs() const { return static_cast<uint32_t>(length_seconds_ * 1000.0f); }
  float CueLengthSeconds() const { return length_seconds_; }
  uint32_t References() const { return references_; }
  // Handles alive in the program (for checks of their lifetime).
  static uint32_t LiveHandles();

 private:
  ~CSoundHandle();
  CSoundCue* cue_ = nullptr;
  CSoundSource* source_ = nullptr;
  CSoundBank* bank_ = nullptr;
  int index_ = -1;
  int32_t value_ = -1;
  float length_seconds_ = 0.0f;
  uint32_t references_ = 1;
};

// The sound system's sources the front end plays on.
enum class SoundSource : uint8_t { kFrontEnd = 0, kMusic = 1 };

// Plays the cue on the source: false for a hash of 0, a null source, a cue no
// bank holds, or a cue that cannot be prepared or given a voice.
bool PlaySoundCue(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source);
// As PlaySoundCue, with a handle of one reference for the caller; null on
// failure.
CSoundHandle* PlaySoundCueTracked(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source);
// Prepares the cue without playing it; the handle holds the source.
CSoundHandle* PrepareSoundCue(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source);
// The front end's form: the cue on the default two-dimensional source.
CSoundHandle* PlaySoundCueTracked(CSoundSystem* sound, SoundSource source, uint32_t cue_hash);
