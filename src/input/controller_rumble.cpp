/*
 * Turns rumble requests into two motor speeds for the active controller. Play and the pulse
 * setters write the edit channel; UpdateChannel steps a channel, a fade before a pulse, and passes
 * strengths to SetRumbleMotors only when that channel is the active one. SetRumbleMotors scales
 * them and stores them through SetControllerRumble, from where a poll sends them. The active
 * channel therefore needs regular UpdateChannel calls, or its last speeds stay on.
 */
#include "input/controller_rumble.h"

#include <cmath>

#include "app/game_status.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "input/controller_input.h"
#include "input/controller_polling.h"

namespace {
float Strength(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// One motor's fade: the strength falls by the rate over dt (not below 0) and
// the duration runs down; an ended fade leaves the motor at 0. True while
// the fade ran this step.
bool StepFade(float* duration, float* strength, float rate, float dt) {
  if (*duration > 0.0f) {
    *strength -= rate * dt;
    if (*strength < 0.0f) *strength = 0.0f;
    *duration -= dt;
    return true;
  }
  *strength = 0.0f;
  *duration = 0.0f;
  return false;
}
}  // namespace

// A channel's id defaults to 0 and UpdateChannel compares it with active_channel, so channel 1
// needs its own id or it would drive the motors along with channel 0.
CControllerRumble::CControllerRumble() { channels[1].id = 1; }

CControllerRumble& CControllerRumble::Get() {
  static CControllerRumble rumble;
  return rumble;
}

void CControllerRumble::SetVibrationEnabled(bool enabled) { vibration_enabled = enabled ? 1 : 0; }

bool CControllerRumble::Ignored() const { return CGameStatus::Get().HasPlayback(); }

void CControllerRumble::Play(float left_strength, float left_duration, float right_strength, float right_duration) {
  TraceCall("CControllerRumble::Play");
  if (Ignored() || rumble_allowed == 0) {
    ++refused;
    return;
  }
  ++plays;
  RumbleChannel& c = Edit();
  const float left = Strength(left_strength), right = Strength(right_strength);
  // A fade of no length has no rate: the motor does not run.
  const bool left_runs = left_duration > 0.0f && std::isfinite(left_duration);
  // An endless duration is refused too, since its rate would be 0 and the fade would never end.
  const bool right_runs = right_duration > 0.0f && std::isfinite(right_duration);
  c.left_duration = left_runs ? left_duration : 0.0f;
  c.right_duration = right_runs ? right_duration : 0.0f;
  // Strength 0.8 over 2 s gives a rate of 0.4 per second, so strength and duration reach 0
  // together.
  c.left_rate = left_runs ? left / left_duration : 0.0f;
  c.right_rate = right_runs ? right / right_duration : 0.0f;
  c.left_strength = left_runs ? left : 0.0f;
  c.right_strength = right_runs ? right : 0.0f;
  LOG_DEBUG(logcat::kInput, "rumble: channel %u plays left %.2f for %.2f s, right %.2f for %.2f s", edit_channel,
            static_cast<double>(c.left_strength), static_cast<double>(c.left_duration),
            static_cast<double>(c.right_strength), static_cast<double>(c.right_duration));
  if (edit_channel == active_channel) SetRumbleMotors(c.left_strength, c.right_strength);
}

void CControllerRumble::SetPulse(float strength_a, float strength_b, float period) {
  if (Ignored()) return;
  RumbleChannel& c = Edit();
  c.pulse_a = Strength(strength_a);
  c.pulse_b = Strength(strength_b);
  c.pulse_period = std::isfinite(period) && period > 0.0f ? period : 0.0f;
  // Timer 0 and phase 1 make the first step without a fade flip to phase 0 at once, so the right
  // motor's pulse_b comes first.
  c.pulse_timer = 0.0f;
  c.pulse_on = 1;
  c.pulse_phase = 1;
}

void CControllerRumble::SetPulseStrengths(float strength_a, float strength_b) {
  if (Ignored()) return;
  RumbleChannel& c = Edit();
  c.pulse_a = Strength(strength_a);
  c.pulse_b = Strength(strength_b);
}

void CControllerRumble::StopPulse() {
  if (Ignored()) return;
  Edit().pulse_on = 0;
}

void CControllerRumble::StopAll() {
  TraceCall("CControllerRumble::StopAll");
  SetRumbleMotors(0.0f, 0.0f);
  for (uint32_t n = 0; n < kChannels; ++n) {
    channels[n] = RumbleChannel{};
    channels[n].id = n;
  }
}

void CControllerRumble::UpdateChannel(uint32_t channel, float dt) {
  if (channel >= kChannels || !std::isfinite(dt)) return;
  RumbleChannel& c = channels[channel];
  const bool drives = c.id == active_channel;
  const bool left = StepFade(&c.left_duration, &c.left_strength, c.left_rate, dt);
  // Both motors are stepped before the test below; joining the calls with || would skip the right
  // one while the left runs.
  const bool right = StepFade(&c.right_duration, &c.right_strength, c.right_rate, dt);
  if (left || right) {
    if (drives) SetRumbleMotors(c.left_strength, c.right_strength);
    return;
  }
  if (c.pulse_on != 0) {
    c.pulse_timer -= dt;
    if (c.pulse_timer > 0.0f) return;
    // The timer restarts at the full period and drops any overshoot: with a period of 0.1 and
    // steps of 0.03 it flips every fourth step, after 0.12 s. The pulse writes the motors only at
    // a flip.
    c.pulse_timer = c.pulse_period;
    c.pulse_phase = c.pulse_phase != 0 ? 0 : 1;
    if (drives) {
      if (c.pulse_phase == 0)
        SetRumbleMotors(0.0f, c.pulse_b);
      else
        SetRumbleMotors(c.pulse_a, 0.0f);
    }
    return;
  }
  // This is also what silences the motors after StopPulse, which only clears the flag.
  if (drives) SetRumbleMotors(0.0f, 0.0f);
}

void CControllerRumble::SetActiveChannel(uint32_t channel) {
  if (channel < kChannels) active_channel = channel;
}

void CControllerRumble::SetEditChannel(uint32_t channel) {
  if (channel < kChannels) edit_channel = channel;
}

void CControllerRumble::RestoreChannels() {
  active_channel = 0;
  edit_channel = 0;
}

void CControllerRumble::ResetForTests() {
  *this = CControllerRumble{};
}

uint16_t RumbleMotorSpeed(float strength) {
  const float scaled = strength * 65535.0f;
  if (!(scaled > 0.0f)) return 0;
  // A strength of 0.5 gives 32767. The upper test comes before the cast because converting a float
  // too large for uint16_t is undefined.
  if (scaled >= 65535.0f) return 65535;
  return static_cast<uint16_t>(scaled);
}

void SetRumbleMotors(float left, float right) {
  const bool on = CControllerRumble::Get().vibration_enabled != 0;
  // With vibration off, zeros are still stored, so that a running motor stops.
  const uint16_t speeds[2] = {on ? RumbleMotorSpeed(left) : uint16_t{0}, on ? RumbleMotorSpeed(right) : uint16_t{0}};
  const int port = CInputSystem::Get().ActiveControllerPort();
  if (port < 0) return;
  SetControllerRumble(static_cast<uint32_t>(port), 2, speeds);
}
