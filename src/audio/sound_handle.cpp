/*
 * Manages cue instances and the counted handles on them. Playing by hash finds the bank, creates a
 * cue there, borrows a voice for the source if it has none, and starts the engine cue. A tracked
 * or prepared play also wraps the cue in a handle and registers it with the sound system. Cue,
 * handle, bank and source are kept alive by reference counts, so each reference taken in a
 * constructor is given back in the destructor. A cue whose engine_cue is 0 is idle and can be
 * collected.
 */
#include "audio/sound_handle.h"

#include <algorithm>
#include <cstdio>

#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "audio/sound_voice.h"
#include "core/debug/log.h"

namespace {
// Raised by the handle constructor and lowered by the destructor, so it returns to its old value
// when no handle leaks.
uint32_t g_live_handles = 0;
}

// The bank is held because later calls on the cue read its engine bank and image.
CSoundCue::CSoundCue(CSoundBank* bank, int index) : bank_(bank), index_(index) {
  if (bank_ != nullptr) bank_->AddRef();
}

CSoundCue::~CSoundCue() {
  if (bank_ != nullptr) bank_->Release();
}

// A count already at 0 is left there, as lowering it would wrap to a huge number.
uint32_t CSoundCue::Release() {
  if (references == 0) return 0;
  const uint32_t left = --references;
  if (left == 0) delete this;
  return left;
}

// Can be called again without preparing a second engine cue. Properties are optional: if the entry
// has none or the engine gives none, the defaults stay and the cue still counts as prepared.
bool CSoundCue::Prepare() {
  if (engine_cue != 0) return true;
  if (bank_ == nullptr) return false;
  platform::IAudioDevice& engine = platform::AudioDevice();
  engine_cue = engine.PrepareCue(bank_->engine_bank, index_);
  if (engine_cue == 0) return false;
  const SoundBankEntry* entry = bank_->Entry(index_);
  if (entry != nullptr && entry->properties != sound_bank::kNoProperties) {
    uint32_t length_ms = 0;
    int32_t value = -1;
    if (engine.CueProperties(bank_->engine_bank, index_, &value, &length_ms)) {
      property_value = value;
      // A looping cue gets 1.0e9 seconds, which DebugLine shows as Infinite; 1500 ms becomes 1.5.
      length_seconds = length_ms == sound_bank::kLoops ? 1.0e9f : static_cast<float>(length_ms) * 0.001f;
    }
  }
  return true;
}

// Needs a prepared cue. The voice is asked for first, because the engine plays on the voice's
// platform source. The source and its last_cue are recorded after the engine has accepted the cue,
// so a failed start leaves them as they were.
bool CSoundCue::PlayOnSource(CSoundSource* target) {
  if (target == nullptr || engine_cue == 0 || bank_ == nullptr) return false;
  if (target->Voice() == nullptr) {
    CSoundSystem* system = CSoundSystem::Get();
    if (system == nullptr || !system->RequestVoice(target)) return false;
  }
  platform::IAudioDevice& engine = platform::AudioDevice();
  if (!engine.PlayCue(bank_->engine_bank, engine_cue, target->Voice()->PlatformSource())) return false;
  engine.NotifyWhenStopped(bank_->engine_bank, engine_cue);
  LOG_DEBUG(logcat::kAudio, "cue %08X played", cue_hash);
  source = target;
  target->last_cue = cue_hash;
  return true;
}

// Clearing engine_cue makes the cue idle at once, even if the engine is still playing out its
// release. A second call does not reach the engine.
void CSoundCue::Stop(bool immediate) {
  stopped = true;
  if (engine_cue == 0) return;
  if (bank_ != nullptr) platform::AudioDevice().StopCue(bank_->engine_bank, engine_cue, immediate);
  engine_cue = 0;
}

bool CSoundCue::SetVariable(const char* name, float value) {
  if (engine_cue == 0) return false;
  return platform::AudioDevice().SetCueVariable(engine_cue, name, value);
}

std::string CSoundCue::DebugLine() const {
  const std::string name =
      bank_ != nullptr ? SoundBankCueName(bank_->image, bank_->size, index_) : std::string("Invalid Cue");
  char line[160];
  if (length_seconds > 1000.0f)
    std::snprintf(line, sizeof line, "Cue[%s] Infinite(%s)", name.c_str(), IsIdle() ? "Idle" : "Active");
  else
    std::snprintf(line, sizeof line, "Cue[%s] %.2f(%s)", name.c_str(), static_cast<double>(length_seconds),
                  IsIdle() ? "Idle" : "Active");
  return line;
}

void CSoundCue::PrintDebug() const { LOG_INFO(logcat::kAudio, "%s", DebugLine().c_str()); }

// ---------------------------------------------------------------- handles

