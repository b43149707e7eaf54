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

class CMaterial;

// The tracer's material ("CHUDLineTracerMaterial": blended, depth tested,
// no depth written), made on first use; null without a renderer. It lives
// on the level's heap, so the HUD teardown lets it go.
CMaterial* GetLineTracerMaterial();
void ReleaseLineTracerMaterial();

// One end of a drawn line: screen x and y in pixels, depth (z / w) and w.
struct LineTracerVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
  uint32_t colour = 0;
};
// Projects a world point to screen x, y, depth and w; false behind the
// camera.
using LineTracerProjection = bool (*)(const Vector3& point, float out[4]);
inline constexpr int kLineTracerVerticesPerSegment = 12;
// The lines of the tracer, newest segment first: each segment three pairs
// of lines one pixel apart on the screen's x, each pair spread one pixel on
// its y (the middle pair on the segment itself), depths pulled in by 0.995,
// alphas scaled by the brightness times the decay once per older segment.
// A segment with an end behind the camera is left out. Returns the vertices
// written (at most `capacity`, whole segments only).
int BuildLineTracerVertices(const CHUDLineTracer& tracer, LineTracerProjection project, LineTracerVertex* out,
                            int capacity);
// Draws the tracer's lines with its material over the scene's depth;
// nothing without segments, brightness, material or renderer. Returns the
// segments drawn.
int DrawLineTracer(const CHUDLineTracer& tracer);
// A colour's alpha byte scaled by the intensity (clamped to 0 to 1).
uint32_t ScaleColourAlpha(uint32_t colour, float intensity);

// The blend of two colours at `t` of the way, channel by channel on the
// scale 0 to 1, each stored back truncated.
uint32_t BlendTrailColour(uint32_t from, uint32_t to, float t);
// The segment cut where the world's ray query first meets it: the hit
// point and the blended colour there, else the far end and its colour.
void ClipTrailSegment(const Vector3& from, const Vector3& to, uint32_t from_colour, uint32_t to_colour,
                      Vector3* end, uint32_t* end_colour);
// Clips and appends the end to the tracer.
void AppendClippedSegment(CHUDLineTracer& tracer, const Vector3& from, const Vector3& to, uint32_t from_colour,
                          uint32_t to_colour);
// Clips; the last point becomes the one before it and the clipped end the
// last point and colour.
void SetClippedLastPoint(CHUDLineTracer& tracer, const Vector3& from, const Vector3& to, uint32_t from_colour,
                         uint32_t to_colour);
