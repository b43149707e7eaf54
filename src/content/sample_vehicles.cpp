#include "content/sample_vehicles.h"

#include <cstring>

#include "core/text/crc_string.h"

VehiclePhysicsDescription SampleJeepPhysics() {
  VehiclePhysicsDescription d;
  for (int a = 0; a < 2; ++a) {
    VehicleAxleRecord& axle = d.axles[a];
    axle.wheel_setting_a = 1.5f;  // tyre grip
    axle.wheel_radius = 0.4f;
    axle.wheel_width = 0.25f;
    axle.wheel_setting_b = 10.0f;  // wheel mass
    axle.suspension_length_1 = 0.1f;
    axle.suspension_length_2 = 0.2f;
    // Per kilogram of chassis: pressed 8.75 cm at rest, a little under
    // critically damped.
    axle.suspension_strength = 40.0f;
    axle.damping_1 = 4.0f;
    axle.damping_2 = 4.0f;
    const float x = a == 0 ? 1.3f : -1.3f;
    axle.left_hardpoint = {x, 0.0f, -0.8f};
    axle.right_hardpoint = {x, 0.0f, 0.8f};
  }
  d.max_torque = 400.0f;
  d.max_rpm = 6000.0f;
  d.top_speed_mph = 50.0f;
  d.chassis_mass = 1500.0f;
  d.half_extents = {2.0f, 0.5f, 1.0f};
  d.max_steering_degrees = 30.0f;
  d.centre_of_mass = {0.0f, -0.2f, 0.0f};
  std::strcpy(d.engine_variable, "rpm");
  // The engine's cues ("vehicles" bank) and one exhaust at the back, low on
  // the left, its pipe turned a little down.
  d.start_cue = CrcString(0, "vehicles::engine_start");
  d.stop_cue = CrcString(0, "vehicles::engine_stop");
  d.rev_cue = CrcString(0, "vehicles::engine_rev");
  d.loop_cue = CrcString(0, "vehicles::engine_loop");
  d.exhaust_positions[0] = {-2.1f, -0.3f, -0.6f};
  d.exhaust_angles[0][0] = -0.2f;
  d.exhaust_angles[0][1] = 3.1415927f;
  return d;
}
