#include "hud/hud_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"
#include "hud/hud_elements.h"
#include "hud/hud_panel_math.h"
#include "hud/hud_services.h"
#include "render/font.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"

namespace {

// Screen position, diffuse colour, one coordinate pair packed in 16 bits.
constexpr uint32_t kHUDVertexFormat = 0x1u | 0x10u | 0x100u | 0x1000000u;

// Blended over the frame, no depth, no culling or fog; the texture times
// the vertex colour.
constexpr StatePair kHUDRenderStates[] = {{render_state::kCullMode, 0},      {render_state::kDepthTest, 0},
                                          {render_state::kDepthWrite, 0},    {render_state::kAlphaBlend, 1},
                                          {render_state::kSourceBlend, 0x302}, {render_state::kDestinationBlend, 0x303},
                                          {render_state::kFog, 0},           {0, 0}};
constexpr StatePair kHUDStageStates[] = {{stage_state::kColourOperation, 4}, {stage_state::kColourArgument1, 2},
                                         {stage_state::kColourArgument2, 0}, {stage_state::kAlphaOperation, 4},
                                         {stage_state::kAlphaArgument1, 2},  {stage_state::kAlphaArgument2, 0},
                                         {0, 0}};

CMaterial* MakeHUDMaterial(CRenderer& renderer, uint32_t name_hash) {
  MaterialDesc desc;
  desc.nameHash = name_hash;
  CMaterial* material = renderer.CreateMaterial(desc);
  if (material == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {kHUDStageStates, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer.FindStateBlock(block_flag::kOwnStates, kHUDRenderStates, stages);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  return material;
}

void ReleaseMaterial(CMaterial*& material) {
  if (material != nullptr) material->Release();
  material = nullptr;
}

}  // namespace

CMaterial* CreateHUDMaterial(uint32_t name_hash) {
  CRenderer* renderer = GetRenderer();
  return renderer != nullptr ? MakeHUDMaterial(*renderer, name_hash) : nullptr;
}

HUDElementRendererState& HUDElementRenderer() {
  static HUDElementRendererState state;
  return state;
}

void CreateHUDMaterials() {
  ReleaseHUDIconMaterials();
  ReleaseHUDPanelMaterial();
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  HUDElementRendererState& state = HUDElementRenderer();
  state.icon_materials[0] = MakeHUDMaterial(*renderer, CrcStringConst("HUDIconManagerMaterial"));
  state.icon_materials[1] = MakeHUDMaterial(*renderer, CrcStringConst("HUDIconManagerMaterial"));
  state.panel_material = MakeHUDMaterial(*renderer, CrcStringConst("HUDPanelManagerMaterial"));
}

void ReleaseHUDIconMaterials() {
  HUDElementRendererState& state = HUDElementRenderer();
  ReleaseMaterial(state.icon_materials[0]);
  ReleaseMaterial(state.icon_materials[1]);
}

void ReleaseHUDPanelMaterial() { ReleaseMaterial(HUDElementRenderer().panel_material); }

// ---- Screen geometry -----------------------------------------------------------------------------

void HUDScreenSize(float* width, float* height) {
  const CRenderer* renderer = GetRenderer();
  const uint32_t w = renderer != nullptr && renderer->ScreenWidth() != 0 ? renderer->ScreenWidth() : 640u;
  const uint32_t h = renderer != nullptr && renderer->ScreenHeight() != 0 ? renderer->ScreenHeight() : 480u;
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
}

void GetScreenScale(float* x, float* y) {
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  *x = w * 0.0015625f;
  *y = h * 0.0020833334f;
}

void GetHUDLayoutScale(float* x, float* y) {
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  float aspect = 1.3333334f;
  if (CRenderer* renderer = GetRenderer(); renderer != nullptr && renderer->MainCamera() != nullptr) {
    const float a = renderer->MainCamera()->GetAspectRatio();
    if (a > 0.0f) aspect = a;
  }
  *x = w * 0.0015625f * 1.3333334f / aspect;
  *y = h * 0.0020833334f;
}

bool ProjectToScreenDepth(const Vector3& point, float out[4]) {
  const CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  // The combined matrix is kept by rows: X, Y, Z and W.
  const float* m = renderer->CombinedMatrix().m;
  const float p[3] = {point.x, point.y, point.z};
  auto row = [&](int r) { return m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3]; };
  const float wd = row(3);
  // At or behind the camera plane: no division.
  if (!(wd > 1e-6f)) return false;
  const float w = 1.0f / wd;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  out[0] = width * 0.5f * (row(0) * w + 1.0f);
  out[1] = height * 0.5f * (1.0f - row(1) * w);
  out[2] = row(2) * w;
  out[3] = wd;
  return true;
}

bool ProjectToScreen(const Vector3& point, float out[2]) {
  float full[4];
  if (!ProjectToScreenDepth(point, full)) return false;
  out[0] = full[0];
  out[1] = full[1];
  return true;
}

int ProjectClampedToScreen(const Vector3& point, float out[2]) {
  const CRenderer* renderer = GetRenderer();
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  if (renderer == nullptr) {
    out[0] = width * 0.5f;
    out[1] = height * 0.5f;
    return 4;
  }
  // The view matrix's rows: side, up, depth and the eye, as the renderer's
  // camera keeps them; the projection's diagonal gives the two scales.
  const Matrix44& view = renderer->ViewMatrix44();
  const Matrix44& projection = renderer->ProjectionMatrix44();
  const float* v = view.m;
  const float px = point.x, py = point.y, pz = point.z;
  auto axis = [&](int c) { return v[c] * px + v[4 + c] * py + v[8 + c] * pz + v[12 + c]; };
  return ProjectViewPointToScreenEdge(axis(0), axis(1), axis(2), projection.m[0], projection.m[5], width, height,
                                      out);
}

// ---- Pulses and easing ---------------------------------------------------------------------------

void SetPulseTimer(int index, float seconds) {
  if (index >= 0 && index < kHUDWidgetTimers) HUDWidgetTimers[index] = seconds;
}

void UpdatePulseTimers(float elapsed) {
  for (float& timer : HUDWidgetTimers) timer = std::max(0.0f, timer - elapsed);
}

float GetPulseValue(int index) {
  if (index < 0 || index >= kHUDWidgetTimers) return 1.0f;
  return (std::cos(HUDWidgetTimers[index] * 12.566371f) + 1.0f) * 0.5f;
}

bool MoveTowards(float* value, float target, float speed, float time) {
  const float step = std::fabs(speed) * time;
  const float d = target - *value;
  if (std::fabs(d) <= step) {
    *value = target;
    return true;
  }
  *value += d > 0.0f ? step : -step;
  return false;
}

void HUDAnimatedRect::SetTarget(const float to[4], float duration) {
  for (int i = 0; i < 4; ++i) {
    target[i] = to[i];
    if (duration <= 0.0001f) {
      value[i] = to[i];
      rate[i] = 0.0f;
    } else {
      rate[i] = std::fabs(to[i] - value[i]) / duration;
    }
  }
}

void HUDAnimatedRect::Update(float elapsed) {
  for (int i = 0; i < 4; ++i) MoveTowards(&value[i], target[i], rate[i], elapsed);
}

// ---- Vertices ------------------------------------------------------------------------------------

uint16_t TexCoord16(float c) {
  const float v = c * 2047.96875f - 0.5f;
  return static_cast<uint16_t>(static_cast<int32_t>(std::clamp(v, 0.0f, 65535.0f)));
}

void PackTexCoord16(uint8_t* out, float u, float v) {
  const uint16_t pair[2] = {TexCoord16(u), TexCoord16(v)};
  std::memcpy(out, pair, 4);
}

namespace {
bool DrawHUDPrimitive(CMaterial* material, uint32_t count, const HUDVertex* vertices, uint32_t type) {
  // The shared buffer holds at most its capacity: a larger count is refused
  // instead of writing past it.
  if (material == nullptr || vertices == nullptr || count == 0 || count > kHUDVertexCapacity) return false;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kHUDVertexFormat;
  primitive->type = type;
  primitive->SetVertexCount(count);
  RenderItem item;
  bool drawn = false;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    const VertexCursor& coords = item.cursors[RenderItem::kTexture0];
    for (uint32_t i = 0; i < count; ++i) {
      const float xyzw[4] = {vertices[i].x, vertices[i].y, 1.0f, 1.0f};
      if (position.address)
        std::memcpy(position.address + i * position.stride, xyzw, std::min<uint32_t>(position.size, 16));
      if (diffuse.address) std::memcpy(diffuse.address + i * diffuse.stride, &vertices[i].colour, 4);
      if (coords.address) PackTexCoord16(coords.address + i * coords.stride, vertices[i].s, vertices[i].t);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, material);
    drawn = true;
  }
  primitive->Release();
  return drawn;
}
}  // namespace

