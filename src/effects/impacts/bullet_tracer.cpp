/*
 * Counts a streak's remaining time down in Update and, at each Draw, has Advance turn that time
 * into the end points and alphas of one debug line.
 */
#include "effects/impacts/bullet_tracer.h"

#include <algorithm>

#include "core/math/vector3_arith.h"
#include "render/debug_draw.h"

CBulletTracer::CBulletTracer(const Vector3& start, const Vector3& end) : start_(start), end_(end) {}

bool CBulletTracer::Update(float seconds) {
  timeLeft_ -= seconds;
  return timeLeft_ > 0.0f;
}

uint8_t CBulletTracer::Advance() {
  // With 0.035 s left p is 0.75: the head is three quarters along, the tail 0.45, and the tail
  // alpha 37.
  const float p = std::min(1.0f, std::max(0.0f, 1.0f - timeLeft_ / duration_));
  const Vector3 along = vec3::Sub(end_, start_);
  head_ = vec3::Add(start_, vec3::Scale(along, p));
  tail_ = vec3::Add(start_, vec3::Scale(along, 0.6f * p));
  const auto tail = static_cast<uint8_t>(static_cast<float>(tailAlpha_) * p);
  const float total = vec3::Length(along);
  const float q = total > 0.0f ? vec3::Length(vec3::Sub(head_, end_)) / total : 0.0f;
  // q is the share of the path left. The fade multiplies the stored alphas, so it compounds with
  // each Advance call; a zero-length shot gives q 0 and zeroes both at once.
  if (q < 0.1f) {
    // Near the target the streak fades out for good.
    headAlpha_ = static_cast<uint8_t>(static_cast<float>(headAlpha_) * 10.0f * q);
    tailAlpha_ = static_cast<uint8_t>(static_cast<float>(tailAlpha_) * 10.0f * q);
  }
  return tail;
}

void CBulletTracer::Draw(const VornCamera*) {
  const uint8_t tail = Advance();
  const uint32_t tailColour = uint32_t(tail) << 24 | 0xFFFFFFu;
  const uint32_t headColour = uint32_t(headAlpha_) << 24 | 0xFFFF00u;
  CDebugDraw::WorldLineColours(tail_, head_, tailColour, headColour);
}
