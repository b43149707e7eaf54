#pragma once
// The rumble manager: two rumble channels, each with a linear fade of the
// left and right motors and an alternating pulse; the active channel drives
// the motors of the active controller. Requests are ignored while a replay
// plays or while the menus do not allow rumble, and the motors stay still
// while the player's vibration option is off (the channels keep fading).
#include <cstdint>

struct RumbleChannel {
  uint32_t id = 0;
  // Seconds left of each motor's fade, strength lost per second, strength now
  // (0 to 1).
  float left_duration = 0.0f, right_duration = 0.0f;
  float left_rate = 0.0f, right_rate = 0.0f;
  float left_strength = 0.0f, right_strength = 0.0f;
  uint8_t pulse_on = 0;
  uint8_t pulse_phase = 1;
  float pulse_a = 0.0f, pulse_b = 0.0f;
  float pulse_period = 0.0f, pulse_timer = 0.0f;
};

class CControllerRumble {
 public:
  static constexpr uint32_t kChannels = 2;

  // The one manager of the run (outside the engine heap; it holds no game
  // state and is not saved).
  static CControllerRumble& Get();

  // The player's vibration option.
  void SetVibrationEnabled(bool enabled);
  // The menus' permission: an open menu or system screen forbids rumble.
  void SetRumbleAllowed(bool allowed) { rumble_allowed = allowed ? 1 : 0; }
  // Fades each motor from its strength to 0 over its duration, in the edit
  // channel; the motors follow at once when the edit channel is active. A
  // duration of 0 (or less) leaves the motor still; strengths are clamped to
  // 0 to 1 (non-finite ones count as 0).
  void Play(float left_strength, float left_duration, float right_strength, float right_duration);
  // The edit channel's pulse: A on the left motor and B on the right, one
  // period each, while no fade runs.
  void SetPulse(float strength_a, float strength_b, float period);
  void SetPulseStrengths(float strength_a, float strength_b);
  void StopPulse();
  // The motors to 0 and both channels cleared; the active channel stays.
  void StopAll();
  // One step of a channel (called twice a frame by the input update, channel
  // 0 first).
  void UpdateChannel(uint32_t channel, float dt);
  // The channel that drives the motors and the one the requests write.
  void SetActiveChannel(uint32_t channel);
  void SetEditChannel(uint32_t channel);
  // Both channels active and edited again at 0 (after a match-over made
  // channel 1 active, the next state change or match start gives rumble
  // back to the game).
  void RestoreChannels();
  // Everything back to its start values (tests).
  void ResetForTests();

  uint32_t active_channel = 0;
  uint32_t edit_channel = 0;
  RumbleChannel channels[kChannels];
  uint8_t vibration_enabled = 0;
  uint8_t rumble_allowed = 1;
  // Requests taken and refused (the console's rumble report).
  uint32_t plays = 0;
  uint32_t refused = 0;

 private:
  CControllerRumble();
  bool Ignored() const;
  RumbleChannel& Edit() { return channels[edit_channel < kChannels ? edit_channel : 0]; }
};

// The motor speeds of the active controller: each strength x 65535,
// truncated and clamped to 0 to 65535 (0 while vibration is off); written
// into the active port's record when it has an open controller, and sent by
// the next poll.
void SetRumbleMotors(float left, float right);
// A strength as a motor speed (x 65535, truncated, clamped; 0 for NaN).
uint16_t RumbleMotorSpeed(float strength);
