// The renderer's creation, transform, 2-D, light and conversion slots, the
// screen quad and the device material.
#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/material_kinds.h"
#include "render/material_records.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/water_effect.h"

// ---- Creation -----------------------------------------------------------------------

CMaterial* CRenderer::CreateMaterial(const MaterialDesc& description) {
  // The description is copied before it reaches CreateMaterialOfType, so that call works on a
  // local object and not on the caller's const one. ConvertMaterial passes true where this passes
  // false.
  MaterialDesc copy;
  CopyMaterialDesc(&copy, description);
  return CreateMaterialOfType(copy, false);
}

// Only the name and the depth-test choice are taken from the description. A null name is hashed as
// an empty string, and the rest of the MaterialDesc keeps its defaults.
CMaterial* CRenderer::CreateMaterial(const MaterialDescription& description) {
  MaterialDesc desc;
  desc.nameHash = CrcString(0, description.name ? description.name : "");
  CMaterial* material = CreateMaterial(desc);
  if (material && !description.depth_test) {
    static constexpr StatePair kNoDepthTest[] = {{render_state::kDepthTest, 0}, {0, 0}};
    // The variant is derived from the block in slot 0 and then stored in every slot, so any
    // differences the other slots had are lost. The {0, 0} pair ends the state list.
    const StateBlock* block = StateBlockWithStates(material->stateBlocks[0], kNoDepthTest);
    for (const StateBlock*& b : material->stateBlocks) b = block;
  }
  return material;
}

CMaterial* CMaterial::Make(const MaterialDescription& description) {
  CRenderer* renderer = GetRenderer();
  return renderer ? renderer->CreateMaterial(description) : nullptr;
}

// Builds the material directly instead of through CreateMaterialOfType, with the caller's render
// and stage state lists as its one state block. Returns null if the material cannot be allocated.
DeviceCustomMaterial* CRenderer::CreateCustomMaterial(const StatePair* renderList, const StatePair* stage0,
                                                       const StatePair* stage1, const StatePair* stage2,
                                                       const StatePair* stage3) {
  MaterialDesc desc;
  desc.nameHash = CrcStringConst("custom");
  auto* material = NewMaterial<DeviceCustomMaterial>();
  if (!material) return nullptr;
  material->SetDescription(desc);
  const StatePair* stages[kStateStages] = {stage0, stage1, stage2, stage3};
  // The block is assigned after SetDescription, so it replaces whatever blocks the description may
  // have selected, in all slots.
  const StateBlock* block = FindStateBlock(block_flag::kOwnStates, renderList, stages);
  for (const StateBlock*& b : material->stateBlocks) b = block;
  return material;
}

// ---- Point transforms ----------------------------------------------------------------

