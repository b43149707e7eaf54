/*
 * Gathers the numbers that shape the cameras' movement in one plain struct and declares the single
 * global instance of it. Code reads a field straight from g_CameraTuning or through
 * CameraTuningRecord(); both reach the same object, so a write through one is seen by the next
 * reader of either. The struct has no methods and checks nothing, so an out-of-range value reaches
 * its readers as it stands. The angle constants at the end are fixed at compile time and are not
 * part of the record.
 */
#pragma once
// The camera tuning record: every distance, rate, limit and time of the
// camera controllers, built in (never read from a file). Distances in
// metres, angles in radians, rates per second, times in seconds. The look
// height and pitch bias are overwritten by scripted framing and put back by
// the soldier camera; everything else stays constant.
#include <cstdint>

// Constant initializers on all fields let the global record be filled before run-time static
// initialization, so code in other files may read it during start-up. Give a new field an
// initializer too: without one it would be zero in the global record and indeterminate in a local
// CameraTuning.
struct CameraTuning {
  float soldier_eye_height = 0.6f;
  float default_distance = 2.0f;
  float close_distance = 1.0f;
  float close_height_offset = -0.2f;
  // Starts equal to soldier_eye_height but is a separate field, so changing one leaves the other
  // alone.
  float look_height = 0.6f;
  float pitch_bias = 0.2f;
  int32_t probe_ray_count = 4;
  float probe_fan_angle = 0.2f;
  float probe_falloff = 0.82f;
  float scenery_margin = 0.1f;
  float minimum_distance = 0.2f;
  float distance_catch_up_rate = 4.0f;
  float side_probe_length = 4.5f;
  float side_probe_angle_step = 0.06f;
  int32_t side_probe_count = 4;
  float side_steer_smoothing_rate = 3.3f;
  float side_push_gain = 0.05f;
  float side_probe_start_angle = 0.33f;
  float side_probe_minimum_distance = 3.5f;
  float fly_to_heading_threshold = 0.8f;
  float fly_to_heading_lower_bound = -0.1f;
  float fly_to_heading_back_bound = -0.8f;
  float fly_to_facing_upper_bound = 0.8f;
  float fly_to_facing_lower_bound = -0.7f;
  float look_input_factor = 1.5f;
  float cursor_turn_yaw_rate = 0.7f;
  float cursor_turn_pitch_rate = 0.5f;
  float minimum_shake_scale = 0.3f;
  float yaw_acceleration = 130.0f;
  float yaw_damping = 40.0f;
  float near_switch_distance = 10.0f;
  // About -46 degrees; the maximum below is about 31, so the range is not symmetric around level.
  float free_look_pitch_minimum = -0.8f;
  float free_look_pitch_maximum = 0.54f;
  float soldier_pitch_bias = -0.2f;
  float fly_to_blocked_ahead_probe_length = 2.0f;
  float soldier_lag_rate = 5.0f;
  float soldier_body_height = 1.4f;
  float fallback_look_height = 0.85f;
  float rig_position_gain = 6.0f;
  float rig_position_acceleration = 50.0f;
  float rig_position_braking = 200.0f;
  float rig_speed_cap = 50.0f;
  float rig_around_target_threshold = 0.1f;
  float rig_around_target_gain = 100.0f;
  float rig_side_probe_angle = 0.1f;
  float rig_side_probe_length_factor = 0.8f;
  float rig_side_steering_gain = 0.3f;
  float rig_speed_per_metre = 5.0f;
  float rig_minimum_speed_limit = 0.2f;
  float angle_gain = 4.0f;
  float angle_acceleration = 50.0f;
  float angle_braking = 200.0f;
  float maximum_angle_rate = 10.0f;
  float shoulder_offset[3] = {-0.69f, 0.62f, 0.17f};
  float close_view_blend_time = 1.0f;
  float shoulder_look_yaw_speed = 3.5f;
  float shoulder_yaw_follow_rate = 5.5f;
  float shoulder_look_pitch_speed = 2.5f;
  float shoulder_pitch_follow_rate = 5.0f;
  float shoulder_pitch_minimum = -0.61f;
  float shoulder_pitch_maximum = 0.65f;
  // Bits 0x40800006.
  float shoulder_aim_yaw_gain = 4.000003f;
  // Exactly 4, six float steps below the yaw gain above, so the two do not give bit-identical
  // results.
  float shoulder_aim_pitch_gain = 4.0f;
  float shoulder_minimum_height = 1.17f;
  float precision_eye_offset_on_foot[3] = {-0.33f, 0.4f, 0.41f};
  float precision_eye_offset_in_vehicle[3] = {-3.0f, 2.5f, 0.0f};
  float precision_blend_time = 0.5f;
  float precision_zoom_numerator = 0.3f;
  float precision_zoom_maximum = 25.0f;
  float precision_turn_gain = 3.5f;
  float fly_to_zoom_return_rate = 7.0f;
  float fly_to_arrival_radius = 1.0f;
  float fly_to_hand_over_blend_time = 0.5f;
  // The near, mid and far distances go in this order to CFlyToCamera::ClassifyTransition, whose
  // result is the mode a flight starts with.
  float transition_near_distance = 1.0f;
  float transition_mid_distance = 20.0f;
  float transition_far_distance = 30.0f;
  float follow_look_yaw_speed = 3.0f;
  float follow_yaw_follow_rate = 4.5f;
  float follow_look_pitch_speed = 3.0f;
  float follow_pitch_follow_rate = 4.5f;
  float follow_pitch_minimum = -0.6f;
  float follow_pitch_maximum = 0.4f;
  float follow_initial_pitch = 0.0f;
  float follow_default_distance = 8.5f;
  float follow_distance_goal_speed = 28.0f;
  float follow_distance_pull_in_rate = 12.0f;
  float follow_distance_push_out_rate = 3.0f;
  float follow_minimum_distance = 0.5f;
  float follow_position_lag_rate = 2.75f;
  float follow_pivot_height = 3.0f;
  float follow_overhead_probe_start = 2.0f;
  float follow_overhead_clearance = 0.3f;
  int32_t follow_probe_ray_count = 2;
  float follow_probe_fan_angle = 0.2f;
  float follow_probe_fan_falloff = 0.82f;
  float follow_probe_pitch_offset = 0.06f;
  // Bits 0x4000000D.
  float follow_aim_yaw_gain = 2.000003f;
  float follow_aim_pitch_gain = 3.5f;
  float follow_aim_minimum_horizontal_distance = 0.2f;
  float shake_scale = 0.1f;
  float shake_decay_time = 1.0f;
  float shake_amplitude = 0.05f;
  float shake_damping = 0.5f;
  float shake_retarget_minimum = 0.5f;
  float shake_retarget_maximum = 2.0f;
  float sway_threshold = 3.9f;
  float sway_weight_rate = 2.0f;
  float sway_roll_factor = 0.003f;
  float kill_cam_distance = 3.0f;
  float pause_spin_rate = 0.25f;
  int32_t pause_spin_threshold = 10;
  float replay_minimum_speed = 0.25f;
  float replay_maximum_speed = 250.0f;
  float replay_speed_numerator = 6.0f;
  float replay_speed_divisor = 2.25f;
  float replay_ground_height = 0.0f;
  uint8_t replay_distance_scaled_speed = 0;
};

// The one record; every reader uses it by field name.
extern CameraTuning g_CameraTuning;
// Returns a reference; bind it as one, since a copy of the struct would miss later changes to the
// look height and pitch bias.
inline CameraTuning& CameraTuningRecord() { return g_CameraTuning; }

// Constants of the camera code.
inline constexpr float kCameraDegree = 0.017453292f;
// Pi / 2 in float precision, equal to 90 * kCameraDegree up to rounding.
inline constexpr float kCameraQuarterTurn = 1.5707964f;
