// The listener, the mixing categories, the global variables and the reverb
// environment of the sound system.
#include "audio/sound_listener.h"

#include <algorithm>
#include <cmath>

#include "audio/level_sound_map.h"
#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"

namespace {
// A copy of the last listener set, readable through CurrentSoundListener without a sound system at
// hand.
SoundListenerState g_listener;
// Record 5 stands for category 255; -1 for a number outside both.
int RecordOf(int category) {
  // Categories 0 to 5 map to their own number and 255 shares record 5. Callers must check for -1
  // before indexing categories_.
  if (category == 255) return 5;
  return category >= 0 && category <= 5 ? category : -1;
}
}  // namespace

const SoundListenerState& CurrentSoundListener() { return g_listener; }

// Stores the values and leaves the engine alone; UpdateEnvironment passes them on.
void CSoundSystem::SetListener(const Matrix44& matrix, const Vector3& velocity) {
  listener_ = matrix;
  listener_velocity_ = velocity;
  g_listener.matrix = matrix;
  g_listener.velocity = velocity;
  ++g_listener.sets;
  // Logged for the first placement alone, as this runs every frame.
  if (g_listener.sets == 1)
    LOG_INFO(logcat::kAudio, "listener first placed at (%.2f, %.2f, %.2f)", static_cast<double>(matrix.m[12]),
             static_cast<double>(matrix.m[13]), static_cast<double>(matrix.m[14]));
}

// Sets the volume at once or begins a fade that StepCategoryFades carries on. False for an unknown
// category, or when the engine refuses a volume set at once.
bool CSoundSystem::SetCategoryVolume(int category, float volume, float fade_seconds) {
  const int r = RecordOf(category);
  if (r < 0) return false;
  CategoryRecord& record = categories_[r];
  volume = std::clamp(volume, 0.0f, 1.0f);
  record.last_fade = fade_seconds;
  // The new volume is compared with the present target, not the current volume. Going from 1.0 to
  // 0.5 over 2 seconds gives a rate of -0.25 a second; a change of 0.05 or less takes effect at
  // once and ends any running fade.
  if (fade_seconds > 0.0f && std::fabs(record.target - volume) > 0.05f) {
    record.rate = (volume - record.current) / fade_seconds;
    record.target = volume;
  } else {
    record.current = record.target = volume;
    record.rate = 0.0f;
  }
  // During a fade the engine is left to StepCategoryFades, which sends the volume at each step.
  if (engine_ && record.rate == 0.0f) return ApplyCategoryVolume(category, LinearToMillibels(record.current));
  return true;
}

bool CSoundSystem::ApplyCategoryVolume(int category, int32_t millibels) {
  if (!engine_) return true;
  return platform::AudioDevice().SetCategoryVolume(category, millibels);
}

// Settled records are skipped unless apply_all is set, which sends every category's volume to the
// engine again.
void CSoundSystem::StepCategoryFades(float step, bool apply_all) {
  for (int r = 0; r < kCategoryRecords; ++r) {
    CategoryRecord& record = categories_[r];
    if (record.rate == 0.0f && !apply_all) continue;
    if (record.rate != 0.0f) {
      const float delta = record.rate * step;
      float next = record.current + delta;
      // The sign of delta tells which side the target is reached from. At 0.52 with a rate of
      // -0.25, a step of 0.1 gives 0.495, past a target of 0.5, so the volume lands on 0.5 and the
      // fade ends.
      if ((delta > 0.0f && next >= record.target) || (delta < 0.0f && next <= record.target)) {
        next = record.target;
        record.rate = 0.0f;
      }
      record.current = next;
    }
    // Turns the record number back into the engine's category, the reverse of RecordOf.
    ApplyCategoryVolume(r == 5 ? 255 : r, LinearToMillibels(std::clamp(record.current, 0.0f, 1.0f)));
  }
}

bool CSoundSystem::PauseCategory(int category) {
  const int r = RecordOf(category);
  if (r < 0) return false;
  // The flag is set before the engine is asked, so it holds what was requested even if the engine
  // answers false.
  categories_[r].paused = true;
  return engine_ ? platform::AudioDevice().PauseCategory(category, true) : true;
}

bool CSoundSystem::ResumeCategory(int category) {
  const int r = RecordOf(category);
  if (r < 0) return false;
  categories_[r].paused = false;
  return engine_ ? platform::AudioDevice().PauseCategory(category, false) : true;
}

// An unknown category reads as 0, the same as a silent one.
float CSoundSystem::CategoryVolume(int category) const {
  const int r = RecordOf(category);
  return r >= 0 ? categories_[r].current : 0.0f;
}

float CSoundSystem::CategoryTarget(int category) const {
  const int r = RecordOf(category);
  return r >= 0 ? categories_[r].target : 0.0f;
}