namespace {
// Multiplies (p, 1) by a matrix whose translation sits in elements 3, 7 and 11, which is why
// stored matrices of the other layout must go through Transposed first. No divide is done here:
// out[3] is w, and the callers divide by it. out must not overlap p, since p is read again for
// each row.
void Transform(const Matrix44& transposed, const float p[3], float out[4]) {
  const float* m = transposed.m;
  for (int r = 0; r < 4; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}
Matrix44 Transposed(const Matrix44& m) {
  Matrix44 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[4 * c + r] = m.m[4 * r + c];
  return t;
}
}  // namespace

// Falls back to 640 by 480 while the screen size is still zero. The halving is done on integers,
// so an odd width of 641 gives 320 and not 320.5.
void CRenderer::ScreenHalves(float* w, float* h) const {
  const uint32_t sw = screen_width_ ? screen_width_ : 640u;
  const uint32_t sh = screen_height_ ? screen_height_ : 480u;
  *w = static_cast<float>(sw / 2);
  *h = static_cast<float>(sh / 2);
}

// Projects with the combined matrix, which is already stored transposed, then maps the -1..1 range
// to pixels with y flipped so that it grows downwards. On a 640 by 480 screen, a divided point
// (0.5, 0.5) lands at 1.5 * 320 = 480 and 0.5 * 240 = 120, plus kPixelCentre on each axis. out[3]
// keeps the undivided w, from which a caller can tell the sign of the divisor.
void CRenderer::WorldToScreen(float out[4], const float point[3]) const {
  float v[4];
  Transform(view_state_.combinedMatrix, point, v);
  float w, h;
  ScreenHalves(&w, &h);
  out[0] = (v[0] / v[3] + 1.0f) * w + kPixelCentre;
  out[1] = (1.0f - v[1] / v[3]) * h + kPixelCentre;
  out[2] = v[2] / v[3];
  out[3] = v[3];
}

void CRenderer::ViewToScreen(float out[3], const float point[3]) const {
  float v[4];
  // Unlike the combined matrix, the projection matrix is stored untransposed, so it has to be
  // turned round before Transform can use it.
  Transform(Transposed(view_state_.projectionMatrix), point, v);
  float w, h;
  ScreenHalves(&w, &h);
  out[0] = (v[0] / v[3] + 1.0f) * w + kPixelCentre;
  out[1] = (1.0f - v[1] / v[3]) * h + kPixelCentre;
  // Depth is scaled by 2^24 - 1 here, so a divided depth of 1 gives 16777215. WorldToScreen leaves
  // its depth unscaled, so the two results cannot be compared directly.
  out[2] = v[2] / v[3] * 16777215.0f;
}

// Stops after the divide by w: the result does not depend on the screen size and has neither the y
// flip nor the pixel offset of WorldToScreen.
void CRenderer::WorldToDevice(float out[3], const float point[3]) const {
  float v[4];
  Transform(view_state_.combinedMatrix, point, v);
  for (int i = 0; i < 3; ++i) out[i] = v[i] / v[3];
}

void CRenderer::ViewToDevice(float out[3], const float point[3]) const {
  float v[4];
  Transform(Transposed(view_state_.projectionMatrix), point, v);
  for (int i = 0; i < 3; ++i) out[i] = v[i] / v[3];
}

// ---- Lights and the device material ----------------------------------------------------

void CRenderer::SetFillLight(const float colour[4], const float direction[3]) {
  for (int i = 0; i < 4; ++i) fill_colour_[i] = colour[i];
  for (int i = 0; i < 3; ++i) {
    fill_direction_[i] = direction[i];
    // Packs the reversed direction into 0..1: a component of 1 becomes 0, 0 becomes 0.5 and -1
    // becomes 1. This holds for components within -1..1, as in a unit vector.
    fill_mapped_[i] = 0.5f - 0.5f * direction[i];
  }
}

// The colour is packed with alpha in the top byte, then red, green and blue. 0x80FF0000 gives red
// 1, green and blue 0, and alpha 128 / 255, about 0.502. Only the diffuse term carries it; the
// other terms and the power are zeroed.
void CRenderer::SetDeviceMaterial(uint32_t colour) {
  platform::FixedMaterial material;
  const float r = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
  const float b = static_cast<float>(colour & 0xFFu) / 255.0f;
  const float a = static_cast<float>(colour >> 24) / 255.0f;
  const float diffuse[4] = {r, g, b, a};
  std::memcpy(material.diffuse, diffuse, sizeof diffuse);
  for (int i = 0; i < 4; ++i) material.ambient[i] = material.specular[i] = material.emissive[i] = 0.0f;
  material.power = 0.0f;
  platform::GraphicsDevice().SetMaterial(material);
}

// ---- 2-D draws -------------------------------------------------------------------------

namespace {

// One quad vertex: a position in target pixels and a texture coordinate, which the callers in this
// section give in texels and not in 0..1.
struct Corner {
  float x, y, u, v;
};

// Writes the fan's four corners (top-left, bottom-left, bottom-right,
// top-right) with z = 1 and rhw = 1.
bool WriteQuad(CRenderPrimitive& primitive, const Corner (&c)[4], uint32_t colour, bool textured) {
  RenderItem item;
  // When the lock fails nothing has been written and there is nothing to unlock. The caller must
  // then skip the draw.
  if (!primitive.Lock(CRenderPrimitive::kLockNew | 0x8, &item)) return false;
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
  const VertexCursor& uv = item.cursors[RenderItem::kTexture0];
  for (int i = 0; i < 4; ++i) {
    const float xyzw[4] = {c[i].x, c[i].y, 1.0f, 1.0f};
    // The copy is limited to the size of the position element, so a format with a shorter position
    // gets only the leading components and its neighbouring data is not overwritten.
    std::memcpy(position.address + i * position.stride, xyzw, position.size < 16 ? position.size : 16);
    std::memcpy(diffuse.address + i * diffuse.stride, &colour, 4);
    if (textured && uv.address) {
      const float st[2] = {c[i].u, c[i].v};
      std::memcpy(uv.address + i * uv.stride, st, 8);
    }
  }
  primitive.Unlock();
  return true;
}

// Clamps to 0..255 and truncates, so 0.5 gives 127.5 and then 127. The negated comparison also
// sends NaN to 0, which keeps the cast within range.
uint8_t AlphaByte(float alpha) {
  const float scaled = alpha * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint8_t>(scaled);
}

}  // namespace

// Shared by all the surface copies and fills. It borrows a copy material, points its texture sets
// and state blocks at what this draw needs, draws one quad into the target, and puts the empty
// texture set back. The state blocks are not put back, because each call chooses them again. rect
// is x, y, width, height, while texels is left, top, right, bottom.
void CConsoleRenderer::DrawQuadInto(CRenderSurface* source, CRenderSurface* target, const float rect[4],
                                    const float texels[4], uint32_t fillColour, float alpha, bool altState,
                                    bool fill) {
  CMaterial* material = fill ? copy_material_t0_ : copy_material_;
  if (!material || !target) return;
  // 2. The source in a temporary set on the material's passes.
  TextureSet temporary;
  if (!fill) {
    temporary.textures[0] = source;
    temporary.count = 1;
  }
  // The set lives on the stack, so the material must not keep a pointer to it after this call;
  // step 7 sees to that. It takes the index of the empty set, or 0 when there is none.
  temporary.index = empty_texture_set_ ? empty_texture_set_->index : 0;
  for (int k = 0; k < CMaterial::kPassSlots; ++k) {
    // A copy replaces the set in every slot, while a fill replaces only the odd ones and leaves
    // the even ones with the set they already had.
    if (!fill || (k & 1)) material->textureSets[k] = &temporary;
    material->stateBlocks[k] = altState ? copy_blocks_[1] : copy_blocks_[0];
  }
  // 3-5. The quad.
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = fill ? 0x11u : 0x111u;
  primitive->type = CRenderPrimitive::kTriangleFan;
  primitive->SetVertexCount(4);
  // Turns position and size into edges: {10, 20, 100, 50} spans x from 10 to 110 and y from 20 to
  // 70.
  const float x0 = rect[0], y0 = rect[1], x1 = rect[0] + rect[2], y1 = rect[1] + rect[3];
  const Corner corners[4] = {{x0, y0, texels[0], texels[1]},
                             {x0, y1, texels[0], texels[3]},
                             {x1, y1, texels[2], texels[3]},
                             {x1, y0, texels[2], texels[1]}};
  // A copy uses white vertices with the alpha in the top byte, so 0.5 gives 0x7FFFFFFF. A fill
  // keeps the alpha byte of its own colour, and its alpha argument acts only through
  // SetObjectAlpha.
  const uint32_t colour = fill ? fillColour : (0x00FFFFFFu | uint32_t{AlphaByte(alpha)} << 24);
  if (WriteQuad(*primitive, corners, colour, !fill)) {
    // 6. Into the target.
    PushRenderTarget();
    // The target is changed only between the push and the pop, so the caller's render target is
    // current again afterwards.
    SetRenderTarget(target, nullptr);
    SetObjectAlpha(AlphaByte(alpha));
    DrawPrimitive(*primitive, material);
    // The byte keeps the draw's alpha afterwards.
    SetObjectAlpha(AlphaByte(alpha));
    PopRenderTarget();
  }
  // 7. Back to the empty set.
  for (const TextureSet*& set : material->textureSets) set = empty_texture_set_;
  // The draw may have left the renderer's current set pointing at the local one, so it is reset
  // before that goes out of scope. Clearing stage 0 likewise stops the source from staying bound.
  current_texture_set_ = empty_texture_set_;
  SetTexture(0, nullptr);
  primitive->Release();
  ++copies_drawn_;
}

// The back buffer is measured by the renderer's screen size and not by the surface's own fields.
void CConsoleRenderer::TargetSize(const CRenderSurface* target, float* w, float* h) const {
  if (target == back_buffer_) {
    *w = static_cast<float>(screen_width_);
    *h = static_cast<float>(screen_height_);
  } else {
    *w = target ? static_cast<float>(target->width) : 0.0f;
    *h = target ? static_cast<float>(target->height) : 0.0f;
  }
}

// Stretches the whole source over the whole target, whatever their two sizes are.
void CConsoleRenderer::CopySurface(CRenderSurface* source, CRenderSurface* target, float alpha, uint8_t altState) {
  TraceCall("CRenderer::CopySurface");
  if (!source || !target) return;
  float tw, th;
  TargetSize(target, &tw, &th);
  const float rect[4] = {0.0f, 0.0f, tw, th};
  const float texels[4] = {0.0f, 0.0f, static_cast<float>(source->width), static_cast<float>(source->height)};
  DrawQuadInto(source, target, rect, texels, 0, alpha, altState != 0, false);
}

void CConsoleRenderer::DrawSurfaceRect(CRenderSurface* source, CRenderSurface* target, float x, float y,
                                       float width, float height, float alpha, uint8_t altState) {
  if (!source || !target) return;
  // A negative or NaN size becomes 0, so the quad collapses instead of turning inside out.
  const float rect[4] = {x, y, width > 0.0f ? width : 0.0f, height > 0.0f ? height : 0.0f};
  const float texels[4] = {0.0f, 0.0f, static_cast<float>(source->width), static_cast<float>(source->height)};
  DrawQuadInto(source, target, rect, texels, 0, alpha, altState != 0, false);
}

void CConsoleRenderer::DrawSurfaceRegion(CRenderSurface* source, CRenderSurface* target, float left, float top,
                                         float right, float bottom, float x, float y, float width, float height,
                                         float alpha, uint8_t altState) {
  if (!source || !target) return;
  const float ws = static_cast<float>(source->width), hs = static_cast<float>(source->height);
  const float rect[4] = {x, y, width > 0.0f ? width : 0.0f, height > 0.0f ? height : 0.0f};
  // The region's edges are fractions of the source: left = 0.25 on a source 256 wide starts at
  // texel 64. The destination rectangle is in target pixels.
  const float texels[4] = {left * ws, top * hs, right * ws, bottom * hs};
  DrawQuadInto(source, target, rect, texels, 0, alpha, altState != 0, false);
}

void CConsoleRenderer::FillRect(CRenderSurface* target, uint32_t colour, float fx, float fy, float width,
                                float height, float alpha, uint8_t altState) {
  if (!target) return;
  float tw, th;
  TargetSize(target, &tw, &th);
  // The units are mixed: fx and fy are fractions of the target, while width and height are pixels.
  // On a target 640 wide, fx = 0.5 starts the fill at pixel 320.
  const float rect[4] = {fx * tw, fy * th, width > 0.0f ? width : 0.0f, height > 0.0f ? height : 0.0f};
  const float texels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  DrawQuadInto(nullptr, target, rect, texels, colour, alpha, altState != 0, true);
}

// ---- The copy materials ------------------------------------------------------------------

void CConsoleRenderer::CreateCopyMaterials() {
  static constexpr StatePair kCopyRender[] = {{6, 0}, {0, 0}};
  static constexpr StatePair kS2[] = {{13, 3}, {14, 3}, {15, 3}, {17, 2}, {18, 2}, {19, 2}, {0, 0}};
  // Differs from kS2 only by the added {26, 4} pair. DrawQuadInto picks the block built from this
  // list when altState is set.
  static constexpr StatePair kS3[] = {{13, 3}, {14, 3}, {15, 3}, {17, 2}, {18, 2}, {19, 2}, {26, 4}, {0, 0}};
  const StatePair* first[kStateStages] = {kS2, nullptr, nullptr, nullptr};
  const StatePair* second[kStateStages] = {kS3, nullptr, nullptr, nullptr};
  copy_blocks_[0] = FindStateBlock(0xC0, kCopyRender, first);
  copy_blocks_[1] = FindStateBlock(0xC0, kCopyRender, second);
  struct Copy {
    const char* name;
    int32_t vertex, pixel;
    CMaterial** slot;
  };
  const Copy copies[2] = {{"CopyMtl", 0x20, 0x0F, &copy_material_}, {"CopyMtlT0", 0x1F, 0x0E, &copy_material_t0_}};
  for (const Copy& c : copies) {
    // A slot that is already filled is kept, so a repeated call creates only the missing
    // materials.
    if (*c.slot) continue;
    MaterialDesc desc;
    desc.flags = 8u | 18u << 8;
    desc.nameHash = CrcString(0, c.name);
    auto* material = dynamic_cast<DeviceCustomMaterial*>(CreateMaterialOfType(desc, false));
    if (!material) continue;
    material->SetTableShader(c.vertex, c.pixel);
    for (const StateBlock*& b : material->stateBlocks) b = copy_blocks_[0];
    *c.slot = material;
  }
}

// Clearing the slots makes a second call harmless and lets CreateCopyMaterials build the materials
// again. Until then DrawQuadInto returns without drawing.
void CConsoleRenderer::ReleaseCopyMaterials() {
  for (CMaterial** slot : {&copy_material_, &copy_material_t0_}) {
    if (*slot) (*slot)->Release();
    *slot = nullptr;
  }
}

// ---- The screen quad -------------------------------------------------------------------------

void CRenderer::DrawScreenQuad(float x, float y, float w, float h, const uint32_t* colour) {
  // The slot only ever holds this quad's material.
  auto* material = static_cast<CMaterial*>(cached_object_);
  // The material is built on the first draw and reused afterwards. It is cached only once creation
  // has succeeded, so a failure is tried again on the next call.
  if (!material) {
    static constexpr StatePair kQuadRender[] = {{2, 0}, {6, 0}, {7, 0}, {13, 1}, {20, 0}, {0, 0}};
    static constexpr StatePair kQuadStage[] = {{1, 2}, {2, 1}, {3, 2}, {4, 2}, {5, 1}, {6, 2},
                                               {13, 3}, {14, 3}, {15, 3}, {0, 0}};
    const StatePair* stages[kStateStages] = {kQuadStage, nullptr, nullptr, nullptr};
    const StateBlock* block = FindStateBlock(block_flag::kOwnStates, kQuadRender, stages);
    MaterialDesc desc;
    desc.nameHash = CrcStringConst("EasyScreenMtl");
    material = CreateMaterial(desc);
    if (!material) return;
    for (const StateBlock*& b : material->stateBlocks) b = block;
    cached_object_ = material;
  }
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x11u;
  primitive->type = CRenderPrimitive::kTriangleStrip;
  primitive->SetVertexCount(4);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    // Strip order: top-left, bottom-left, top-right, bottom-right. This differs from the fan order
    // in WriteQuad, and swapping the last two points would break the rectangle.
    const float points[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};
    // Without a colour the quad is opaque white.
    const uint32_t c = colour ? *colour : 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
      const float xyzw[4] = {points[i][0], points[i][1], 0.0f, 1.0f};
      std::memcpy(position.address + i * position.stride, xyzw, position.size < 16 ? position.size : 16);
      std::memcpy(diffuse.address + i * diffuse.stride, &c, 4);
    }
    primitive->Unlock();
    DrawPrimitive(*primitive, material);
  }
  primitive->Release();
}

