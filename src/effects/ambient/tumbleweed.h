#pragma once
// The tumbleweed emitter of an environment-emitter record of type "Tumble
// Weed": a rectangle of ground that tumbleweeds cross, each casting a blob
// shadow on the ground under it.
//
// Stand-in for now: the emitter keeps the record's rectangle and count, lays
// its tumbleweeds still along the rectangle's first axis, fades them in and
// adds each one's blob shadow every frame as a rolling tumbleweed does;
// they neither roll nor are drawn. It says so once in the verbose log.
#include <cstdint>

#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CTumbleweedEmitter : public CEnvironmentEffect {
 public:
  // The bytes of the record the emitter reads (through the colour).
  static constexpr uint32_t kRecordBytes = 368;
  static constexpr int32_t kMaxTumbleweeds = 32;

  struct Tumbleweed {
    Vector3 position;
    float fade;   // 0 to 1
    float size;   // radius
    float shade;  // 0 in sunlight to 1 in shade
  };

  // The emitter of a record, or null for a record too short to hold it.
  static CTumbleweedEmitter* Create(const uint8_t* record, uint32_t length);

  // Fades the tumbleweeds in and adds one blob shadow each; true (the
  // emitter lives until the level ends).
  bool Update(float seconds) override;

  int32_t Count() const { return count_; }
  const Tumbleweed& At(int32_t index) const { return tumbleweeds_[index]; }
  const Vector3& Origin() const { return origin_; }

 private:
  CTumbleweedEmitter() = default;

  Vector3 axis_x_{1, 0, 0};
  Vector3 axis_z_{0, 0, 1};
  Vector3 origin_{0, 0, 0};
  float half_x_ = 0.0f;
  float half_z_ = 0.0f;
  int32_t count_ = 0;
  Tumbleweed tumbleweeds_[kMaxTumbleweeds] = {};
};
