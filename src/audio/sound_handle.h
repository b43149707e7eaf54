#pragma once
// A counted handle on a playing cue: whoever starts a cue to follow it (the
// front end's music) keeps a reference and reads the cue's length; the cue
// object is stopped and released when the last reference goes.
#include <cstdint>

class CSoundSystem;

// The cue object behind a handle: its own count of references; stopping it
// once is enough.
struct CSoundCue {
  uint32_t cue_hash = 0;
  uint32_t references = 1;
  bool stopped = false;
  // Stops the cue (1: at once).
  void Stop(int mode);
  // Drops one reference; the cue is deleted at 0. Answers the count left.
  uint32_t Release();
};

class CSoundHandle {
 public:
  explicit CSoundHandle(CSoundCue* cue) : cue_(cue) {}
  CSoundHandle(const CSoundHandle&) = delete;
  CSoundHandle& operator=(const CSoundHandle&) = delete;

  void AddRef() { ++references_; }
  // Drops one reference; the handle is deleted at 0. Answers the count left.
  uint32_t Release();
  // Stops the cue and lets the handle's reference on it go (the handle
  // itself stays until its last reference is dropped).
  void StopAndReleaseCue();
  CSoundCue* Cue() const { return cue_; }
  uint32_t CueLengthMs() const { return length_ms_; }
  uint32_t References() const { return references_; }
  // Handles alive in the program (for checks of their lifetime).
  static uint32_t LiveHandles();

 private:
  ~CSoundHandle();
  CSoundCue* cue_ = nullptr;
  uint32_t references_ = 1;
  uint32_t length_ms_ = 0;
};

// The sound system's sources the front end plays on.
enum class SoundSource : uint8_t { kFrontEnd = 0, kMusic = 1 };

// Starts the cue and answers a handle with one reference for the caller;
// null without a sound system.
CSoundHandle* PlaySoundCueTracked(CSoundSystem* sound, SoundSource source, uint32_t cue_hash);