// ---- Conversion of level materials ---------------------------------------------------------------

CMaterial* CRenderer::ConvertMaterial(const MaterialRecord& record, bool standard) {
  MaterialDesc desc;
  desc.nameHash = record.nameHash;
  desc.flags = record.flags;
  desc.options = record.options;
  desc.count = record.count;
  for (int i = 0; i < MaterialDesc::kTextures; ++i) desc.textures[i] = record.textures[i];
  CMaterial* material = nullptr;
  const uint32_t type = desc.Type();
  // A type must pass both checks: no refusal for the description, and a kind that can be made for
  // it. Otherwise the result is null and the counter stays as it was.
  if (MaterialRefusal(desc) == nullptr && MaterialTypeMakesKind(type, true)) {
    // The surface kind's own fields, and the flags byte a converted
    // material had before its description was applied.
    if (standard || type == 2 || type == 3 || type == 13 || type == 14) {
      DeviceSurfaceMaterial* surface = nullptr;
      // The flipbook kind is used for types 13 and 14 only when standard is false. With standard
      // set, every accepted type becomes a plain surface material.
      if (!standard && (type == 13 || type == 14)) surface = NewMaterial<DeviceFlipbookMaterial>();
      else surface = NewMaterial<DeviceSurfaceMaterial>();
      if (surface) {
        surface->animation = record.animation;
        surface->speed[0] = record.speed[0];
        surface->speed[1] = record.speed[1];
        // Only the low byte of the record's flags goes in here; the description carries the full
        // value. These fields are filled before SetDescription, so that they are in place when it
        // runs.
        surface->flags = record.flags & 0xFFu;
        surface->SetDescription(desc);
      }
      material = surface;
    } else {
      material = CreateMaterialOfType(desc, true);
    }
  }
  if (material) ++converted_materials_;
  return material;
}

