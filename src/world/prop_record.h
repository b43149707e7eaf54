#pragma once
// The level records that build props: 'PROP' (a placed prop), 'SWPN' (a
// stationary weapon: a 'PROP' record that goes on to a weapon name) and
// 'APRP' (an animated prop of a type named in the record). Each is decoded
// field by field from the little-endian record body after a size check; the
// decoders never read past `length`.
#include <cstdint>

#include "core/math/math_types.h"

inline constexpr uint32_t kPropRecordBytes = 100;
inline constexpr uint32_t kWeaponPropRecordBytes = 116;
inline constexpr uint32_t kAnimPropRecordBytes = 94;
inline constexpr uint32_t kFlagRecordBytes = 78;

struct PropRecord {
  Matrix44 transform{};
  uint32_t name_hash = 0;
  uint32_t model_hash = 0;  // also the health key
  uint32_t tint = 0;
  int32_t region_index = -1;
  float health_percent = 100.0f;
  float fade_distance = 0.0f;
  uint8_t destructible = 0;
  uint8_t body_flag = 0;
  uint8_t listener = 0;
  uint8_t object_flag = 0;
  uint8_t vulnerability = 0;
  uint8_t display_flags = 0;
  uint32_t weapon_hash = 0;  // 'SWPN' only
};

struct AnimPropRecord {
  Matrix44 transform{};
  uint32_t type_hash = 0;
  uint32_t name_hash = 0;
  uint32_t model_hash = 0;
  uint32_t tint = 0;
  int32_t region_index = -1;
  uint8_t display_flags = 0;
};

// False (the record untouched) when the body is shorter than its tag's
// minimum: 100 bytes for 'PROP', 116 for 'SWPN', 94 for 'APRP'.
bool DecodePropRecord(const uint8_t* body, uint32_t length, PropRecord* out);
bool DecodeWeaponPropRecord(const uint8_t* body, uint32_t length, PropRecord* out);
bool DecodeAnimPropRecord(const uint8_t* body, uint32_t length, AnimPropRecord* out);

// The minimum body size of a prop tag ('PROP', 'SWPN', 'APRP', 'FLAG'); 0 for
// other tags.
uint32_t PropRecordMinimum(uint32_t tag);

// The fade distance of a record: truncated toward 0 and clamped to the
// signed 16-bit range (NaN gives 0).
int16_t PropFadeDistance(float distance);
// A value truncated toward 0 and clamped to the signed 16-bit range.
int32_t TruncateToInt16Range(float value);
