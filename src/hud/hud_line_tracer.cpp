#include "hud/hud_line_tracer.h"

#include <algorithm>
#include <cmath>

#include "render/debug_draw.h"

CHUDLineTracer::CHUDLineTracer(float brightness_, float decay_, float merge_)
    : brightness(brightness_), decay(decay_), merge(merge_) {
  UpdateLength();
  Reset();
}

int CHUDLineTracer::VisibleLength(float intensity, float decay) {
  int n = 1;
  float b = intensity * decay;
  while (b > 0.003921569f && n < 255) {
    b *= decay;
    ++n;
  }
  return n;
}

void CHUDLineTracer::UpdateLength() { visible_length = VisibleLength(brightness, decay); }

void CHUDLineTracer::ResetAll() {
  brightness = 1.0f;
  decay = 0.965f;
  merge = -1.01f;
  Reset();
  UpdateLength();
}

void CHUDLineTracer::Reset() {
  write = start = 0;
  last = before_last = Vector3{0, 0, 0};
  last_colour = 0;
  first_append = 1;
}

void CHUDLineTracer::Append(const Vector3& point, uint32_t colour) {
  if (Count() >= visible_length) start = write - static_cast<uint32_t>(visible_length);
  Segment& s = segments[write % kSegments];
  if (first_append) {
    last = point;
    last_colour = colour;
    first_append = 0;
  }
  s.from = last;
  s.from_colour = last_colour;
  s.to = point;
  s.to_colour = colour;
  before_last = last;
  last = point;
  last_colour = colour;
  ++write;
}

void CHUDLineTracer::AddMerging(const Vector3& point, uint32_t colour) {
  if (merge > -1.0f && Count() > 1) {
    auto distance = [](const Vector3& a, const Vector3& b) {
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const float a = distance(before_last, last), b = distance(last, point);
    if (a >= 0.001f && b >= 0.001f && (b * merge <= a || a * merge <= b)) {
      before_last = last;
      last = point;
      last_colour = colour;
      return;
    }
  }
  Append(point, colour);
}

uint32_t ScaleColourAlpha(uint32_t colour, float intensity) {
  const float k = std::clamp(intensity, 0.0f, 1.0f);
  const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(colour >> 24) * k);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

int DrawLineTracer(const CHUDLineTracer& tracer) {
  if (tracer.Count() == 0 || !(tracer.brightness > 0.0f)) return 0;
  float intensity = tracer.brightness;
  int drawn = 0;
  for (int i = tracer.Count() - 1; i >= 0 && drawn < tracer.visible_length; --i) {
    const CHUDLineTracer::Segment& s = tracer.At(i);
    const float older = intensity * tracer.decay;
    CDebugDraw::WorldLineColours(s.to, s.from, ScaleColourAlpha(s.to_colour, intensity),
                                 ScaleColourAlpha(s.from_colour, older));
    intensity = older;
    ++drawn;
  }
  return drawn;
}
