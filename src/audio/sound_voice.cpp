/*
 * Drives one platform source on behalf of a voice, forwarding mode, mix bins, filtering, position,
 * velocity and pitch to it. Init has to create the source first: without one the setters return
 * false, and a kind 3 voice never gets one here. Mode and effect send are remembered on the voice,
 * so repeating a request does not reach the device. The bins chosen by Init stay as the default
 * route, which SetEffectSend(-1) and SetVolume use again.
 */
#include "audio/sound_voice.h"

#include "audio/sound_system.h"

void CSoundVoice::Release() {
  if (references_ == 0) return;
  // The count starts at 1 for the creator. The object may be gone after this line, so nothing may
  // touch it.
  if (--references_ == 0) delete this;
}

bool CSoundVoice::IsStopped() const {
  return platform_source_ == 0 || !platform::AudioDevice().SourcePlaying(platform_source_);
}

// Height is dropped: (1, 2, 3) becomes (3, 0, 1), for velocities as well as positions.
Vector3 ToPlatformPosition(const Vector3& v) { return Vector3{v.z, 0.0f, v.x}; }

// A ratio of 0.5 gives 1 - 2 = -1 and so -4096; 1.5 gives 0.5 and so 2048; 3 and above stay at
// 8192.
int32_t PitchCode(float r) {
  float p;
  if (r < 0.25f)
    p = -2.0f;
  else if (r < 1.0f)
    p = 1.0f - 1.0f / r;
  else if (r == 1.0f)
    p = 0.0f;
  else if (r < 3.0f)
    p = r - 1.0f;
  else
    p = 2.0f;
  return static_cast<int32_t>(p * 4096.0f);
}

CConsoleSoundVoice::~CConsoleSoundVoice() { ReleaseSource(); }

bool CConsoleSoundVoice::Init() {
  // Success without a source: the setters then return false and IsStopped answers true.
  if (kind_ == 3) return true;
  platform::IAudioDevice& engine = platform::AudioDevice();
  platform_source_ = engine.CreateSource(static_cast<uint32_t>(kind_) | 0x20000000u);
  if (platform_source_ == 0) return false;
  if (kind_ == 2) {
    parameters_ = platform::SourceParameters{};
    engine.SetSourceParameters(platform_source_, parameters_, false);
  }
  if (kind_ == 1) {
    const CSoundSystem* system = CSoundSystem::Get();
    if (system != nullptr && system->SpeakerConfiguration() == 3) {
      default_bins_[0] = 2;
      default_count_ = 1;
    } else {
      default_bins_[0] = 0;
      default_bins_[1] = 1;
      default_count_ = 2;
    }
    engine.SetSourceMixBins(platform_source_, default_bins_, default_volumes_, default_count_);
  }
  return true;
}

void CConsoleSoundVoice::ReleaseSource() {
  if (platform_source_ == 0) return;
  platform::AudioDevice().ReleaseSource(platform_source_);
  // Zero marks the source as gone, so the destructor's call after an explicit release does
  // nothing.
  platform_source_ = 0;
}

bool CConsoleSoundVoice::SetMode(int mode, bool immediate) {
  if (platform_source_ == 0) return false;
  // A new voice already holds mode 2, so asking for 2 first returns true without a device call.
  if (mode == mode_) return true;
  mode_ = mode;
  return platform::AudioDevice().SetSourceMode(platform_source_, mode, immediate);
}

bool CConsoleSoundVoice::SetEffectSend(int index) {
  if (platform_source_ == 0) return false;
  if (index == effect_send_) return true;
  effect_send_ = index;
  if (index == -1)
    return platform::AudioDevice().SetSourceMixBins(platform_source_, default_bins_, default_volumes_,
                                                     default_count_);
  // Index 0 goes to bin 11, index 1 to bin 12; this one bin is passed instead of the default ones.
  const int bin = 11 + index;
  const int32_t volume = -1200;
  return platform::AudioDevice().SetSourceMixBins(platform_source_, &bin, &volume, 1);
}

bool CConsoleSoundVoice::SetOcclusion(float a) {
  if (platform_source_ == 0) return false;
  const CSoundSystem* system = CSoundSystem::Get();
  // Without a sound system the fallback still obstructs: an amount of 0.5 gives -500 and 0.1,
  // while occlusion stays 0.
  const CSoundSystem::FilterParameters obstruction =
      system != nullptr ? system->Obstruction() : CSoundSystem::FilterParameters{-1000, 0.2f};
  const CSoundSystem::FilterParameters occlusion =
      system != nullptr ? system->Occlusion() : CSoundSystem::FilterParameters{0, 0.0f};
  parameters_.obstruction_hf = static_cast<int32_t>(static_cast<float>(obstruction.level) * a);
  parameters_.obstruction_lf_ratio = obstruction.ratio * a;
  parameters_.occlusion_hf = static_cast<int32_t>(static_cast<float>(occlusion.level) * a);
  parameters_.occlusion_lf_ratio = occlusion.ratio * a;
  return platform::AudioDevice().SetSourceParameters(platform_source_, parameters_, false);
}

bool CConsoleSoundVoice::SetVolume(int32_t millibels) {
  // With an effect send active, setting the default bins here would undo the send while
  // effect_send_ still named it.
  if (platform_source_ == 0 || kind_ != 1 || effect_send_ != -1) return false;
  int32_t volumes[3] = {millibels, millibels, millibels};
  return platform::AudioDevice().SetSourceMixBins(platform_source_, default_bins_, volumes, default_count_);
}

bool CConsoleSoundVoice::SetPosition(const Vector3& at, bool immediate) {
  if (platform_source_ == 0) return false;
  return platform::AudioDevice().SetSourcePosition(platform_source_, ToPlatformPosition(at), immediate);
}

bool CConsoleSoundVoice::SetVelocity(const Vector3& v, bool immediate) {
  if (platform_source_ == 0) return false;
  return platform::AudioDevice().SetSourceVelocity(platform_source_, ToPlatformPosition(v), immediate);
}

bool CConsoleSoundVoice::SetPitch(float ratio) {
  if (platform_source_ == 0) return false;
  return platform::AudioDevice().SetSourcePitch(platform_source_, PitchCode(ratio));
}
