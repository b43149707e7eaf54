#pragma once
// The base of every camera controller, and the fixed camera: a matrix that
// others set. Flags: bit 0 active (the update runs only while set), bit 1
// zoomed, bit 2 shake-enabled (the view takes the shake's offset and roll).
#include <cstdint>

#include "core/math/math_types.h"

class CCamera {
 public:
  static constexpr uint8_t kActive = 0x01;
  static constexpr uint8_t kZoomed = 0x02;
  static constexpr uint8_t kShakeEnabled = 0x04;

  CCamera() { ResetBase(); }
  virtual ~CCamera() = default;
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;

  // Identity matrix, roll and shake scale 0, zoom 1, active and
  // shake-enabled set, zoomed clear; then OnReset. True.
  virtual bool Reset();
  // The same work, answering what OnReset answers.
  virtual bool Clear();
  virtual void Update(float step_seconds) = 0;
  virtual void SetMatrix(const Matrix44& matrix) { world = matrix; }
  // Orbiting controllers turn to the heading; nothing here.
  virtual void SetHeading(float /*heading*/) {}
  virtual bool OnReset() = 0;

  // The base's reset values without OnReset.
  void ResetBase();
  // Copies matrix, roll, shake scale, zoom and the zoomed and shake-enabled
  // flags of `source`, keeping this camera's active flag.
  void CopyState(const CCamera& source);
  // SetHeading with the heading of the direction plus `extra`.
  void SetHeadingToward(const Vector3& direction, float extra);

  bool IsActive() const { return (flags & kActive) != 0; }
  bool IsZoomed() const { return (flags & kZoomed) != 0; }
  void SetFlag(uint8_t bit, bool on) {
    flags = on ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit);
  }
  Vector3 Eye() const { return {world.m[12], world.m[13], world.m[14]}; }

  Matrix44 world{};
  float roll = 0.0f;
  float shake_scale = 0.0f;
  float zoom = 1.0f;
  uint8_t flags = 0;
};

class CFixedCamera : public CCamera {
 public:
  void Update(float) override {}
  bool OnReset() override { return true; }
};
