/*
 * Keeps up to two tracked cues going, an action track and an ambient one, as a small state machine
 * that Update drives each frame. SetMusic only picks the cues; they start after more than five
 * seconds of updates, or when Start or PlayCue asks. From then on Update restarts ended tracks,
 * drops tracks when memory is short, pauses with the music category and passes the voice-over
 * event's level to FollowIntensity. A handle held here must go through StopTrack before its
 * pointer is overwritten.
 */
#include "audio/interactive_music.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"

namespace {
constexpr const char* kIntensityEvent = "InteractiveMusic_Intensity";

// Needs a handle that is not null; one whose cue is gone counts as ended.
bool Ended(const CSoundHandle* handle) { return handle->Cue() == nullptr || handle->Cue()->IsIdle(); }

// Releases the handle as well as stopping it and nulls the caller's pointer, so a second call does
// nothing.
void StopTrack(CSoundHandle*& handle) {
  if (handle == nullptr) return;
  handle->Stop(true);
  handle->Release();
  handle = nullptr;
}

CSoundHandle* StartTrack(uint32_t cue_hash) {
  CSoundSystem* sound = CSoundSystem::Get();
  return sound != nullptr && cue_hash != 0 ? sound->PlayDirectCueTracked(cue_hash) : nullptr;
}
}  // namespace

CInteractiveMusic& CInteractiveMusic::Get() {
  static CInteractiveMusic music;
  static const bool stop_at_exit = [] {
    // Registered once, by a static's initialiser, so tracks still playing at exit are stopped and
    // released.
    std::atexit([] { CInteractiveMusic::Get().Stop(); });
    return true;
  }();
  (void)stop_at_exit;
  return music;
}

bool CInteractiveMusic::SetMusic(const char* name) {
  TraceCall("CInteractiveMusic::SetMusic");
  if (action != nullptr || ambient != nullptr) {
    LOG_WARN(logcat::kAudio, "music %s refused: music is playing", name != nullptr ? name : "");
    return false;
  }
  const uint32_t hash = CrcString(0, name);
  // The name's hash seeds the suffix's, so both cue hashes are found without joining strings.
  const uint32_t act = CrcString(hash, "_act");
  const uint32_t amb = CrcString(hash, "_amb");
  if (act == action_cue && amb == ambient_cue) return true;
  const char* bank = name != nullptr ? std::strstr(name, "::") : nullptr;
  if (bank != nullptr) {
    // The piece's own waves stream from the disc; the bank name is held to
    // its buffer's room.
    const std::string rest = bank + 2;
    // The 5 covers "-DVD" and the closing zero: 27 + 4 + 1 fills the 32 characters. A longer name
    // loses only its bank; the cues are still selected.
    if (rest.size() > static_cast<size_t>(kBankNameRoom - 5)) {
      LOG_WARN(logcat::kAudio, "music %s: bank name longer than %d characters, not loaded", name,
               kBankNameRoom - 5);
    } else if (CSoundSystem* sound = CSoundSystem::Get()) {
      sound->LoadWaveBank((rest + "-DVD").c_str(), 1000, 0);
    }
  }
  music_hash = hash;
  action_cue = act;
  ambient_cue = amb;
  last_sent = -100;
  maximum = 10000;
  minimum = 0;
  LOG_INFO(logcat::kAudio, "music %s: cues %08X and %08X", name != nullptr ? name : "", act, amb);
  return true;
}

bool CInteractiveMusic::SetMusic(const uint8_t* record, uint32_t length) {
  // The name must end inside the record.
  const void* end = record != nullptr ? std::memchr(record, 0, length) : nullptr;
  if (end == nullptr) {
    LOG_WARN(logcat::kAudio, "music record IMU2 refused: no name ends within its %u bytes", length);
    return false;
  }
  return SetMusic(reinterpret_cast<const char*>(record));
}

// With 0 the action track restarts on the cue already chosen, while an ambient track that plays is
// left alone. The closing Update with a step of 0 applies the mute and memory rules at once
// without moving a timer.
bool CInteractiveMusic::Start(uint32_t cue_hash) {
  TraceCall("CInteractiveMusic::Start");
  if (action != nullptr && action_cue == cue_hash) return true;
  if (action_cue == 0 && cue_hash == 0) return false;
  StopTrack(action);
  if (cue_hash != 0) action_cue = cue_hash;
  last_sent = -100;
  action = StartTrack(action_cue);
  if (ambient == nullptr) ambient = StartTrack(ambient_cue);
  playing = action != nullptr || ambient != nullptr;
  return Update(0.0f, CSoundSystem::AvailableMemory());
}

// Leaves start_pending as it is, so the automatic start can still follow; PlayCue(0) clears it
// first.
void CInteractiveMusic::Stop() {
  TraceCall("CInteractiveMusic::Stop");
  StopTrack(action);
  StopTrack(ambient);
  playing = 0;
}

