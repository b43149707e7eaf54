/*
 * Converts a vehicle's fixed-size physics block between little-endian bytes and a
 * VehiclePhysicsDescription, and judges whether the values can drive a rig. Reading tests nothing
 * but the block's presence and length, so the value check is a separate step to run on the result
 * before a rig relies on it. Reader and writer repeat the same offsets by hand, and a field moved
 * in one has to move in the other. Refusals come back as false, with a reason when the caller
 * passes a string for it.
 */
#include "physics/vehicle_description.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/level/package_format.h"

namespace {

kit::Vec3 LoadVec3(const uint8_t* p) { return {LoadLEF32(p), LoadLEF32(p + 4), LoadLEF32(p + 8)}; }

void StoreVec3(uint8_t* p, kit::Vec3 v) {
  StoreLEF32(p, v.x);
  StoreLEF32(p + 4, v.y);
  StoreLEF32(p + 8, v.z);
}

bool Finite(kit::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool ReadVehiclePhysicsBlock(const uint8_t* block, size_t length, VehiclePhysicsDescription* out, std::string* why) {
  // A longer block is accepted and its surplus ignored; a null one is reported as 0 bytes whatever
  // length says.
  if (block == nullptr || length < kVehiclePhysicsBlockBytes) {
    if (why != nullptr)
      *why = "its physics block has " + std::to_string(block == nullptr ? 0 : length) + " of " +
             std::to_string(kVehiclePhysicsBlockBytes) + " bytes";
    return false;
  }
  // Starting from defaults leaves all 33 characters of engine_variable zero, which the copy below
  // relies on for its terminator.
  VehiclePhysicsDescription d;
  for (int a = 0; a < 2; ++a) {
    // The records are 0x40 bytes apart: the front one fills 0x00 to 0x3F, the rear one 0x40 to
    // 0x7F, and the shared fields start at 0x80.
    const uint8_t* p = block + 0x40 * a;
    VehicleAxleRecord& axle = d.axles[a];
    axle.wheel_setting_a = LoadLEF32(p + 0x00);
    axle.wheel_radius = LoadLEF32(p + 0x04);
    axle.wheel_width = LoadLEF32(p + 0x08);
    axle.wheel_setting_b = LoadLEF32(p + 0x0C);
    axle.suspension_length_1 = LoadLEF32(p + 0x10);
    axle.suspension_length_2 = LoadLEF32(p + 0x14);
    axle.suspension_strength = LoadLEF32(p + 0x18);
    axle.damping_1 = LoadLEF32(p + 0x1C);
    axle.damping_2 = LoadLEF32(p + 0x20);
    axle.left_hardpoint = LoadVec3(p + 0x24);
    axle.right_hardpoint = LoadVec3(p + 0x30);
    axle.spare = LoadLE32(p + 0x3C);
  }
  d.max_torque = LoadLEF32(block + 0x80);
  d.max_rpm = LoadLEF32(block + 0x84);
  d.top_speed_mph = LoadLEF32(block + 0x88);
  d.chassis_mass = LoadLEF32(block + 0x8C);
  d.half_extents = LoadVec3(block + 0x90);
  d.max_steering_degrees = LoadLEF32(block + 0x9C);
  d.centre_of_mass = LoadVec3(block + 0xA0);
  d.spare = LoadLE32(block + 0xAC);
  // Any nonzero byte counts as true. The three bytes after it carry no field, so the next one is
  // read at 0xB4.
  d.four_wheel_steering = block[0xB0] != 0;
  d.rev_cue = LoadLE32(block + 0xB4);
  d.loop_cue = LoadLE32(block + 0xB8);
  // A name of 32 characters fills its field with no 0 byte; the bound ends the loop and the 33rd
  // character stays 0.
  for (size_t i = 0; i < 32 && block[0xBC + i] != 0; ++i) d.engine_variable[i] = static_cast<char>(block[0xBC + i]);
  for (int i = 0; i < 2; ++i) {
    // Two pairs of angles take 0xDC to 0xEB and two 12-byte positions 0xEC to 0x103, hence the
    // strides of 8 and 12.
    d.exhaust_angles[i][0] = LoadLEF32(block + 0xDC + 8 * i);
    d.exhaust_angles[i][1] = LoadLEF32(block + 0xDC + 8 * i + 4);
    d.exhaust_positions[i] = LoadVec3(block + 0xEC + 12 * i);
  }
  d.spare_2 = LoadLE32(block + 0x104);
  d.start_cue = LoadLE32(block + 0x108);
  d.stop_cue = LoadLE32(block + 0x10C);
  *out = d;
  return true;
}

void WriteVehiclePhysicsBlock(const VehiclePhysicsDescription& d, uint8_t* block) {
  // The caller provides all 272 bytes. Clearing them first gives the unused bytes after 0xB0 and
  // the tail of a short engine_variable a fixed value of 0, as nothing below writes them.
  std::memset(block, 0, kVehiclePhysicsBlockBytes);
  for (int a = 0; a < 2; ++a) {
    uint8_t* p = block + 0x40 * a;
    const VehicleAxleRecord& axle = d.axles[a];
    StoreLEF32(p + 0x00, axle.wheel_setting_a);
    StoreLEF32(p + 0x04, axle.wheel_radius);
    StoreLEF32(p + 0x08, axle.wheel_width);
    StoreLEF32(p + 0x0C, axle.wheel_setting_b);
    StoreLEF32(p + 0x10, axle.suspension_length_1);
    StoreLEF32(p + 0x14, axle.suspension_length_2);
    StoreLEF32(p + 0x18, axle.suspension_strength);
    StoreLEF32(p + 0x1C, axle.damping_1);
    StoreLEF32(p + 0x20, axle.damping_2);
    StoreVec3(p + 0x24, axle.left_hardpoint);
    StoreVec3(p + 0x30, axle.right_hardpoint);
    StoreLE32(p + 0x3C, axle.spare);
  }
  StoreLEF32(block + 0x80, d.max_torque);
  StoreLEF32(block + 0x84, d.max_rpm);
  StoreLEF32(block + 0x88, d.top_speed_mph);
  StoreLEF32(block + 0x8C, d.chassis_mass);
  StoreVec3(block + 0x90, d.half_extents);
  StoreLEF32(block + 0x9C, d.max_steering_degrees);
  StoreVec3(block + 0xA0, d.centre_of_mass);
  StoreLE32(block + 0xAC, d.spare);
  block[0xB0] = d.four_wheel_steering ? 1 : 0;
  StoreLE32(block + 0xB4, d.rev_cue);
  StoreLE32(block + 0xB8, d.loop_cue);
  for (size_t i = 0; i < 32 && d.engine_variable[i] != 0; ++i) block[0xBC + i] = static_cast<uint8_t>(d.engine_variable[i]);
  for (int i = 0; i < 2; ++i) {
    StoreLEF32(block + 0xDC + 8 * i, d.exhaust_angles[i][0]);
    StoreLEF32(block + 0xDC + 8 * i + 4, d.exhaust_angles[i][1]);
    StoreVec3(block + 0xEC + 12 * i, d.exhaust_positions[i]);
  }
  StoreLE32(block + 0x104, d.spare_2);
  StoreLE32(block + 0x108, d.start_cue);
  StoreLE32(block + 0x10C, d.stop_cue);
}

bool CheckVehiclePhysicsDescription(const VehiclePhysicsDescription& d, std::string* why) {
  // Returns false in each case, so that a check can store its reason and leave in one statement.
  auto refuse = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  char text[96];
  // The negated comparison also catches a NaN, for which > is false; isfinite is there for
  // positive infinity, which passes > 0.
  if (!(d.chassis_mass > 0.0f) || !std::isfinite(d.chassis_mass)) {
    std::snprintf(text, sizeof text, "its chassis mass %g is not above 0", double(d.chassis_mass));
    return refuse(text);
  }
  if (!(d.top_speed_mph > 0.0f) || !std::isfinite(d.top_speed_mph)) {
    std::snprintf(text, sizeof text, "its top speed %g mph is not above 0", double(d.top_speed_mph));
    return refuse(text);
  }
  for (int a = 0; a < 2; ++a) {
    const VehicleAxleRecord& axle = d.axles[a];
    if (!(axle.wheel_radius > 0.0f) || !std::isfinite(axle.wheel_radius)) {
      std::snprintf(text, sizeof text, "its %s wheel radius %g is not above 0", a == 0 ? "front" : "rear",
                    double(axle.wheel_radius));
      return refuse(text);
    }
    const float values[] = {axle.wheel_setting_a, axle.wheel_width,         axle.wheel_setting_b,
                            axle.suspension_length_1, axle.suspension_length_2, axle.suspension_strength,
                            axle.damping_1,          axle.damping_2};
    // These need only be finite; their sign is not judged.
    for (float v : values)
      if (!std::isfinite(v)) return refuse(std::string("its ") + (a == 0 ? "front" : "rear") + " axle has a value that is not finite");
    if (!Finite(axle.left_hardpoint) || !Finite(axle.right_hardpoint))
      return refuse(std::string("its ") + (a == 0 ? "front" : "rear") + " axle has a hardpoint that is not finite");
  }
  if (!(d.max_rpm > 0.0f) || !std::isfinite(d.max_rpm)) {
    std::snprintf(text, sizeof text, "its engine's top speed %g rpm is not above 0", double(d.max_rpm));
    return refuse(text);
  }
  if (!std::isfinite(d.max_torque) || !std::isfinite(d.max_steering_degrees) || !Finite(d.centre_of_mass))
    return refuse("its torque, steering angle or centre of mass is not finite");
  return true;
}
