/*
 * Keeps a trail of coloured line segments in a ring and draws it as fading lines on the screen.
 * Points come in through Append or AddMerging, or through the clipped helpers, which first cut the
 * step where a world ray cast hits. DrawLineTracer has the segments projected and faded into a
 * static vertex array, then copies them into a new line list drawn with a material made on first
 * use. The visible length is derived from brightness and decay, so UpdateLength must follow a
 * change to either.
 */
#include "hud/hud_line_tracer.h"

#include <algorithm>
#include <cmath>

#include <cstring>

#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "world/render_services.h"

CHUDLineTracer::CHUDLineTracer(float brightness_, float decay_, float merge_)
    : brightness(brightness_), decay(decay_), merge(merge_) {
  UpdateLength();
  Reset();
}

// Counts the steps until the brightness has decayed to 1/255 or less, where even a full alpha
// scales to about one unit. From 1.0 with a decay of 0.5 the result is 8, as 0.5 to the 8th is
// 0.0039. The cap of 255 also ends the loop for a decay of 1 or more, and the result is at least
// 1.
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
  // Below -1, so AddMerging passes each point straight to Append.
  merge = -1.01f;
  Reset();
  UpdateLength();
}

// The stored segments are not wiped; they are overwritten as the indices start again from 0.
// Brightness, decay, merge and the visible length stay as they are.
void CHUDLineTracer::Reset() {
  write = start = 0;
  last = before_last = Vector3{0, 0, 0};
  last_colour = 0;
  first_append = 1;
}

void CHUDLineTracer::Append(const Vector3& point, uint32_t colour) {
  // Drops the oldest segments by moving the start up to visible_length behind the write index.
  // Both indices keep growing, and only the modulo below maps them into the ring.
  if (Count() >= visible_length) start = write - static_cast<uint32_t>(visible_length);
  Segment& s = segments[write % kSegments];
  // A fresh trail has no previous point, so its first segment starts and ends on the same one.
  // Without this it would begin at the origin left by Reset.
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
    // Compares the previous step a with the new step b. With a merge of 2, steps of 4 and 1 pass
    // the test as 1 x 2 <= 4, while 3 and 2 fail both ways and go to Append. Steps shorter than
    // 0.001 are not merged either. A merge moves only the remembered points and colour and leaves
    // the write index alone.
    if (a >= 0.001f && b >= 0.001f && (b * merge <= a || a * merge <= b)) {
      before_last = last;
      last = point;
      last_colour = colour;
      return;
    }
  }
  Append(point, colour);
}

// The fraction is cut off, so alpha 255 at 0.5 becomes 127. An intensity above 1 leaves the colour
// unchanged.
uint32_t ScaleColourAlpha(uint32_t colour, float intensity) {
  const float k = std::clamp(intensity, 0.0f, 1.0f);
  const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(colour >> 24) * k);
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

namespace {
constexpr uint32_t kScreenFormat = 0x11;  // screen position with reciprocal w, diffuse
// Makes the projected depth slightly smaller before the depth test: 0.8 becomes 0.796.
constexpr float kDepthPull = 0.995f;
// Blended over the frame, depth tested but not written, no culling, fog or
// lighting.
constexpr StatePair kTracerRender[] = {{0x0D, 1}, {0x0E, 0x302}, {0x0F, 0x303}, {0x14, 0},
                                       {0x24, 0}, {2, 0},        {7, 0},        {0, 0}};
constexpr StatePair kTracerStage[] = {{1, 2}, {4, 2}, {2, 1}, {3, 2}, {5, 1}, {6, 2}, {0, 0}};

CMaterial*& TracerMaterial() {
  static CMaterial* material = nullptr;
  return material;
}

bool ProjectWithRenderer(const Vector3& point, float out[4]) { return ProjectToScreenDepth(point, out); }
}  // namespace