bool DrawHUDVertices(CMaterial* material, uint32_t count, const HUDVertex* vertices) {
  return DrawHUDPrimitive(material, count, vertices,
                          count == 4 ? CRenderPrimitive::kTriangleFan : CRenderPrimitive::kTriangleList);
}

namespace {
CMaterial* g_triangle_materials[kHUDTriangleSlots] = {};
}  // namespace

bool LoadHUDTriangleMaterial(int slot, const char* material_name) {
  if (slot < 0 || slot >= kHUDTriangleSlots) return false;
  if (material_name != nullptr && material_name[0] != '\0') {
    ReleaseMaterial(g_triangle_materials[slot]);
    if (CRenderer* renderer = GetRenderer())
      g_triangle_materials[slot] = MakeHUDMaterial(*renderer, CrcString(0, material_name));
  }
  return g_triangle_materials[slot] != nullptr;
}

bool DrawHUDTriangle(int slot, const float points[3][2], const uint32_t colours[3], const float texture[3][2]) {
  if (slot < 0 || slot >= kHUDTriangleSlots || g_triangle_materials[slot] == nullptr) return false;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  HUDVertex vertices[3];
  for (int i = 0; i < 3; ++i)
    vertices[i] = HUDVertex{points[i][0] * width, points[i][1] * height, colours[i], texture[i][0], texture[i][1]};
  return DrawHUDVertices(g_triangle_materials[slot], 3, vertices);
}