float CSoundSystem::CategoryFade(int category) const {
  const int r = RecordOf(category);
  return r >= 0 ? categories_[r].last_fade : 0.0f;
}

bool CSoundSystem::CategoryPaused(int category) const {
  const int r = RecordOf(category);
  return r >= 0 && categories_[r].paused;
}

bool CSoundSystem::SetGlobalVariable(int index, int32_t value) {
  if (index < 0 || index >= kValueSlots) return false;
  value = std::clamp<int32_t>(value, 0, 10000);
  // The value is stored after the engine has taken it, so a refused one leaves the old value in
  // place. Without an engine it is simply stored.
  if (engine_ && !platform::AudioDevice().SetGlobalVariable(index, value)) return false;
  values_[index] = value;
  return true;
}

// False for an index out of range. Asking for the present environment again does not restart
// progress_, so this may be called every frame.
bool CSoundSystem::SetEnvironment(int index, bool immediate) {
  if (index < 0 || index >= kEnvironmentCount) return false;
  if (index != environment_) {
    environment_ = index;
    progress_ = 0.0f;
    fading_ = !immediate;
    start_immediately_ = immediate;
    LOG_INFO(logcat::kAudio, "environment %d \"%s\"%s", index, ReverbEnvironmentAt(index).name,
             immediate ? " at once" : "");
  }
  // Taken on every call, so a blend under way goes on from the parameters last reached, not from
  // those it began with.
  reverb_start_ = reverb_current_;
  reverb_target_ = ReverbEnvironmentAt(index).parameters;
  return true;
}

namespace {
int32_t Blend(int32_t a, int32_t b, float t) {
  return a == b ? a : a + static_cast<int32_t>(static_cast<float>(b - a) * t);
}
float Blend(float a, float b, float t) { return a == b ? a : a + (b - a) * t; }
}  // namespace

// Steps the reverb blend, passes the listener to the engine, then picks the environment for the
// listener's cell.
void CSoundSystem::UpdateEnvironment(float step) {
  platform::IAudioDevice& engine = platform::AudioDevice();
  // Progress starts at 1, so the block below finishes the change in this same call and sends it to
  // the engine.
  if (start_immediately_) {
    fading_ = true;
    progress_ = 1.0f;
    start_immediately_ = false;
  }
  if (fading_) {
    progress_ += step;
    // The target is copied whole at the end, so no rounding from the blend remains.
    if (progress_ >= 1.0f) {
      reverb_current_ = reverb_target_;
      fading_ = false;
      progress_ = 0.0f;
    } else {
      const platform::ReverbParameters& s = reverb_start_;
      const platform::ReverbParameters& t = reverb_target_;
      platform::ReverbParameters& c = reverb_current_;
      const float p = progress_;
      c.room = Blend(s.room, t.room, p);
      c.room_hf = Blend(s.room_hf, t.room_hf, p);
      c.room_rolloff = Blend(s.room_rolloff, t.room_rolloff, p);
      c.decay_time = Blend(s.decay_time, t.decay_time, p);
      c.decay_hf_ratio = Blend(s.decay_hf_ratio, t.decay_hf_ratio, p);
      c.reflections = Blend(s.reflections, t.reflections, p);
      c.reflections_delay = Blend(s.reflections_delay, t.reflections_delay, p);
      c.reverb = Blend(s.reverb, t.reverb, p);
      c.reverb_delay = Blend(s.reverb_delay, t.reverb_delay, p);
      c.diffusion = Blend(s.diffusion, t.diffusion, p);
      c.density = Blend(s.density, t.density, p);
      c.hf_reference = Blend(s.hf_reference, t.hf_reference, p);
    }
    // Sent while a blend runs, its last step included; a settled reverb is not sent again.
    if (engine_) engine.SetListenerReverb(reverb_current_);
  }
  if (engine_) {
    const Vector3 at = ListenerPosition();
    // The engine takes x and z swapped, and the position's height is passed as 0: (3, 2, 7)
    // becomes (7, 0, 3). Velocity and orientation are swapped the same way but keep their y, so
    // the three calls must change together.
    engine.SetListenerPosition(Vector3{at.z, 0.0f, at.x});
    engine.SetListenerVelocity(Vector3{listener_velocity_.z, listener_velocity_.y, listener_velocity_.x});
    const float* front = listener_.Row(0);
    const float* top = listener_.Row(1);
    engine.SetListenerOrientation(Vector3{front[2], front[1], front[0]}, Vector3{top[2], top[1], top[0]});
  }
  const CLevelSoundMap& map = CLevelSoundMap::Get();
  // The last cell is handed to the search and replaced by its result. Outside every cell the
  // present environment stays. This comes after the blend, so a new environment begins to sound
  // with the next call.
  listener_cell_ = map.Track(listener_cell_, ListenerPosition());
  if (listener_cell_ != nullptr) SetEnvironment(listener_cell_->environment, false);
}
