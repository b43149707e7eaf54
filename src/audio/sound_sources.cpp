// The sound system's pools: sources acquired and returned, point sources
// shared by nearby sounds, and voices lent to the sources that sound.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "audio/sound_voice.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"

// Leaves the source on the idle list; ActivateSource moves it.
CSoundSource* CSoundSystem::FindIdleSource(int kind) const {
  for (CSoundSource* source : idle_sources_)
    if (source->Kind() == kind) return source;
  return nullptr;
}

// A source that is not idle keeps its place and just takes the new priority.
void CSoundSystem::ActivateSource(CSoundSource* source, int priority) {
  const auto at = std::find(idle_sources_.begin(), idle_sources_.end(), source);
  if (at != idle_sources_.end()) {
    idle_sources_.erase(at);
    active_sources_.push_back(source);
  }
  source->Activate(priority);
}

// Does nothing for a source that is not active, so it can't enter the idle list twice. Its voice
// goes back to the free list, along with the reference the source held.
void CSoundSystem::DeactivateSource(CSoundSource* source) {
  const auto at = std::find(active_sources_.begin(), active_sources_.end(), source);
  if (at == active_sources_.end()) return;
  active_sources_.erase(at);
  idle_sources_.push_back(source);
  if (CSoundVoice* voice = source->DetachVoice()) free_voices_.push_back(voice);
}

CSoundSource* CSoundSystem::CreateSource() { return new CSoundSource(CSoundSource::kKindInert); }

CSoundSource* CSoundSystem::Acquire3DSource(int priority) {
  CSoundSource* source = FindIdleSource(CSoundSource::kKindPoint);
  if (source == nullptr) return CreateSource();
  ActivateSource(source, priority);
  // This reference is the caller's to release.
  source->AddRef();
  return source;
}

CSoundSource* CSoundSystem::AcquireDirectSource(int priority) {
  CSoundSource* source = FindIdleSource(CSoundSource::kKindDirect);
  if (source == nullptr) return CreateSource();
  ActivateSource(source, priority);
  source->AddRef();
  return source;
}

CSoundSource* CSoundSystem::Acquire2DSource(int priority) {
  CSoundSource* source = FindIdleSource(CSoundSource::kKind2D);
  if (source == nullptr) {
    // Every pooled one is in use: the first active one that is not the
    // default and has no effect send is taken over.
    for (CSoundSource* active : active_sources_) {
      // The default source is passed over because the interface cues play on it.
      if (active->Kind() != CSoundSource::kKind2D || active == default_2d_ || active->EffectSend() != -1) continue;
      active->Activate(priority);
      active->AddRef();
      return active;
    }
    return CreateSource();
  }
  ActivateSource(source, priority);
  source->AddRef();
  return source;
}

// Returns a source already sounding near the position, or places a new one. The pointer is lent:
// the caller gets no reference and must call AddRef to keep it past the next UpdateSources.
CSoundSource* CSoundSystem::GetPointSource(const Vector3& position, int priority) {
  const float d2 = vec3::DistanceSquared(ListenerPosition(), position);
  // Sharing reaches 1 unit up to a distance of 5 and a fifth of the distance beyond: at 30 units
  // d2 is 900 and the radius 6. Far sounds can share more widely because the ear separates them
  // less.
  const float radius = d2 > 25.0f ? 0.2f * std::sqrt(d2) : 1.0f;
  for (CSoundSource* source : active_sources_) {
    if (!source->PlacedPoint() || source->Kind() != CSoundSource::kKindPoint) continue;
    // A shared source keeps its own position and priority.
    if (vec3::DistanceSquared(source->WorldPosition(), position) <= radius * radius) return source;
  }
  CSoundSource* source = FindIdleSource(CSoundSource::kKindPoint);
  if (source != nullptr) {
    ActivateSource(source, priority);
    source->AddRef();
  } else {
    source = CreateSource();
  }
  source->Place(position, Vector3{0.0f, 0.0f, 0.0f});
  source->placed_point_ = true;
  // The list takes over the reference from AddRef or from creation, which keeps the source alive
  // until a cue can start on it.
  new_point_sources_.push_back(source);
  return source;
}

// Takes a voice from an active source of the same kind with exactly the given priority. Point
// sources lose it farthest from the listener first; for other kinds the first match is used.
bool CSoundSystem::StealVoice(CSoundSource* source, int priority) {
  CSoundSource* robbed = nullptr;
  // Below any squared distance, so a candidate right at the listener can still be chosen.
  float farthest = -1.0f;
  for (CSoundSource* candidate : active_sources_) {
    if (candidate == source || candidate->Kind() != source->Kind() || candidate->Priority() != priority ||
        candidate->Voice() == nullptr)
      continue;
    if (source->Kind() != CSoundSource::kKindPoint) {
      robbed = candidate;
      break;
    }
    const float d2 = vec3::DistanceSquared(candidate->WorldPosition(), ListenerPosition());
    if (d2 > farthest) {
      farthest = d2;
      robbed = candidate;
    }
  }
  if (robbed == nullptr) return false;
  // The robbed cue stops with its release before its voice changes hands.
  for (CSoundCue* cue : active_cues_)
    if (cue->source == robbed && !cue->IsIdle()) cue->Stop(false);
  // The voice arrives with the reference the robbed source held. If attaching fails, that
  // reference goes to the free list with the voice, so it is not lost.
  CSoundVoice* voice = robbed->DetachVoice();
  const bool attached = source->AttachVoice(voice);
  if (!attached) free_voices_.push_back(voice);
  else voice->Release();  // the source holds its own reference now
  return attached;
}

