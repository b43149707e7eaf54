#pragma once
// The HUD's line tracer: a ring of 256 line segments that fade along their
// length (each older segment's intensity times the decay), as the target
// cursor's trail and the cursor ring's trail draw it.
#include <cstdint>

#include "core/math/math_types.h"

class CHUDLineTracer {
 public:
  static constexpr int kSegments = 256;
  struct Segment {
    Vector3 from, to;
    uint32_t from_colour = 0, to_colour = 0;
  };
  CHUDLineTracer(float brightness = 1.0f, float decay = 0.965f, float merge = -1.01f);
  // Intensity 1.0, decay 0.965, width -1.01, no segments, the length again.
  void ResetAll();
  // No segments, the last points and colour cleared; the next point starts
  // a new line.
  void Reset();
  void Clear() { Reset(); }
  // The visible segment count: how many times the intensity can be
  // multiplied by the decay while it stays above 1/255, from 1 to 255.
  void UpdateLength();
  static int VisibleLength(float intensity, float decay);
  void Append(const Vector3& point, uint32_t colour);
  // Appends, or moves the last point when the new one continues the last
  // segment's line (the width decides how far it may stretch).
  void AddMerging(const Vector3& point, uint32_t colour);
  void AddPoint(const Vector3& point, uint32_t colour) { AddMerging(point, colour); }
  // Segments held (write index - start index).
  int Count() const { return static_cast<int>(write - start); }
  const Segment& At(int i) const { return segments[(start + static_cast<uint32_t>(i)) % kSegments]; }

  Segment segments[kSegments];
  uint32_t write = 0;
  uint32_t start = 0;
  float brightness;  // the intensity
  float decay;
  float merge;  // the line width
  int visible_length = 1;
  Vector3 last{0, 0, 0};
  Vector3 before_last{0, 0, 0};
  uint32_t last_colour = 0;
  uint8_t first_append = 1;
};
using CCursorTrail = CHUDLineTracer;

// Draws the tracer's segments from the newest back, each older one's
// intensity multiplied by the decay; nothing without segments or while the
// intensity is not above 0. Returns the segments drawn.
int DrawLineTracer(const CHUDLineTracer& tracer);
// A colour's alpha byte scaled by the intensity (clamped to 0 to 1).
uint32_t ScaleColourAlpha(uint32_t colour, float intensity);