// Returns 8 whatever count is, so a caller can pass null to learn the size first. At most
// min(count, 8) records are written, and none for a count of zero or less.
int32_t CRenderer::GetFormatDescriptions(PixelFormatDescription* out, int32_t count) const {
  constexpr int32_t kRecords = 8;
  for (int32_t i = 0; out != nullptr && i < count && i < kRecords; ++i) {
    const PixelFormatDescription d = DescribeFormatCode(static_cast<uint32_t>(i));
    out[i].red = d.red;
    out[i].green = d.green;
    out[i].blue = d.blue;
    out[i].alpha = d.alpha;
  }
  return kRecords;
}

void CRenderer::FillMinnaertTexture(float k) {
  constexpr uint32_t kName = CrcStringConst("Minnaert");
  CTexture* found = FindTexture(kName);
  if (found == nullptr) return;
  // The look-up answers the default texture for a name it does not hold:
  // only the texture of that name is filled.
  auto* surface = found->NameHash() == kName ? dynamic_cast<CRenderSurface*>(found) : nullptr;
  // A null here covers a texture of another name, one that is not a render surface, and a failed
  // lock. All three skip the fill but still reach the Release below.
  uint8_t* texels = surface != nullptr ? surface->Lock(0) : nullptr;
  if (texels != nullptr) {
    const int32_t n = surface->width;
    // Rows are stepped by the locked pitch, which can be larger than the width; each texel is a
    // single byte.
    const uint32_t pitch = surface->LockedPitch();
    for (int32_t v = 0; v < surface->height; ++v) {
      for (int32_t u = 0; u < n; ++u) {
        const float across = static_cast<float>(u) / static_cast<float>(n);
        // Both axes are divided by the width, so the mapping expects a square texture. down runs
        // from 1 in the first row towards 0.
        const float down = 1.0f - static_cast<float>(v) / static_cast<float>(n);
        // With k = 0.5 and a width of 256, the texel at u = 64, v = 0 gives 255 * 0.5 * 1 = 127.5,
        // stored as 127. When k lies outside 0..1 one exponent is negative and the product can
        // pass 255, hence the cap before the cast.
        const float value = 255.0f * std::pow(across, k) * std::pow(down, 1.0f - k);
        texels[static_cast<size_t>(v) * pitch + static_cast<size_t>(u)] =
            static_cast<uint8_t>(value < 255.0f ? value : 255.0f);
      }
    }
    surface->Unlock(0);
  }
  // Gives back the reference from FindTexture, also when it answered with the default texture.
  found->Release();
}
