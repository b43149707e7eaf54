#pragma once
// An environment-emitter record ("EMT2" in a level's object records), read
// field by field from its little-endian bytes into a native record. Every
// effect a record creates reads this record, never the package bytes.
//
// Byte layout of the record's data:
//     0  64 bytes   placement: 4 x 4 floats, rows X axis, Y axis, Z axis, origin
//    64   4 bytes   not read
//    68  u32        type: CrcString of the emitter's type name
//    72  3 floats   half extents along X, Y, Z (metres)
//    84  float      size
//    88  256 bytes  text: names separated by "," or ";", ended by a 0 byte
//   344  i32        count (the most objects alive at once)
//   348  float      interval (seconds)
//   352  4 floats   colour: red, green, blue, alpha
//   368  u8         flag
#include <cstdint>
#include <string>

#include "core/math/math_types.h"

struct EnvironmentEmitterRecord {
  static constexpr uint32_t kBytes = 369;
  static constexpr uint32_t kTextBytes = 256;

  Vector3 axis_x{1.0f, 0.0f, 0.0f};
  Vector3 axis_y{0.0f, 1.0f, 0.0f};
  Vector3 axis_z{0.0f, 0.0f, 1.0f};
  Vector3 origin{0.0f, 0.0f, 0.0f};
  // The placement's fourth column (0, 0, 0, 1 for a proper matrix), kept so
  // the matrix is whole.
  float column_w[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t type = 0;
  Vector3 half_extents{0.0f, 0.0f, 0.0f};
  float size = 0.0f;
  // The text up to its first 0 byte, at most 256 bytes (a text that fills
  // the field without a 0 byte ends there).
  std::string text;
  int32_t count = 0;
  float interval = 0.0f;
  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t flag = 0;

  // The placement as a row-major 4 x 4 matrix (rows X, Y, Z axis, origin).
  void Placement(float out[16]) const;
};

// Reads a record's `length` bytes. False, and `out` left as it was, for a
// null record or one shorter than EnvironmentEmitterRecord::kBytes.
bool ParseEnvironmentEmitterRecord(const uint8_t* record, uint32_t length, EnvironmentEmitterRecord& out);