void ReleaseHUDTriangleMaterials() {
  for (CMaterial*& material : g_triangle_materials) ReleaseMaterial(material);
}

bool DrawHUDLines(CMaterial* material, uint32_t count, const HUDVertex* vertices) {
  if (count % 2 != 0) return false;
  return DrawHUDPrimitive(material, count, vertices, CRenderPrimitive::kLineList);
}

// ---- Element drawing -----------------------------------------------------------------------------

HUDQuad HUDElementQuad(const CHUDElement& e) {
  HUDQuad q{};
  const bool rectangle = (e.flags & hud_element_flag::kRectangle) != 0;
  const float rs[4] = {e.s0, e.s0, e.s1, e.s1}, rt[4] = {e.t1, e.t0, e.t0, e.t1};
  const float fs[4] = {e.s0, e.s1, e.s2, e.s3}, ft[4] = {e.t0, e.t1, e.t2, e.t3};
  for (int i = 0; i < 4; ++i) {
    q.s[i] = rectangle ? rs[i] : fs[i];
    q.t[i] = rectangle ? rt[i] : ft[i];
  }
  if (e.rotation == 0.0f) {
    float left = e.x, top = e.y;
    if (e.alignment & hud_align::kCentreX) left -= e.width * 0.5f;
    if (e.alignment & hud_align::kRight) left -= e.width;
    if (e.alignment & hud_align::kCentreY) top -= e.height * 0.5f;
    if (e.alignment & hud_align::kBottom) top -= e.height;
    top = std::trunc(top);
    const float right = left + e.width, bottom = top + e.height;
    const float xs[4] = {left, left, right, right}, ys[4] = {bottom, top, top, bottom};
    for (int i = 0; i < 4; ++i) q.x[i] = xs[i], q.y[i] = ys[i];
    return q;
  }
  const float hw = e.width * 0.5f, hh = e.height * 0.5f;
  float ox = 0.0f, oy = 0.0f;
  if (e.alignment & 0x1) ox = hw;
  else if (e.alignment & 0x4) ox = -hw;
  if (e.alignment & 0x10) oy = hh;
  else if (e.alignment & 0x40) oy = -hh;
  const float c = std::cos(e.rotation), s = std::sin(e.rotation);
  const float px[4] = {-hw, -hw, hw, hw}, py[4] = {hh, -hh, -hh, hh};
  for (int i = 0; i < 4; ++i) {
    const float p = px[i] + ox, r = py[i] + oy;
    q.x[i] = e.x + p * c - r * s;
    q.y[i] = e.y + p * s + r * c;
  }
  return q;
}

