// Lightning and thunder: at random intervals the sky flashes (three moving
// light slots) and the level's ground strikes light their points for a
// moment; each thunder sounds from where it struck after its delay, never
// two within half a second. Every draw comes from the particle generator in
// a fixed order, so the same seed gives the same storm everywhere.
#include <cmath>

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/math/math_types.h"
#include "core/time/game_random.h"
#include "effects/sky/sky.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

CRandom& Draws() { return CGameRandom::Get().Generator(CGameRandom::kParticles); }

constexpr float kHalfPi = 1.57079633f;

}  // namespace

// Stores a copy with its running state reset and returns false once kStrikes entries are held.
// Strike lights these entries in place, at their own world positions.
bool CSky::AddRealtimeLight(const SkyStrike& strike) {
  if (ground_strikes.size() >= kStrikes) return false;
  ground_strikes.push_back(strike);
  ground_strikes.back().time = -0.01f;
  ground_strikes.back().busy = 0;
  return true;
}

// Adds a template rather than a live light: Strike copies a random one into a flash slot and sets
// a new start time there.
bool CSky::AddDynLight(const SkyStrike& strike) {
  if (sky_flashes.size() >= kStrikes) return false;
  sky_flashes.push_back(strike);
  sky_flashes.back().time = -0.01f;
  sky_flashes.back().busy = 0;
  return true;
}

void CSky::UpdateFlashLights(float step_seconds) { UpdateLightning(step_seconds); }

// The order matters: Strike may fill slots, the loop then advances them and queues their thunder,
// and UpdateThunder runs last, so a thunder queued in this step already counts down by dt.
void CSky::UpdateLightning(float dt) {
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->CurrentCamera() : nullptr;
  const float eye[3] = {camera != nullptr ? camera->world.m[12] : 0.0f, camera != nullptr ? camera->world.m[13] : 0.0f,
                        camera != nullptr ? camera->world.m[14] : 0.0f};
  // Switching lightning off blacks out the flash lights at once. The strike timer, the slots and
  // the queued thunder stand still until it is enabled again.
  if (lightning_enabled == 0) {
    for (SkyStrike& slot : flash_slots)
      for (float& c : slot.light_colour) c = 0.0f;
    return;
  }
  Strike(dt);
  for (SkyStrike& slot : flash_slots) {
    if (slot.busy == 0) continue;
    // True only on the step that carries the slot's time from below zero to above it, so a flash
    // queues its thunder once and not on every lit step.
    const bool started = slot.time < 0.0f && slot.time + dt > 0.0f;
    slot.time += dt;
    if (slot.time > slot.duration) {
      slot.busy = 0;
      for (float& c : slot.light_colour) c = 0.0f;
    } else if (slot.time < 0.0f) {
      for (float& c : slot.light_colour) c = 0.0f;
    } else {
      // The flash fades along a quarter cosine, from 1 at the start to 0 at the end. Halfway
      // through, p is 0.5 and f about 0.71. A zero duration counts as finished, which avoids
      // dividing by it.
      const float p = slot.duration > 0.0f ? slot.time / slot.duration : 1.0f;
      const float f = std::cos(p * kHalfPi);
      // Flash positions are offsets from the camera and are added anew each step, so the flash
      // follows the viewer.
      for (int i = 0; i < 3; ++i) slot.light_position[i] = slot.position[i] + eye[i];
      slot.light_range = f * slot.range;
      for (int i = 0; i < 3; ++i) slot.light_colour[i] = slot.colour[i];
      slot.light_colour[3] = bloom_lights != 0 ? f * slot.colour[3] : 0.0f;
      if (started && slot.thunder != 0) QueueThunder(slot.thunder, slot.thunder_delay, slot.light_position);
    }
  }
  UpdateThunder(dt);
}

