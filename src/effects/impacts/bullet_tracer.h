#pragma once
// A bullet tracer: a short streak that runs from the muzzle to the end of
// the shot in 0.14 s, its tail at 0.6 of the head's way, fading out as the
// head reaches the end. It lives in the impact manager's first effect list.
#include <cstdint>

#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CBulletTracer : public CEnvironmentEffect {
 public:
  static constexpr float kDuration = 0.14f;

  CBulletTracer(const Vector3& start, const Vector3& end);
  bool Update(float seconds) override;
  void Draw(const VornCamera* camera) override;
  // Places head and tail for the time left; answers this frame's tail
  // alpha (the streak's drawing without the line).
  uint8_t Advance();

  const Vector3& Head() const { return head_; }
  const Vector3& Tail() const { return tail_; }
  uint8_t HeadAlpha() const { return headAlpha_; }
  uint8_t TailAlpha() const { return tailAlpha_; }
  float TimeLeft() const { return timeLeft_; }

 private:
  Vector3 start_, end_;
  Vector3 tail_{0.0f, 0.0f, 0.0f}, head_{0.0f, 0.0f, 0.0f};
  float duration_ = kDuration;
  float timeLeft_ = kDuration;
  uint8_t headAlpha_ = 150;
  uint8_t tailAlpha_ = 50;
};
