/*
 * Feeds decoded movie frames to one stream voice of the audio engine. Open creates the voice and
 * notes the engine run it belongs to; Queue checks both before handing frames over and opens
 * another voice at the remembered rate when they no longer hold. The pause state outlives the
 * voice, so a replacement starts with it.
 */
#include "audio/movie_sound_stream.h"

#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "platform/audio/audio_device.h"

// A voice number counts only in the engine run that issued it; pausing and closing skip a stale
// one.
bool CMovieSoundStream::Live() const {
  const CSoundSystem* sound = CSoundSystem::Get();
  return voice_ != 0 && sound != nullptr && sound->Initialised() && sound->EngineRun() == engine_run_;
}

bool CMovieSoundStream::Open(uint32_t rate) {
  Close();
  // Kept before the checks, so a failed Open still leaves Queue a rate to retry with.
  rate_ = rate;
  CSoundSystem* sound = CSoundSystem::Get();
  if (rate == 0 || sound == nullptr || !sound->Initialised()) return false;
  voice_ = platform::AudioDevice().CreateStreamVoice(rate, kMovieCategory);
  engine_run_ = sound->EngineRun();
  if (voice_ == 0) {
    LOG_WARN(logcat::kAudio, "no stream voice for a movie's sound at %u Hz; the movie plays silent", rate);
    return false;
  }
  if (paused_) platform::AudioDevice().PauseStreamVoice(voice_, true);
  LOG_DEBUG(logcat::kAudio, "movie sound: stream voice %u at %u Hz in category %d", voice_, rate, kMovieCategory);
  return true;
}

bool CMovieSoundStream::Queue(const std::vector<int16_t>& stereo) {
  if (stereo.size() < 2) return true;
  if (!Live()) {
    // The engine was started again since: a voice of the new engine.
    voice_ = 0;
    if (rate_ == 0 || !Open(rate_)) return false;
  }
  const auto frames = static_cast<uint32_t>(stereo.size() / 2);
  if (!platform::AudioDevice().QueueStreamVoice(voice_, stereo.data(), frames)) return false;
  frames_queued_ += frames;
  return true;
}

void CMovieSoundStream::SetPaused(bool paused) {
  paused_ = paused;
  if (Live()) platform::AudioDevice().PauseStreamVoice(voice_, paused);
}

void CMovieSoundStream::Close() {
  if (Live()) platform::AudioDevice().ReleaseStreamVoice(voice_);
  voice_ = 0;
}
