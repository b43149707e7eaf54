#include "audio/sound_system.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "platform/audio/audio_device.h"

namespace {
CSoundSystem* g_sound_system = nullptr;
}

CSoundSystem::CSoundSystem() {
  for (int i = 0; i < kCategoryCount; ++i) {
    volume_[i] = 1.0f;
    fade_[i] = 0.0f;
    paused_[i] = false;
  }
}

CConsoleSoundSystem::CConsoleSoundSystem() {
  if (!platform::AudioDevice().Initialise()) LOG_WARN(logcat::kAudio, "audio device did not start; running silent");
}

CSoundSystem* CSoundSystem::Create() {
  // Built once in static storage: the sound system lives across every state.
  static CConsoleSoundSystem system;
  g_sound_system = &system;
  return g_sound_system;
}

CSoundSystem* CSoundSystem::Get() { return g_sound_system; }

void CSoundSystem::Update(float) {
  TraceCall("CSoundSystem::Update");
  platform::AudioDevice().DoWork();
}

void CSoundSystem::PauseCategory(int category, bool paused) {
  if (category >= 0 && category < kCategoryCount) paused_[category] = paused;
}

void CSoundSystem::Reset() {
  TraceCall("CSoundSystem::Reset");
  for (bool& p : paused_) p = false;
  banks_.clear();
}

void CSoundSystem::SetCategoryVolume(int category, float volume, float fade_seconds) {
  if (category < 0 || category >= kCategoryCount) return;
  volume_[category] = volume;
  fade_[category] = fade_seconds;
}

float CSoundSystem::CategoryFade(int category) const {
  return category >= 0 && category < kCategoryCount ? fade_[category] : 0.0f;
}

void CSoundSystem::LoadWaveBankFromMemory(const char* name) {
  TraceCall("CSoundSystem::LoadWaveBankFromMemory");
  banks_.push_back(Bank{name != nullptr ? name : "", 0});
}

void CSoundSystem::LoadWaveBank(const char* name, uint32_t streaming) {
  TraceCall("CSoundSystem::LoadWaveBank");
  banks_.push_back(Bank{name != nullptr ? name : "", streaming});
}

float CSoundSystem::CategoryVolume(int category) const {
  return category >= 0 && category < kCategoryCount ? volume_[category] : 0.0f;
}

bool CSoundSystem::CategoryPaused(int category) const {
  return category >= 0 && category < kCategoryCount && paused_[category];
}

uint32_t InterfaceRefusalCue = 0;

uint32_t PlaySoundCue(CSoundSystem* sound, uint32_t) {
  // Cues come with the sound banks' contents; until then nothing plays.
  NoteStandIn("PlaySoundCue");
  if (sound != nullptr) ++sound->cues_played;
  return 0;
}