void DrawHUDElementQuad(const CHUDElement& e) {
  HUDElementRendererState& state = HUDElementRenderer();
  CMaterial* material = state.icon_materials[(e.flags & hud_element_flag::kSecondMaterial) ? 1 : 0];
  if (material == nullptr) return;
  for (const TextureSet*& set : material->textureSets) set = e.icon;
  const HUDQuad q = HUDElementQuad(e);
  HUDVertex v[4];
  // A drop shadow under axis-aligned quads only.
  if (e.rotation == 0.0f && (e.flags & hud_element_flag::kShadow)) {
    const float offset = static_cast<float>(e.ShadowOffset());
    const uint32_t black = e.colour & 0xFF000000u;
    for (int i = 0; i < 4; ++i) v[i] = HUDVertex{q.x[i] + offset, q.y[i] + offset, black, q.s[i], q.t[i]};
    if (DrawHUDVertices(material, 4, v)) ++state.shadows_drawn;
  }
  for (int i = 0; i < 4; ++i) v[i] = HUDVertex{q.x[i], q.y[i], e.colour, q.s[i], q.t[i]};
  if (DrawHUDVertices(material, 4, v)) ++state.quads_drawn;
}

void DrawHUDElementText(const CHUDElement& e) {
  const CFont* font = CFontManager::Find(e.font);
  if (font == nullptr) return;
  const uint32_t single = (e.alignment & hud_align::kWrapped) ? 0u : text_flag::kSingleLine;
  int32_t width = 1000, height = 0;
  CFont::MeasureText(font, e.text, &width, &height, single, -1);
  float x = e.x, y = e.y;
  if (e.alignment & hud_align::kCentreX) x -= static_cast<float>(width) * 0.5f;
  if (e.alignment & hud_align::kRight) x -= static_cast<float>(width);
  if (e.alignment & hud_align::kCentreY) y -= static_cast<float>(height) * 0.5f;
  if (e.alignment & hud_align::kBottom) y -= static_cast<float>(height);
  const uint32_t shadow = HUDTextShadowColour(e.colour);
  const uint32_t colour = e.colour;
  CFont::DrawTextInt(font, e.text, static_cast<int32_t>(x), static_cast<int32_t>(y), &colour,
                     text_flag::kShadow | single, &shadow, -1);
  ++HUDElementRenderer().texts_drawn;
}

uint32_t HUDTextShadowColour(uint32_t colour) {
  auto dim = [&](int shift) { return static_cast<uint32_t>(static_cast<float>((colour >> shift) & 0xFFu) * 0.1f); };
  return (colour & 0xFF000000u) | dim(16) << 16 | dim(8) << 8 | dim(0);
}

void DrawHUDElements(int ring, const CHUDElement** order, uint32_t order_capacity) {
  HUDElementRendererState& state = HUDElementRenderer();
  if (!state.Ready()) return;
  ++state.walks;
  state.last_draw_count = 0;
  HUDRingLink& head = HUDElementRing(ring);
  uint32_t layer = 0;
  for (;;) {
    uint32_t next_layer = 0x100;
    for (HUDRingLink* link = head.next; link != &head;) {
      // The next link is taken before a one-frame element leaves the ring.
      HUDRingLink* following = link->next;
      CHUDElement& e = *link->self;
      const uint32_t l = e.Layer();
      if (l == layer) {
        const bool visible = (e.flags & hud_element_flag::kShown) && !(e.flags & hud_element_flag::kCulled);
        if (visible && e.icon != nullptr && e.Alpha() > 0 && e.width > 0.0f && e.height > 0.0f)
          DrawHUDElementQuad(e);
        if (visible && (e.flags & hud_element_flag::kHasText) && e.font != 0 && e.text != nullptr)
          DrawHUDElementText(e);
        if (order != nullptr && state.last_draw_count < order_capacity) order[state.last_draw_count] = &e;
        ++state.last_draw_count;
        if (!(e.flags & hud_element_flag::kPersistent)) link->Unlink();
      } else if (l > layer && l < next_layer) {
        next_layer = l;
      }
      link = following;
    }
    if (next_layer == 0x100) break;
    layer = next_layer;
  }
}

