#pragma once
// A vehicle's physics description: the 272-byte physics block of its level
// record ('VHCL', from offset 0x88), read field by field, and the checks that
// keep a broken block out of the rig.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/physics/kit_math.h"

// One axle (0 front, 1 rear): 64 bytes in the block.
struct VehicleAxleRecord {
  float wheel_setting_a = 0.0f;  // the tyre's friction
  float wheel_radius = 0.0f;
  float wheel_width = 0.0f;
  float wheel_setting_b = 0.0f;  // the wheel's mass
  float suspension_length_1 = 0.0f;
  float suspension_length_2 = 0.0f;
  float suspension_strength = 0.0f;
  float damping_1 = 0.0f;  // while the spring opens
  float damping_2 = 0.0f;  // while it closes
  kit::Vec3 left_hardpoint;
  kit::Vec3 right_hardpoint;
  uint32_t spare = 0;
  float RestLength() const { return suspension_length_1 + suspension_length_2; }
};

struct VehiclePhysicsDescription {
  VehicleAxleRecord axles[2];
  float max_torque = 0.0f;
  float max_rpm = 0.0f;
  float top_speed_mph = 0.0f;
  float chassis_mass = 0.0f;
  kit::Vec3 half_extents;
  float max_steering_degrees = 0.0f;
  kit::Vec3 centre_of_mass;
  uint32_t spare = 0;
  bool four_wheel_steering = false;
  uint32_t rev_cue = 0;
  uint32_t loop_cue = 0;
  // Up to its first 0 byte, never beyond its 32 bytes.
  char engine_variable[33] = {};
  float exhaust_angles[2][2] = {};
  kit::Vec3 exhaust_positions[2];
  uint32_t spare_2 = 0;
  uint32_t start_cue = 0;
  uint32_t stop_cue = 0;
};

inline constexpr size_t kVehiclePhysicsBlockBytes = 272;
// Where the block starts in a 'VHCL' record, and the record's full size.
inline constexpr size_t kVehiclePhysicsBlockOffset = 0x88;
inline constexpr size_t kVehicleFullRecordBytes = kVehiclePhysicsBlockOffset + kVehiclePhysicsBlockBytes;

// Reads the block; false (with the reason) when it is shorter than 272 bytes.
bool ReadVehiclePhysicsBlock(const uint8_t* block, size_t length, VehiclePhysicsDescription* out, std::string* why);
// Writes the block as the reader reads it (the data tool, the tests).
void WriteVehiclePhysicsBlock(const VehiclePhysicsDescription& description, uint8_t* block);
// What a rig needs: a finite, positive chassis mass, front and rear wheel
// radius and top speed, and finite values in every field the rig divides
// by or multiplies with; false with the reason otherwise.
bool CheckVehiclePhysicsDescription(const VehiclePhysicsDescription& description, std::string* why);