CMaterial* GetLineTracerMaterial() {
  // A reference to the shared pointer, so the assignment below is what caches the material. After
  // a failure it stays null and the next call tries again.
  CMaterial*& material = TracerMaterial();
  if (material != nullptr) return material;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  MaterialDesc desc;
  MakeDescriptor8(0, &desc, CrcStringConst("CHUDLineTracerMaterial"), 0xD4, 0, nullptr);
  material = renderer->CreateMaterial(desc);
  if (material == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {kTracerStage, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer->FindStateBlock(0xD4, kTracerRender, stages);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  return material;
}

void ReleaseLineTracerMaterial() {
  CMaterial*& material = TracerMaterial();
  if (material != nullptr) material->Release();
  // Lets GetLineTracerMaterial make a new one later, and keeps a second release from touching the
  // old one.
  material = nullptr;
}

int BuildLineTracerVertices(const CHUDLineTracer& tracer, LineTracerProjection project, LineTracerVertex* out,
                            int capacity) {
  if (project == nullptr || out == nullptr || tracer.Count() == 0 || tracer.brightness == 0.0f) return 0;
  int written = 0;
  float b = tracer.brightness;
  for (int i = tracer.Count() - 1; i >= 0; --i) {
    const CHUDLineTracer::Segment& s = tracer.At(i);
    float p[4], q[4];
    // A segment with either end failing to project is left out whole; it is not cut at the edge.
    const bool shown = project(s.from, p) && project(s.to, q);
    if (shown && written + kLineTracerVerticesPerSegment <= capacity) {
      p[2] *= kDepthPull;
      q[2] *= kDepthPull;
      const uint32_t from_colour = ScaleColourAlpha(s.from_colour, b), to_colour = ScaleColourAlpha(s.to_colour, b);
      // Six lines, twelve vertices: offsets (-1, 1), (-1, -1), (1, -1) and (1, 1), plus the centre
      // twice, which makes the core stronger than its rim. The capacity check above relies on this
      // number matching kLineTracerVerticesPerSegment.
      for (int o = -1; o <= 1; ++o) {
        const float d = static_cast<float>(o);
        for (float spread : {-d, d}) {
          out[written++] = LineTracerVertex{p[0] + d, p[1] + spread, p[2], p[3], from_colour};
          out[written++] = LineTracerVertex{q[0] + d, q[1] + spread, q[2], q[3], to_colour};
        }
      }
    }
    // Runs for skipped segments too, so the fade follows the position in the trail: 1, 0.965, then
    // about 0.931 at the default settings.
    b *= tracer.decay;
  }
  return written;
}

int DrawLineTracer(const CHUDLineTracer& tracer) {
  if (tracer.Count() == 0 || tracer.brightness == 0.0f) return 0;
  CRenderer* renderer = GetRenderer();
  CMaterial* material = GetLineTracerMaterial();
  if (renderer == nullptr || material == nullptr) return 0;
  // Static, so calls share it and must not overlap. It has room for a full ring.
  static LineTracerVertex vertices[CHUDLineTracer::kSegments * kLineTracerVerticesPerSegment];
  const int count = BuildLineTracerVertices(tracer, &ProjectWithRenderer, vertices,
                                            CHUDLineTracer::kSegments * kLineTracerVerticesPerSegment);
  if (count == 0) return 0;
  renderer->PushMatrixConstants(Mat4Identity(), 1);
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kScreenFormat;
  primitive->type = CRenderPrimitive::kLineList;
  primitive->SetVertexCount(static_cast<uint32_t>(count));
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    for (int v = 0; v < count; ++v) {
      const LineTracerVertex& e = vertices[v];
      // The vertex format takes the reciprocal of w, and a w of 0 is replaced by 1 to avoid the
      // division.
      const float xyzw[4] = {e.x, e.y, e.z, e.w != 0.0f ? 1.0f / e.w : 1.0f};
      const uint32_t at = static_cast<uint32_t>(v);
      if (position.address) std::memcpy(position.address + at * position.stride, xyzw, 16);
      if (diffuse.address) std::memcpy(diffuse.address + at * diffuse.stride, &e.colour, 4);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, material);
  }
  // Outside the lock test, so the primitive is given up even when locking failed.
  primitive->Release();
  return count / kLineTracerVerticesPerSegment;
}

uint32_t BlendTrailColour(uint32_t from, uint32_t to, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float a = static_cast<float>((from >> shift) & 0xFFu) / 255.0f;
    const float b = static_cast<float>((to >> shift) & 0xFFu) / 255.0f;
    const float value = (1.0f - t) * a + t * b;
    const float scaled = value * 255.0f;
    const uint32_t channel = scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    out |= channel << shift;
  }
  return out;
}

// On a hit the end moves to the hit point and takes the colour the whole segment would have there;
// otherwise the end and its colour pass through unchanged.
void ClipTrailSegment(const Vector3& from, const Vector3& to, uint32_t from_colour, uint32_t to_colour, Vector3* end,
                      uint32_t* end_colour) {
  Vector3 hit{0.0f, 0.0f, 0.0f};
  float t = 1.0f;
  // A hit that is not a number counts as none.
  if (!CWorldQuery::Get().RayCast(from, to, &hit, nullptr, &t) || !std::isfinite(t) || !std::isfinite(hit.x) ||
      !std::isfinite(hit.y) || !std::isfinite(hit.z)) {
    *end = to;
    *end_colour = to_colour;
    return;
  }
  t = std::clamp(t, 0.0f, 1.0f);
  *end = hit;
  *end_colour = BlendTrailColour(from_colour, to_colour, t);
}

// `from` and its colour serve only the ray cast and the blend. The stored segment starts at the
// tracer's last point, as with any Append.
void AppendClippedSegment(CHUDLineTracer& tracer, const Vector3& from, const Vector3& to, uint32_t from_colour,
                          uint32_t to_colour) {
  Vector3 end;
  uint32_t colour = 0;
  ClipTrailSegment(from, to, from_colour, to_colour, &end, &colour);
  tracer.Append(end, colour);
}

void SetClippedLastPoint(CHUDLineTracer& tracer, const Vector3& from, const Vector3& to, uint32_t from_colour,
                         uint32_t to_colour) {
  Vector3 end;
  uint32_t colour = 0;
  ClipTrailSegment(from, to, from_colour, to_colour, &end, &colour);
  // Moves the remembered point without storing a segment, so the next Append starts from the
  // clipped end.
  tracer.before_last = tracer.last;
  tracer.last = end;
  tracer.last_colour = colour;
}