void CSky::Strike(float dt) {
  strike_timer -= dt;
  if (strike_timer >= 0.0f) return;
  CRandom& random = Draws();
  const uint32_t flashes = static_cast<uint32_t>(sky_flashes.size());
  for (SkyStrike& slot : flash_slots) {
    // Both numbers are drawn before the busy test, so a slot still in use takes as many draws from
    // the generator as a free one.
    const uint32_t index = random.NextBelow(flashes);
    const float u = random.NextFloat();
    if (slot.busy != 0) continue;
    slot = flashes > 0 ? sky_flashes[index] : SkyStrike{};
    slot.busy = 1;
    // A negative time is a wait: each flash starts up to two seconds after the strike, so the
    // slots do not light together.
    slot.time = -2.0f * u;
  }
  const float u = random.NextFloat();
  // The next strike comes within a quarter of the interval either way: with an interval of 8,
  // between 6 and 10 seconds.
  strike_timer = strike_interval + (2.0f * u - 1.0f) * strike_interval * 0.25f;
  ++strikes;
  const uint32_t count = static_cast<uint32_t>(ground_strikes.size());
  if (count == 0) return;
  const float u2 = random.NextFloat();
  uint32_t picked[3];
  // All three picks are drawn even if only one will fire, so u2 does not change how far the
  // generator advances.
  for (uint32_t& i : picked) i = random.NextBelow(count);
  // The same index can be picked twice. The busy mark makes the repeat do nothing, and the marks
  // are cleared at the end of this strike.
  auto fire = [&](uint32_t i) {
    SkyStrike& strike = ground_strikes[i];
    if (strike.busy != 0) return;
    DynamicLight* light =
        CLevelRender::Get().AddLight(strike.colour, nullptr, strike.position, strike.range, strike.duration);
    light->flags |= DynamicLight::kLightsEntries | DynamicLight::kLightsGeometry;
    if (strike.thunder != 0) QueueThunder(strike.thunder, strike.thunder_delay, strike.position);
    strike.busy = 1;
    ++ground_strikes_fired;
  };
  fire(picked[0]);
  // One number decides both extras: 0.3 fires all three picks, 0.5 the first two and 0.9 only the
  // first, given at least three ground strikes.
  if (count >= 2 && u2 < 0.8f) fire(picked[1]);
  if (count >= 3 && u2 < 0.4f) fire(picked[2]);
  for (uint32_t i : picked) ground_strikes[i].busy = 0;
}

// A negative time_left marks a free slot. The thunder takes the first free one and is dropped when
// none is left or when the delay is negative or not a number.
void CSky::QueueThunder(uint32_t sound, float delay, const float position[3]) {
  if (!(delay >= 0.0f)) return;
  for (ThunderSlot& slot : thunder_slots) {
    if (slot.time_left >= 0.0f) continue;
    for (int i = 0; i < 3; ++i) slot.position[i] = position[i];
    slot.time_left = delay;
    slot.sound = sound;
    return;
  }
}

// Handles at most one thunder per step. The loop stops at the first slot that runs out, so the
// slots after it are not counted down in this step.
void CSky::UpdateThunder(float dt) {
  ThunderSlot* due = nullptr;
  for (ThunderSlot& slot : thunder_slots) {
    if (slot.time_left < 0.0f) continue;
    slot.time_left -= dt;
    if (slot.time_left < 0.0f) {
      due = &slot;
      break;
    }
  }
  if (due == nullptr) return;
  ++thunders_due;
  if (CSoundSystem* sound = CSoundSystem::Get(); sound != nullptr && due->sound != 0) {
    const Vector3 at{due->position[0], due->position[1], due->position[2]};
    if (CSoundSource* source = sound->GetPointSource(at, 2)) {
      source->Stop();
      if (PlaySoundCue(sound, due->sound, source)) ++thunders_played;
    }
    last_thunder = due->sound;
  }
  // Frees the slot even if nothing could be played. Others due within half a second are then moved
  // back by half a second, so 0.2 becomes 0.7.
  due->time_left = -1.0f;
  for (ThunderSlot& slot : thunder_slots)
    if (&slot != due && slot.time_left >= 0.0f && slot.time_left <= 0.5f) slot.time_left += 0.5f;
}