void CInteractiveMusic::PlayCue(uint32_t cue_hash) {
  TraceCall("CInteractiveMusic::PlayCue");
  start_pending = 0;
  if (cue_hash == 0) {
    if (playing) LOG_INFO(logcat::kAudio, "music stopped by the script");
    Stop();
    return;
  }
  if (action != nullptr && action_cue == cue_hash) return;
  LOG_INFO(logcat::kAudio, "music cue %08X played by the script", cue_hash);
  Start(cue_hash);
}

void CInteractiveMusic::SetIntensityLimits(int32_t maximum_level, int32_t minimum_level) {
  maximum_level = std::clamp(maximum_level, 0, 10000);
  minimum_level = std::clamp(minimum_level, 0, 10000);
  if (maximum_level == maximum && minimum_level == minimum) return;
  LOG_INFO(logcat::kAudio, "music intensity limits %d..%d (were %d..%d)", minimum_level, maximum_level, minimum,
           maximum);
  maximum = maximum_level;
  minimum = minimum_level;
}

bool CInteractiveMusic::Update(float step_seconds) {
  TraceCall("CInteractiveMusic::Update");
  return Update(step_seconds, CSoundSystem::AvailableMemory());
}

bool CInteractiveMusic::Update(float dt, uint64_t available_memory) {
  if (start_pending) {
    start_timer += dt;
    if (start_timer > kAutoStartSeconds) {
      // Cleared before Start, which calls Update again: with the flag still set and the timer past
      // its limit the two would call each other without end.
      start_pending = 0;
      Start(0);
    }
  }
  if (!playing) return true;
  CSoundSystem* sound = CSoundSystem::Get();
  if (sound != nullptr) {
    if (sound->CategoryTarget(kMusicCategory) == 0.0f) {
      if (!muted) sound->PauseCategory(kMusicCategory);
      muted = 1;
    } else if (muted) {
      sound->ResumeCategory(kMusicCategory);
      muted = 0;
    }
  }
  // Below 512 KB the ambient track goes, below 256 KB the action track too. The action track
  // returns as soon as memory allows, the ambient one after 10 seconds of calm.
  const bool low = available_memory < kLowMemory;
  const bool very_low = available_memory < kVeryLowMemory;
  if (action != nullptr && very_low) StopTrack(action);
  if (action != nullptr && !muted && Ended(action)) {
    // The action track loops by starting again.
    StopTrack(action);
    action = StartTrack(action_cue);
  } else if (action == nullptr && !very_low) {
    action = StartTrack(action_cue);
  }
  if (ambient != nullptr && low) {
    StopTrack(ambient);
    hold_off = 10.0f;
  }
  VOEventLevel event;
  if (!FindVOEventLevel(CrcString(0, kIntensityEvent), &event)) return false;
  FollowIntensity(dt, event.accumulator, event.threshold, low);
  return true;
}

void CInteractiveMusic::FollowIntensity(float dt, float accumulator, float threshold, bool low_memory) {
  // A threshold of 0 (or a value that is not a number) reads as no
  // intensity rather than dividing by zero.
  const float share = threshold > 0.0f && std::isfinite(accumulator) ? accumulator / threshold : 0.0f;
  // Bounded before the cast, since converting a value outside the int32_t range is undefined. An
  // accumulator of 3 on a threshold of 4 gives 7500.
  const double scaled = std::clamp(static_cast<double>(share) * 10000.0, -1.0e9, 1.0e9);
  int32_t level = static_cast<int32_t>(scaled);
  // The inner max keeps the bounds in order: if the minimum is set above the maximum, the minimum
  // wins.
  level = std::clamp(level, minimum, std::max(minimum, maximum));
  if (level < kCalmBelow) {
    // An ended ambient track rests for 5 seconds plus a random part of 15. The rest counts down
    // only in this calm branch, so fighting suspends it.
    if (ambient != nullptr && Ended(ambient)) {
      StopTrack(ambient);
      // A presentation draw: the music never moves a logic generator.
      hold_off = 5.0f + 15.0f * CGameRandom::Get().Generator(CGameRandom::kSound).NextFloat();
    }
    if (ambient == nullptr && hold_off <= 0.0f && !low_memory) ambient = StartTrack(ambient_cue);
    hold_off -= dt;
    fader = 1.0f;
  } else if (ambient != nullptr) {
    // A quarter per second takes a full fader to 0 in 4 seconds, after which the track is stopped.
    if (fader > 0.0f && !Ended(ambient)) {
      fader -= 0.25f * dt;
      ambient->SetVariable("Volume_Fader", std::clamp(fader, 0.0f, 1.0f));
    } else {
      StopTrack(ambient);
    }
  }
  // Small changes are held back: after 7500 is sent, 7560 is not but 7600 is. The start value of
  // -100 lets even a level of 0 through the first time.
  if (std::abs(level - last_sent) >= kSendStep) {
    last_sent = level;
    if (CSoundSystem* sound = CSoundSystem::Get()) sound->SetGlobalVariable(0, level);
  }
}

void CInteractiveMusic::ResetState() {
  TraceCall("CInteractiveMusic::ResetState");
  // The assignment below overwrites both handles, so they must be released first.
  StopTrack(action);
  StopTrack(ambient);
  *this = CInteractiveMusic();
}
