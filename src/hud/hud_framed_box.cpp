/*
 * Animates a HUD box, turns it into coloured triangles in screen pixels and draws them.
 * SetFramedBoxTarget sets the rates by which UpdateFramedBox then moves the rectangle, and
 * DrawFramedBox passes the box's current rectangle and alpha on to DrawFramedRect. That builds the
 * vertices on the stack and copies them into one primitive shared by the boxes drawn here.
 * InitTextFrameResources has to come first, since drawing returns false while the shared slot is
 * not ready.
 */
#include "hud/hud_framed_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "hud/hud_primitive_slot.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/state_tables.h"

namespace {
constexpr uint32_t kFrameBoxFormat = 0x11;  // screen position with reciprocal w, diffuse
// Goes into both the material's descriptor and the state block lookup, so the two stay in step.
constexpr uint32_t kFrameBoxMaterialFlags = 0xF0;
// Blended over the frame without depth, culling or fog; the vertex colour
// alone.
constexpr StatePair kFrameBoxRender[] = {{render_state::kCullMode, 0},      {render_state::kDepthTest, 0},
                                         {render_state::kDepthWrite, 0},    {render_state::kAlphaBlend, 1},
                                         {render_state::kSourceBlend, 0x302}, {render_state::kDestinationBlend, 0x303},
                                         {render_state::kFog, 0},           {0, 0}};
// Reaches FindStateBlock as a bare pointer without a length, so the closing {0, 0} pair has to
// stay last.
constexpr StatePair kFrameBoxStage[] = {{stage_state::kColourOperation, 2}, {stage_state::kColourArgument1, 0},
                                        {stage_state::kAlphaOperation, 2},  {stage_state::kAlphaArgument1, 0},
                                        {0, 0}};

HUDPrimitiveSlot& FrameResources() {
  static HUDPrimitiveSlot resources;
  return resources;
}

// Only the top byte changes, and the fraction is cut off: alpha 255 at 0.5 gives 127. The clamp
// keeps a factor above 1 from overflowing the byte.
uint32_t ScaledAlphaColour(uint32_t colour, float alpha) {
  const float a = std::clamp(static_cast<float>(colour >> 24) * alpha, 0.0f, 255.0f);
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

// The rectangle (a, b) - (c, d) as two triangles.
FramedBoxVertex* PutFrameQuad(FramedBoxVertex* out, float a, float b, float c, float d, uint32_t colour) {
  // The corners run (a, b), (c, b), (c, d), then (a, b), (c, d), (a, d), so both triangles share
  // the diagonal and wind the same way.
  const float xs[6] = {a, c, c, a, c, a}, ys[6] = {b, b, d, b, d, d};
  for (int i = 0; i < 6; ++i) *out++ = FramedBoxVertex{xs[i], ys[i], colour};
  return out;
}
}  // namespace

// Each side gets its own rate so that all four arrive together: a side going from 100 to 160 in
// 0.5 gets rate 120, one going from 100 to 110 gets 20. The box's alpha and its rate are left
// alone.
void SetFramedBoxTarget(HUDFrameBox& box, const float target[4], float duration) {
  for (int i = 0; i < 4; ++i) {
    box.target[i] = target[i];
    if (duration <= 0.0001f) {
      box.rect[i] = target[i];
      box.rate[i] = 0.0f;
    } else {
      box.rate[i] = std::fabs(target[i] - box.rect[i]) / duration;
    }
  }
}

void UpdateFramedBox(HUDFrameBox& box, float time) {
  for (int i = 0; i < 4; ++i) MoveTowards(&box.rect[i], box.target[i], box.rate[i], time);
  MoveTowards(&box.alpha, box.target_alpha, box.alpha_rate, time);
}

int BuildFramedBoxVertices(const float rect[4], float alpha, uint32_t fill_colour, uint32_t border_colour,
                           float thickness, float corner_width, float corner_height,
                           FramedBoxVertex out[kFramedBoxVertices]) {
  const float x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
  const float width = x2 - x1, height = y2 - y1;
  // Not-a-number sizes fail these tests too.
  if (!(width >= 1.0f) || !(height >= 1.0f)) return 0;
  const uint32_t fill = ScaledAlphaColour(fill_colour, alpha);
  const uint32_t border = ScaledAlphaColour(border_colour, alpha);
  FramedBoxVertex* v = out;
  // Tests the scaled alpha, so a faint colour can vanish altogether: alpha 1 at 0.5 is cut to 0
  // and adds no quad. The fill goes in first so that the brackets blend over it.
  if ((fill >> 24) != 0) v = PutFrameQuad(v, x1, y1, x2, y2, fill);
  // The brackets straddle the box's edge, half the thickness outside and half inside. The test
  // below therefore needs a thickness of at least 1.
  const float h = thickness * 0.5f;
  if ((border >> 24) != 0 && corner_width >= 1.0f && corner_height >= 1.0f && h >= 0.5f) {
    // Arms stop at the middle of a side, so two brackets meet there instead of crossing: a corner
    // width of 8 on a box 10 wide becomes 5.
    const float cw = std::min(corner_width, width * 0.5f), ch = std::min(corner_height, height * 0.5f);
    v = PutFrameQuad(v, x1 - h, y1 - h, x1 + cw, y1 + h, border);
    // Starts at y1 + h, where the horizontal arm ends, so that an arm longer than h does not blend
    // the corner twice.
    v = PutFrameQuad(v, x1 - h, y1 + h, x1 + h, y1 + ch, border);
    v = PutFrameQuad(v, x2 - cw, y1 - h, x2 + h, y1 + h, border);
    v = PutFrameQuad(v, x2 - h, y1 + h, x2 + h, y1 + ch, border);
    v = PutFrameQuad(v, x1 - h, y2 - h, x1 + cw, y2 + h, border);
    v = PutFrameQuad(v, x1 - h, y2 - ch, x1 + h, y2 - h, border);
    v = PutFrameQuad(v, x2 - cw, y2 - h, x2 + h, y2 + h, border);
    v = PutFrameQuad(v, x2 - h, y2 - ch, x2 + h, y2 - h, border);
  }
  return static_cast<int>(v - out);
}

bool DrawFramedRect(const float rect[4], float alpha, uint32_t fill_colour, uint32_t border_colour, float thickness,
                    float corner_width, float corner_height) {
  HUDPrimitiveSlot& resources = FrameResources();
  CRenderer* renderer = GetRenderer();
  if (!resources.Ready() || renderer == nullptr) return false;
  // Built before the primitive is touched, so a box with nothing to show leaves the shared
  // primitive as it was.
  FramedBoxVertex vertices[kFramedBoxVertices];
  const int count = BuildFramedBoxVertices(rect, alpha, fill_colour, border_colour, thickness, corner_width,
                                           corner_height, vertices);
  if (count == 0) return false;
  CRenderPrimitive& primitive = *resources.primitive;
  primitive.SetVertexCount(static_cast<uint32_t>(count));
  RenderItem item;
  if (!primitive.Lock(CRenderPrimitive::kLockNew, &item)) return false;
  for (int i = 0; i < count; ++i) {
    // The positions are already in pixels, so depth and reciprocal w are simply 1, and the
    // identity matrix pushed below leaves them unmoved.
    const float xyzw[4] = {vertices[i].x, vertices[i].y, 1.0f, 1.0f};
    item.Put(RenderItem::kPosition, static_cast<uint32_t>(i), xyzw, sizeof xyzw);
    item.Put(RenderItem::kDiffuse, static_cast<uint32_t>(i), &vertices[i].colour, 4);
  }
  primitive.Unlock();
  renderer->PushMatrixConstants(Mat4Identity(), 1);
  renderer->DrawPrimitive(primitive, resources.material);
  // Reached only after the draw call, so boxes that were empty or failed to lock are not counted.
  ++resources.draws;
  return true;
}

bool DrawFramedBox(const HUDFrameBox& box, uint32_t fill_colour, uint32_t border_colour, float thickness,
                   float corner_width, float corner_height) {
  return DrawFramedRect(box.rect, box.alpha, fill_colour, border_colour, thickness, corner_width, corner_height);
}

bool InitTextFrameResources() {
  HUDPrimitiveSlot& resources = FrameResources();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  resources.MakePrimitive(kFrameBoxFormat, CRenderPrimitive::kTriangleList, kFramedBoxVertices);
  // An existing material is kept on a repeated call. A failed creation leaves the pointer null, so
  // a later call tries again.
  if (resources.material == nullptr) {
    MaterialDesc desc;
    MakeDescriptor8(0, &desc, CrcStringConst("HudNoZMtl"), kFrameBoxMaterialFlags, 0, nullptr);
    resources.material = renderer->CreateMaterial(desc);
    if (resources.material == nullptr) return false;
    const StatePair* stages[kStateStages] = {kFrameBoxStage, nullptr, nullptr, nullptr};
    const StateBlock* block = renderer->FindStateBlock(kFrameBoxMaterialFlags, kFrameBoxRender, stages);
    // Each of the material's state block entries gets the same block, so the box is drawn with the
    // same states whichever entry is used.
    for (const StateBlock*& b : resources.material->stateBlocks) b = block;
  }
  return true;
}

void ReleaseTextFrameResources() { FrameResources().Release(); }

CMaterial* GetTextFrameMaterial() { return FrameResources().material; }
uint32_t FramedBoxDraws() { return FrameResources().draws; }
