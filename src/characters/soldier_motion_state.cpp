// The soldier's motion state in its saved record: the overlay layers (by
// clip name hash), the aim offsets, rates, direction and modes and the
// stairs state travel in the human's 72-byte pose-player block, packed
// little-endian before the write and checked after the read.
#include <cmath>
#include <cstring>

#include "characters/soldier.h"

namespace {

void PutU32(uint8_t* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}
void PutF(uint8_t* b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, at, v);
}
// A saved float that is not a number reads as `fallback`.
float GetF(const uint8_t* b, size_t at, float fallback = 0.0f) {
  const uint32_t v = GetU32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return std::isfinite(f) ? f : fallback;
}
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace


void CSoldier::PackMotionState() {
  uint8_t* b = pose_player_block_;
  std::memset(b, 0, sizeof pose_player_block_);
  for (int i = 0; i < 2; ++i) {
    PutU32(b, 8 * static_cast<size_t>(i), layer_clip_[i].IsNull() ? 0u : layer_clip_[i].track->id);
    PutF(b, 8 * static_cast<size_t>(i) + 4, layer_time_[i]);
  }
  PutF(b, 16, aim_yaw_);
  PutF(b, 20, aim_pitch_);
  PutF(b, 24, aim_yaw_rate_);
  PutF(b, 28, aim_pitch_rate_);
  PutF(b, 32, aim_direction_.x);
  PutF(b, 36, aim_direction_.y);
  PutF(b, 40, aim_direction_.z);
  b[44] = aim_mode_;
  b[45] = requested_aim_mode_;
  b[46] = aim_hold_;
  b[47] = heading_aim_;
  b[48] = static_cast<uint8_t>(stairs_state_);
}

void CSoldier::UnpackMotionState() {
  const uint8_t* b = pose_player_block_;
  for (int i = 0; i < 2; ++i) {
    const uint32_t id = GetU32(b, 8 * static_cast<size_t>(i));
    // A layer whose clip this set lacks is dropped.
    layer_clip_[i] = id != 0 ? FindClip(id) : ClipHandle{};
    layer_time_[i] =
        layer_clip_[i].IsNull() ? 0.0f : Clamp(GetF(b, 8 * static_cast<size_t>(i) + 4), 0.0f, 1.0e6f);
  }
  aim_yaw_ = Clamp(GetF(b, 16), -1.0f, 1.0f);
  aim_pitch_ = Clamp(GetF(b, 20), -1.0f, 1.0f);
  aim_yaw_rate_ = Clamp(GetF(b, 24), 0.0f, 1.0e3f);
  aim_pitch_rate_ = Clamp(GetF(b, 28), 0.0f, 1.0e3f);
  aim_direction_ = Vector3{GetF(b, 32), GetF(b, 36), GetF(b, 40, 1.0f)};
  aim_mode_ = b[44];
  requested_aim_mode_ = b[45];
  aim_hold_ = b[46] != 0 ? 1 : 0;
  heading_aim_ = b[47] != 0 ? 1 : 0;
  stairs_state_ = b[48] <= 2 ? b[48] : 0;
}