CSoundHandle::CSoundHandle(CSoundCue* cue, CSoundSource* source) : cue_(cue), source_(source) {
  // The property value and length are copied, so CueLengthMs still answers after the cue has been
  // dropped.
  if (cue_ != nullptr) {
    cue_->AddRef();
    bank_ = cue_->Bank();
    if (bank_ != nullptr) bank_->AddRef();
    index_ = cue_->Index();
    value_ = cue_->property_value;
    length_seconds_ = cue_->length_seconds;
  }
  if (source_ != nullptr) source_->AddRef();
  ++g_live_handles;
}

// The cue goes before the handle's own reference on its bank.
CSoundHandle::~CSoundHandle() {
  if (cue_ != nullptr) cue_->Release();
  if (source_ != nullptr) source_->Release();
  if (bank_ != nullptr) bank_->Release();
  --g_live_handles;
}

// Returns 0 when ForgetHandle has taken the handle off the list, and the handle is then deleted
// here. Callers must not touch the handle after a 0.
uint32_t CSoundHandle::Release() {
  uint32_t left = --references_;
  // A handle without a cue that only the system's list still holds leaves
  // the list now rather than at the next frame.
  if (left == 1 && cue_ == nullptr)
    if (CSoundSystem* system = CSoundSystem::Get(); system != nullptr && system->ForgetHandle(this)) left = 0;
  if (left == 0) delete this;
  return left;
}

// Clears the pointer too, so a second drop does nothing and Cue() tells holders that the cue is
// gone.
void CSoundHandle::DropCue() {
  if (cue_ == nullptr) return;
  cue_->Release();
  cue_ = nullptr;
}

bool CSoundHandle::Play() {
  if (source_ == nullptr || cue_ == nullptr) return false;
  if (cue_->PlayOnSource(source_)) return true;
  DropCue();
  return false;
}

// The cue is told to stop while the handle still holds its reference, then let go. The handle
// itself stays valid for its owner.
bool CSoundHandle::Stop(bool immediately) {
  if (cue_ == nullptr) return false;
  cue_->Stop(immediately);
  DropCue();
  return true;
}

bool CSoundHandle::SetVariable(const char* name, float value) {
  if (cue_ == nullptr) return false;
  return cue_->SetVariable(name, std::clamp(value, 0.0f, 1.0f));
}

uint32_t CSoundHandle::LiveHandles() { return g_live_handles; }

// ---------------------------------------------------------------- playing

namespace {
// A prepared cue instance on the active list, or null.
CSoundCue* MakeCue(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source) {
  // A hash of 0 stands for no cue and fails before the banks are searched.
  if (sound == nullptr || cue_hash == 0 || source == nullptr) return nullptr;
  int index = -1;
  CSoundBank* bank = sound->FindCue(cue_hash, &index);
  if (bank == nullptr) return nullptr;
  CSoundCue* cue = bank->CreateCue(index);
  if (cue != nullptr) cue->cue_hash = cue_hash;
  return cue;
}
}  // namespace

// Gives the caller nothing to hold, so the cue can't be stopped or steered through a handle later.
bool PlaySoundCue(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source) {
  CSoundCue* cue = MakeCue(sound, cue_hash, source);
  if (cue == nullptr) return false;
  if (cue->PlayOnSource(source)) return true;
  cue->Stop(true);  // the frame step drops the idle instance
  return false;
}

CSoundHandle* PlaySoundCueTracked(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source) {
  CSoundCue* cue = MakeCue(sound, cue_hash, source);
  if (cue == nullptr) return nullptr;
  if (!cue->PlayOnSource(source)) {
    // Stopping leaves the instance idle, as in PlaySoundCue, so it doesn't linger as active.
    cue->Stop(true);
    return nullptr;
  }
  // The first reference is the caller's, who must release it. No source is stored, so Play on this
  // handle answers false.
  auto* handle = new CSoundHandle(cue, nullptr);
  sound->AddHandle(handle);
  return handle;
}

CSoundHandle* PrepareSoundCue(CSoundSystem* sound, uint32_t cue_hash, CSoundSource* source) {
  CSoundCue* cue = MakeCue(sound, cue_hash, source);
  if (cue == nullptr) return nullptr;
  // The source is held until the handle goes, because Play may come much later.
  auto* handle = new CSoundHandle(cue, source);
  sound->AddHandle(handle);
  return handle;
}

CSoundHandle* PlaySoundCueTracked(CSoundSystem* sound, SoundSource, uint32_t cue_hash) {
  if (sound == nullptr) return nullptr;
  // Noted before the attempt, so cues that fail to start are noted too.
  sound->NoteCueAsked(cue_hash);
  return sound->PlayUICueTracked(cue_hash);
}