// Looks for a free voice of the source's kind, then tries to rob a less important source. Inert
// sources are refused.
bool CSoundSystem::RequestVoice(CSoundSource* source) {
  if (source == nullptr || source->Kind() == CSoundSource::kKindInert) return false;
  for (size_t i = 0; i < free_voices_.size(); ++i) {
    CSoundVoice* voice = free_voices_[i];
    if (voice->Kind() != source->Kind()) continue;
    free_voices_.erase(free_voices_.begin() + static_cast<std::ptrdiff_t>(i));
    if (source->AttachVoice(voice)) {
      voice->Release();  // the list's reference passes to the source
      return true;
    }
    // A voice that could not be attached goes back to the list, and no other is tried.
    free_voices_.push_back(voice);
    return false;
  }
  // A lower number is more important. Priority 0 may rob 2 and then 1, priority 1 may rob 2, and
  // priority 2 robs none, so sources of equal rank don't take each other's voices.
  if (source->Priority() < 2 && StealVoice(source, 2)) return true;
  if (source->Priority() < 1 && StealVoice(source, 1)) return true;
  return false;
}

void CSoundSystem::UpdateSources(float step) {
  // Ends the loans made by GetPointSource since the last update.
  for (CSoundSource* source : new_point_sources_) source->Release();
  new_point_sources_.clear();
  for (size_t i = 0; i < active_sources_.size();) {
    CSoundSource* source = active_sources_[i];
    if (!source->Update(step)) {
      // Removes the source from this list, so the next one is now at i and the index stays.
      DeactivateSource(source);
      continue;
    }
    // After more than a second of silence the voice is free for others. The source stays active,
    // and PlayOnSource requests a voice again when needed.
    if (source->Voice() != nullptr && source->SilentTime() > 1.0f)
      if (CSoundVoice* voice = source->DetachVoice()) free_voices_.push_back(voice);
    ++i;
  }
}

// A handle leaves the list when its cue is idle or gone, or when the list holds the last
// reference. In that last case the cue plays on, because the active list still holds it.
void CSoundSystem::CollectHandles(float) {
  for (size_t i = 0; i < handles_.size();) {
    CSoundHandle* handle = handles_[i];
    bool leave = false;
    if (handle->Cue() != nullptr && handle->Cue()->IsIdle()) {
      // Other holders of the handle see a null Cue() from here on, which is how a positional
      // emitter learns that its sound has ended.
      handle->DropCue();
      leave = true;
    } else if (handle->Cue() == nullptr) {
      leave = true;
    } else {
      leave = handle->References() <= 1;
    }
    if (!leave) {
      ++i;
      continue;
    }
    // Erased before the release: with no cue and one reference left, Release turns to
    // ForgetHandle, which must not find this entry still listed.
    handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(i));
    handle->Release();
  }
}

// Stop makes the cues idle but leaves them on the list, so the loop can run over it. The updates
// of length 0 then do the clearing.
void CSoundSystem::StopAllCues() {
  for (CSoundCue* cue : active_cues_) cue->Stop(true);
  Update(0.0f);
  Update(0.0f);
}

// The leading :: is needed because the member PlaySoundCue would otherwise hide the free function.
bool CSoundSystem::PlayUICue(uint32_t cue_hash) { return ::PlaySoundCue(this, cue_hash, default_2d_); }

CSoundHandle* CSoundSystem::PlayUICueTracked(uint32_t cue_hash) {
  return ::PlaySoundCueTracked(this, cue_hash, default_2d_);
}

CSoundHandle* CSoundSystem::PlayDirectCueTracked(uint32_t cue_hash) {
  return ::PlaySoundCueTracked(this, cue_hash, default_direct_);
}

// The request is noted and counted before the attempt, so cues_played includes cues that did not
// start.
void CSoundSystem::PlaySoundCue(uint32_t cue_hash) {
  NoteCueAsked(cue_hash);
  ++cues_played;
  if (!PlayUICue(cue_hash)) LOG_DEBUG(logcat::kAudio, "cue %08X did not start", cue_hash);
}

std::vector<std::string> CSoundSystem::CueLines() const {
  std::vector<std::string> lines;
  for (const CSoundCue* cue : active_cues_) {
    std::string line = cue->DebugLine();
    // Null for a cue that has been prepared but not yet played.
    const CSoundSource* source = cue->source;
    char tail[128];
    if (source != nullptr) {
      const Vector3 at = source->WorldPosition();
      std::snprintf(tail, sizeof tail, " source kind %d priority %d at (%.1f, %.1f, %.1f) voice %s", source->Kind(),
                    source->Priority(), static_cast<double>(at.x), static_cast<double>(at.y),
                    static_cast<double>(at.z), source->Voice() != nullptr ? "lent" : "none");
    } else {
      std::snprintf(tail, sizeof tail, " no source");
    }
    lines.push_back(line + tail);
  }
  return lines;
}
