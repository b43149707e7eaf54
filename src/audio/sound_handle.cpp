#include "audio/sound_handle.h"

#include "audio/sound_system.h"
#include "core/debug/stand_in.h"

namespace {
uint32_t g_live_handles = 0;
}

void CSoundCue::Stop(int) { stopped = true; }

uint32_t CSoundCue::Release() {
  if (references == 0) return 0;
  const uint32_t left = --references;
  if (left == 0) delete this;
  return left;
}

CSoundHandle::~CSoundHandle() {
  if (cue_ != nullptr) cue_->Release();
  --g_live_handles;
}

uint32_t CSoundHandle::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

void CSoundHandle::StopAndReleaseCue() {
  if (cue_ == nullptr) return;
  cue_->Stop(1);
  cue_->Release();
  cue_ = nullptr;
}

uint32_t CSoundHandle::LiveHandles() { return g_live_handles; }

CSoundHandle* PlaySoundCueTracked(CSoundSystem* sound, SoundSource, uint32_t cue_hash) {
  if (sound == nullptr) return nullptr;
  // The cue's waves are not decoded yet, so its length is 0; the null
  // device logs the cue.
  NoteStandIn("PlaySoundCueTracked");
  sound->PlaySoundCue(cue_hash);
  auto* cue = new CSoundCue;
  cue->cue_hash = cue_hash;
  ++g_live_handles;
  return new CSoundHandle(cue);
}
