#include "audio/sound_system.h"

#include <algorithm>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/files/disk_error.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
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

// No source plays yet: the cue asked for is kept and logged, as a null
// device would play it.
void CSoundSystem::PlaySoundCue(uint32_t cue_hash) {
  NoteStandIn("CSoundSystem::PlaySoundCue");
  if (cues_played_.size() >= 64) cues_played_.erase(cues_played_.begin());
  cues_played_.push_back(cue_hash);
  LOG_INFO(logcat::kAudio, "cue %08X played", cue_hash);
}

bool CSoundSystem::SetValue(int index, int32_t value) {
  if (index < 0 || index >= kValueSlots) return false;
  values_[index] = std::clamp<int32_t>(value, 0, 10000);
  return true;
}

void CSoundSystem::PauseCategory(int category, bool paused) {
  if (category >= 0 && category < kCategoryCount) paused_[category] = paused;
}

void CSoundSystem::Reset() {
  TraceCall("CSoundSystem::Reset");
  for (bool& p : paused_) p = false;
  banks_.clear();
  sound_banks_.clear();
  initialised_ = false;
}

// The audio engine's sources, environment and category fades are not built:
// the system marks itself started and updates once.
void CSoundSystem::Init() {
  TraceCall("CSoundSystem::Init");
  NoteStandIn("CSoundSystem::Init");
  initialised_ = true;
  Update(0.0f);
}

// The cues of a bank are not built: the bank is listed with its image.
bool CSoundSystem::LoadSoundBankFromMemory(const uint8_t* image, uint32_t size) {
  TraceCall("CSoundSystem::LoadSoundBankFromMemory");
  NoteStandIn("CSoundSystem::LoadSoundBankFromMemory");
  if (image == nullptr || size <= kSoundBankNameOffset || std::memcmp(image, "SDBK", 4) != 0) {
    LOG_WARN(logcat::kAudio, "sound bank image refused: not a bank");
    return false;
  }
  // The name must end inside the image.
  const uint8_t* name = image + kSoundBankNameOffset;
  const void* end = std::memchr(name, 0, size - kSoundBankNameOffset);
  if (end == nullptr) {
    LOG_WARN(logcat::kAudio, "sound bank image refused: its name does not end");
    return false;
  }
  const uint32_t name_hash = CrcString(0, reinterpret_cast<const char*>(name));
  UnloadSoundBank(name_hash);
  sound_banks_.push_back(SoundBank{name_hash, image, size});
  return true;
}

void CSoundSystem::UnloadSoundBank(uint32_t name_hash) {
  TraceCall("CSoundSystem::UnloadSoundBank");
  std::erase_if(sound_banks_, [name_hash](const SoundBank& bank) { return bank.name_hash == name_hash; });
}

void CSoundSystem::SetCategoryVolume(int category, float volume, float fade_seconds) {
  if (category < 0 || category >= kCategoryCount) return;
  volume_[category] = volume;
  fade_[category] = fade_seconds;
}

float CSoundSystem::CategoryFade(int category) const {
  return category >= 0 && category < kCategoryCount ? fade_[category] : 0.0f;
}

bool CSoundSystem::LoadWaveBankFromMemory(const char* name, const uint8_t* data, uint32_t size) {
  TraceCall("CSoundSystem::LoadWaveBankFromMemory");
  NoteStandIn("CSoundSystem::LoadWaveBankFromMemory");
  const std::string bank_name = name != nullptr ? name : "";
  const uint32_t hash = CrcString(0, bank_name.c_str());
  for (const Bank& bank : banks_)
    if (bank.streaming == 0 && CrcString(0, bank.name.c_str()) == hash) return false;
  uint32_t bytes = data != nullptr ? size : 0;
  if (data == nullptr) {
    // The bank opens its own file; its waves are not decoded yet, only its
    // size is kept.
    const std::string file = std::string(kContentRoot) + bank_name + ".xwb";
    CFileStream stream(file.c_str(), "rb");
    if (!stream.IsOpen()) {
      LOG_WARN(logcat::kAudio, "wave bank %s: not found", file.c_str());
      return false;
    }
    bytes = stream.GetSize();
    LOG_INFO(logcat::kAudio, "wave bank %s read: %u bytes", file.c_str(), bytes);
  }
  banks_.push_back(Bank{bank_name, 0, data, bytes});
  return true;
}

void CSoundSystem::UnloadWaveBank(const char* name) {
  TraceCall("CSoundSystem::UnloadWaveBank");
  const uint32_t hash = CrcString(0, name != nullptr ? name : "");
  std::erase_if(banks_, [hash](const Bank& bank) { return CrcString(0, bank.name.c_str()) == hash; });
}

bool CSoundSystem::LoadSoundBankFromMemory(const char* name, const uint8_t* image, uint32_t size) {
  TraceCall("CSoundSystem::LoadSoundBankFromMemory");
  NoteStandIn("CSoundSystem::LoadSoundBankFromMemory");
  if (image == nullptr || size == 0) return false;
  const uint32_t name_hash = CrcString(0, name != nullptr ? name : "");
  UnloadSoundBank(name_hash);
  sound_banks_.push_back(SoundBank{name_hash, image, size});
  return true;
}

void CSoundSystem::LoadWaveBank(const char* name, uint32_t streaming) {
  TraceCall("CSoundSystem::LoadWaveBank");
  NoteStandIn("CSoundSystem::LoadWaveBank");
  LOG_DEBUG(logcat::kAudio, "streamed wave bank %s opened", name != nullptr ? name : "");
  banks_.push_back(Bank{name != nullptr ? name : "", streaming, nullptr, 0});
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
