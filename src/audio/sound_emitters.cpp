/*
 * Keeps one list of sound emitters and steps them all from UpdateSoundEmitters. The create
 * functions, called directly or with a byte record, put each new emitter on the list, which owns
 * it. An emitter stays as long as its Update answers true; false has it erased and deleted. Plain
 * emitters start cues on the system's default source and forget them, while positional ones hold a
 * handle, and sometimes a source, that they must give back when the listener leaves or they are
 * destroyed.
 */
#include "audio/sound_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/audio_services.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"

namespace {
// Built on first use, so the list can be reached from any static initializer, and no destructor
// runs on it at exit.
std::vector<CSoundEmitter*>& List() {
  static auto* list = new std::vector<CSoundEmitter*>;  // never destroyed
  return *list;
}
// Emitters created so far: plain ones at 0, positional ones at 1. Removing an emitter does not
// lower them; DestroySoundEmitters sets both to zero.
uint32_t g_created[2] = {0, 0};

// Copied byte by byte because a record pointer need not be aligned for a 32-bit read.
uint32_t EmitterU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

// With inner 10 and outer 30, a distance of 15 gives 1 - 5 / 20 = 0.75. The last line is reached
// when both radii and the distance are equal, and its test keeps an outer radius of 0 from being
// divided by.
float SoundEmitterGain(float d, float inner, float outer) {
  if (d > outer) return 0.0f;
  if (d < inner) return 1.0f;
  if (inner < outer) return 1.0f - (d - inner) / (outer - inner);
  return outer > 0.0f ? 1.0f - d / outer : 0.0f;
}

float SoundEmitterSpread(float interval, float spread) {
  const float u = CGameRandom::Get().Generator(CGameRandom::kSound).NextFloat();
  // A draw u of 0.75 becomes 0.5, so interval 5 and spread 2 give 6 seconds. A spread above the
  // interval can give a negative result.
  return interval + spread * ((u - 0.5f) * 2.0f);
}

CSoundEmitter::CSoundEmitter(uint32_t cue_hash, bool once) : cue_hash_(cue_hash), once_(once) {}

float CSoundEmitter::NextInterval() const { return SoundEmitterSpread(interval_, spread_); }

// While muted the emitter stays listed and its timer stands still. Without repeat it makes one
// attempt to play and is removed, whether or not the cue started.
bool CSoundEmitter::Update(float step) {
  if (muted_) return true;
  CSoundSystem* system = CSoundSystem::Get();
  if (!repeat_) {
    if (system != nullptr) system->PlayUICue(cue_hash_);
    return false;
  }
  // The step that takes the timer to zero or below still returns here, so the cue starts on the
  // next update. The overshoot is kept: a timer at -0.02 plus an interval of 5 gives 4.98.
  if (timer_ > 0.0f) {
    timer_ -= step;
    return true;
  }
  // A repeating emitter whose cue does not start is removed, not tried again.
  if (system == nullptr || !system->PlayUICue(cue_hash_)) return false;
  timer_ += NextInterval();
  return !once_;
}

CPositionalSoundEmitter::CPositionalSoundEmitter(uint32_t cue_hash, const Matrix44& placement, bool once)
    : CSoundEmitter(cue_hash, once), placement_(placement) {}

// The handle's cue is stopped before the source it may be playing on is released.
CPositionalSoundEmitter::~CPositionalSoundEmitter() {
  if (handle_ != nullptr) {
    handle_->Stop(true);
    handle_->Release();
  }
  if (own_source_ != nullptr) own_source_->Release();
}

// Acts on the change to muted alone. Without the handle, unmuting lets Update start the cue
// afresh; own_source_ is kept for that.
void CPositionalSoundEmitter::SetMuted(bool muted) {
  if (muted && !muted_ && handle_ != nullptr) {
    handle_->Stop(true);
    handle_->Release();
    handle_ = nullptr;
  }
  muted_ = muted;
}

float CPositionalSoundEmitter::Gain(float d) const { return SoundEmitterGain(d, inner_, outer_); }

// Answers false when a once emitter's cue has ended or a start failed. Otherwise it either steers
// or ends the running cue, or decides whether to start one.
bool CPositionalSoundEmitter::Update(float step) {
  if (muted_) return true;
  // CollectHandles drops the cue from a handle once the cue is idle, so a handle without one means
  // the sound has ended.
  if (handle_ != nullptr && handle_->Cue() == nullptr) {
    handle_->Release();
    handle_ = nullptr;
    if (once_) return false;
  }
  CSoundSystem* system = CSoundSystem::Get();
  if (system == nullptr) return true;
  const Vector3 listener = system->ListenerPosition();
  const float dx = listener.x - placement_.m[12], dy = listener.y - placement_.m[13],
              dz = listener.z - placement_.m[14];
  const float d2 = dx * dx + dy * dy + dz * dz;
  // Squared, to compare with d2 without a root. Without a set maximum, emitters with radii have no
  // limit here and the others stop at 100 units (10000 = 100 x 100).
  const float limit = max_set_ ? max_distance_ * max_distance_
                               : (radii_ ? std::numeric_limits<float>::max() : 10000.0f);
  if (handle_ != nullptr) {
    // The variable runs against the gain: 0 inside the inner radius, 1 at the outer one.
    if (distance_variable_) handle_->SetVariable("distance", std::clamp(1.0f - Gain(std::sqrt(d2)), 0.0f, 1.0f));
    if (d2 > limit) {
      handle_->Stop(false);
      handle_->Release();
      handle_ = nullptr;
      return true;
    }
    if (!radii_) return true;
    // Past the outer radius the gain is 0, so the cue can be cut at once, and the source goes back
    // for others to use.
    if (d2 > outer_ * outer_) {
      handle_->Stop(true);
      handle_->Release();
      handle_ = nullptr;
      if (own_source_ != nullptr) own_source_->Release();
      own_source_ = nullptr;
      return true;
    }
    // A source taken over by another owner is not steered from here.
    if (own_source_ != nullptr && own_source_->References() <= 2) own_source_->SetVolume(Gain(std::sqrt(d2)));
    return true;
  }
  if (d2 > limit) return true;
  if (repeat_) {
    // The value before this step decides, so a timer already at or below zero starts the cue now.
    // The next interval is added before the checks below, so a start they hold back waits for that
    // interval.
    const float before = timer_;
    timer_ -= step;
    if (before > 0.0f) return true;
    timer_ += NextInterval();
  }
  if (radii_ && d2 > outer_ * outer_) return true;
  // A game clock slower than normal holds back new starts but leaves a running cue alone.
  if (CClock::GetGameClock().GetScale() < 1.0f) return true;
  if (system->GetEngineVoiceFigure() > 0.5f) return true;
  const Vector3 at{placement_.m[12], placement_.m[13], placement_.m[14]};
  if (!radii_) {
    // GetPointSource lends the source without a reference for the caller, so it is played on at
    // once and not released here.
    CSoundSource* point = system->GetPointSource(at, 1);
    handle_ = point->PlayCueTracked(cue_hash_);
  } else if (distance_variable_) {
    handle_ = system->PlayDirectCueTracked(cue_hash_);
    if (handle_ != nullptr) {
      // Set right after the start, so the cue does not wait for the next update to get its
      // distance.
      handle_->SetVariable("distance", std::clamp(1.0f - Gain(std::sqrt(d2)), 0.0f, 1.0f));
      return true;
    }
  } else {
    // Acquired once and reused for later cues until the listener passes the outer radius or the
    // emitter is destroyed.
    if (own_source_ == nullptr) {
      own_source_ = system->Acquire2DSource(1);
      own_source_->SetLocalMatrix(placement_);
    }
    own_source_->SetVolume(Gain(std::sqrt(d2)));
    handle_ = own_source_->PlayCueTracked(cue_hash_);
  }
  return handle_ != nullptr;
}

CSoundEmitter* FindSoundEmitter(uint32_t cue_hash) {
  for (CSoundEmitter* emitter : List())
    if (emitter->CueHash() == cue_hash) return emitter;
  return nullptr;
}

// Null when an emitter of this cue is already listed, positional ones included.
// CreatePositionalSoundEmitter has no such check, so one cue may be placed many times.
CSoundEmitter* CreateSoundEmitter(uint32_t cue_hash, bool once) {
  if (FindSoundEmitter(cue_hash) != nullptr) return nullptr;
  auto* emitter = new CSoundEmitter(cue_hash, once);
  List().push_back(emitter);
  ++g_created[0];
  return emitter;
}

CPositionalSoundEmitter* CreatePositionalSoundEmitter(uint32_t cue_hash, const Matrix44& placement, bool once) {
  auto* emitter = new CPositionalSoundEmitter(cue_hash, placement, once);
  List().push_back(emitter);
  ++g_created[1];
  return emitter;
}

// The length is checked before any field is read. False with error left untouched means the cue
// already has an emitter.
bool CreateSoundEmitterFromRecord(const uint8_t* r, uint32_t length, std::string* error) {
  TraceCall("CreateSoundEmitterFromRecord");
  if (r == nullptr || length < kSoundEmitter2DRecordSize) {
    const std::string why = "SND2 record of " + std::to_string(length) + " bytes refused: shorter than 28";
    LOG_WARN(logcat::kAudio, "%s", why.c_str());
    if (error != nullptr) *error = why;
    return false;
  }
  CSoundEmitter* emitter = CreateSoundEmitter(EmitterU32(r), r[27] != 0);
  if (emitter == nullptr) return false;
  if (r[25] != 0) emitter->SetRepeat(F32(r + 12), F32(r + 16));
  return true;
}

// The flag bytes decide which settings are applied; the numbers behind a zero flag are ignored and
// the emitter's defaults stay.
bool CreatePositionalSoundEmitterFromRecord(const uint8_t* r, uint32_t length, std::string* error) {
  TraceCall("CreatePositionalSoundEmitterFromRecord");
  if (r == nullptr || length < kSoundEmitter3DRecordSize) {
    const std::string why = "SND3 record of " + std::to_string(length) + " bytes refused: shorter than 93";
    LOG_WARN(logcat::kAudio, "%s", why.c_str());
    if (error != nullptr) *error = why;
    return false;
  }
  Matrix44 placement{};
  for (int i = 0; i < 16; ++i) placement.m[i] = F32(r + 4 * i);
  CPositionalSoundEmitter* emitter = CreatePositionalSoundEmitter(EmitterU32(r + 64), placement, r[91] != 0);
  if (r[88] != 0) emitter->SetRadii(F32(r + 68), F32(r + 72), r[92] != 0);
  if (r[90] != 0) emitter->SetMaxDistance(F32(r + 84));
  if (r[89] != 0) emitter->SetRepeat(F32(r + 76), F32(r + 80));
  LOG_DEBUG(logcat::kAudio, "positional emitter %08X at (%.1f, %.1f, %.1f)", EmitterU32(r + 64),
            static_cast<double>(placement.m[12]), static_cast<double>(placement.m[13]),
            static_cast<double>(placement.m[14]));
  return true;
}

void MuteSoundEmitters(uint32_t cue_hash, bool muted) {
  for (CSoundEmitter* emitter : List())
    if (emitter->CueHash() == cue_hash) emitter->SetMuted(muted);
}

const std::vector<CSoundEmitter*>& SoundEmitters() { return List(); }

void UpdateSoundEmitters(float step) {
  TraceCall("UpdateSoundEmitters");
  std::vector<CSoundEmitter*>& list = List();
  for (size_t i = 0; i < list.size();) {
    CSoundEmitter* emitter = list[i];
    if (emitter->Update(step)) {
      ++i;
      continue;
    }
    // The next emitter slides into slot i, so i is not advanced.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    delete emitter;
  }
}

// Deleting a positional emitter stops its cue and releases its source.
void DestroySoundEmitters() {
  TraceCall("DestroySoundEmitters");
  for (CSoundEmitter* emitter : List()) delete emitter;
  List().clear();
  g_created[0] = g_created[1] = 0;
}

void CreateSoundEmitter2DFromRecord(const uint8_t* record, uint32_t length) {
  CreateSoundEmitterFromRecord(record, length);
}

void CreateSoundEmitter3DFromRecord(const uint8_t* record, uint32_t length) {
  CreatePositionalSoundEmitterFromRecord(record, length);
}

uint32_t SoundEmitterCount(int dimensions) { return dimensions == 2 ? g_created[0] : g_created[1]; }
