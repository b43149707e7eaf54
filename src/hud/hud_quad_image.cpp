/*
 * Draws world-space textured shapes through one primitive and material shared by all images. An
 * image owns just its texture reference; the corner builders turn a shape's extents into vertices,
 * and each draw passes these to DrawQuadImageCorners, which finds the texture set and hands on to
 * DrawHUDQuadCorners. That last function is also the entry for callers with their own material.
 * InitHUDQuadBuffer has to succeed before a draw does anything, and SetTexture calls it for
 * convenience.
 */
#include "hud/hud_quad_image.h"

#include <cmath>

#include "core/text/crc_string.h"
#include "hud/cursor_icon.h"
#include "hud/hud_draw.h"
#include "hud/hud_primitive_slot.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {
// World position, diffuse colour, one coordinate pair packed in 16 bits.
constexpr uint32_t kQuadImageFormat = 0x1000110u;
constexpr uint32_t kQuadImageVertices = 4;

// Built on the first call and shared by every function here, so releasing it stops drawing for all
// images until it is made again.
HUDPrimitiveSlot& SharedQuadBuffer() {
  static HUDPrimitiveSlot shared;
  return shared;
}

uint16_t QuadImageFull() { return 2047; }

// The texture is tested before the set is looked up, so an image without one never reaches the
// renderer.
bool DrawQuadImageCorners(const CHUDQuadImage& image, const QuadImageVertex* corners, uint32_t count) {
  HUDPrimitiveSlot& shared = SharedQuadBuffer();
  CRenderer* renderer = GetRenderer();
  if (image.Texture() == nullptr || !shared.Ready() || renderer == nullptr) return false;
  const void* textures[1] = {image.Texture()};
  return DrawHUDQuadCorners(shared.material, renderer->FindTextureSet(textures, 1), corners, count);
}
}  // namespace

bool DrawHUDQuadCorners(CMaterial* material, const TextureSet* textures, const QuadImageVertex* corners,
                        uint32_t count) {
  HUDPrimitiveSlot& shared = SharedQuadBuffer();
  CRenderer* renderer = GetRenderer();
  // The primitive is made for four vertices, so a larger count is refused rather than cut short.
  if (material == nullptr || textures == nullptr || !shared.Ready() || renderer == nullptr || count > 4) return false;
  // The material is shared between images, so its slots are rebound on every draw; otherwise the
  // previous image's texture would show.
  for (const TextureSet*& slot : material->textureSets) slot = textures;
  CRenderPrimitive& primitive = *shared.primitive;
  // Set each time because a wedge leaves the count at 3 and the next quad needs 4 again.
  primitive.SetVertexCount(count);
  RenderItem item;
  if (!primitive.Lock(CRenderPrimitive::kLockNew, &item)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const float xyz[3] = {corners[i].point.x, corners[i].point.y, corners[i].point.z};
    const uint16_t st[2] = {corners[i].s, corners[i].t};
    item.Put(RenderItem::kPosition, i, xyz, sizeof xyz);
    item.Put(RenderItem::kDiffuse, i, &corners[i].colour, 4);
    item.Put(RenderItem::kTexture0, i, st, sizeof st);
  }
  primitive.Unlock();
  renderer->DrawPrimitive(primitive, material);
  ++shared.draws;
  return true;
}

bool InitHUDQuadBuffer() {
  HUDPrimitiveSlot& shared = SharedQuadBuffer();
  if (shared.Ready()) return true;
  if (GetRenderer() == nullptr) return false;
  // Keeps a primitive left by an earlier call whose material could not be made, so a retry fills
  // in just what is missing.
  shared.MakePrimitive(kQuadImageFormat, CRenderPrimitive::kTriangleFan, kQuadImageVertices);
  if (shared.material == nullptr) shared.material = CreateHUDMaterial(CrcStringConst("HUDQuadImageMaterial"));
  return shared.material != nullptr;
}

void ReleaseHUDQuadBuffer() { SharedQuadBuffer().Release(); }

bool HUDQuadBufferReady() { return SharedQuadBuffer().Ready(); }
// Releasing the buffer does not reset this count.
uint32_t HUDQuadImageDraws() { return SharedQuadBuffer().draws; }

CHUDQuadImage::~CHUDQuadImage() { Release(); }

bool CHUDQuadImage::SetTexture(const char* name) {
  // With a usable name the old texture is released before the lookup, so a name that finds nothing
  // leaves the image without a texture.
  if (name != nullptr && name[0] != '\0') {
    if (texture_ != nullptr) texture_->Release();
    texture_ = FindExactHUDTexture(CrcString(0, name));
  }
  InitHUDQuadBuffer();
  // Reports the texture alone; a true result does not mean the shared buffer exists, as that
  // call's result is not used.
  return texture_ != nullptr;
}

void CHUDQuadImage::Release() {
  if (texture_ != nullptr) texture_->Release();
  // Cleared so that the destructor, or a second call, does not drop the reference twice.
  texture_ = nullptr;
}

bool CHUDQuadImage::Draw(float x, float y1, float z1, float y2, float z2, uint32_t colour) {
  QuadImageVertex v[4];
  // The whole texture: (0, 2047), (0, 0), (2047, 0), (2047, 2047).
  const uint16_t s[4] = {0, 0, QuadImageFull(), QuadImageFull()}, t[4] = {QuadImageFull(), 0, 0, QuadImageFull()};
  const Vector3 p[4] = {{x, y1, z1}, {x, y2, z1}, {x, y2, z2}, {x, y1, z2}};
  for (int i = 0; i < 4; ++i) v[i] = QuadImageVertex{p[i], colour, s[i], t[i]};
  return DrawQuadImageCorners(*this, v, 4);
}

// The first texture coordinate runs from s1 at z2 to s2 at z1, the opposite way along z from
// CHUDQuadImage::Draw. The second runs from t2 at y1 to t1 at y2, so (s1, t1) lands on the corner
// (y2, z2).
void QuadImageUprightCorners(float x, float y1, float z1, float y2, float z2, float s1, float t1, float s2, float t2,
                             uint32_t colour, QuadImageVertex out[4]) {
  const Vector3 p[4] = {{x, y1, z2}, {x, y2, z2}, {x, y2, z1}, {x, y1, z1}};
  const float s[4] = {s1, s1, s2, s2}, t[4] = {t2, t1, t1, t2};
  for (int i = 0; i < 4; ++i) out[i] = QuadImageVertex{p[i], colour, TexCoord16(s[i]), TexCoord16(t[i])};
}

// Here (s1, t1) belongs to (x1, z1) and (s2, t2) to (x2, z2), with no axis reversed.
void QuadImageFlatCorners(float x1, float z1, float x2, float z2, float s1, float t1, float s2, float t2,
                          uint32_t colour, float y, QuadImageVertex out[4]) {
  const Vector3 p[4] = {{x1, y, z1}, {x2, y, z1}, {x2, y, z2}, {x1, y, z2}};
  const float s[4] = {s1, s2, s2, s1}, t[4] = {t1, t1, t2, t2};
  for (int i = 0; i < 4; ++i) out[i] = QuadImageVertex{p[i], colour, TexCoord16(s[i]), TexCoord16(t[i])};
}

void QuadImageWedgeCorners(float radius, float angle, float spread, uint32_t colour, const Vector3& centre,
                           QuadImageVertex out[3]) {
  // Removes the alpha byte and keeps the colour, so blending between corners fades the wedge out
  // towards its rim: 0x80FF0000 becomes 0x00FF0000.
  const uint32_t rim = colour & 0x00FFFFFFu;
  // Half the spread goes to each side. With radius 10, angle 0 and a spread of pi/2, the rim
  // points lie at about (-7.07, -7.07) and (7.07, -7.07) in x and z from the centre.
  const float a = angle - spread / 2.0f, b = angle + spread / 2.0f;
  out[0] = QuadImageVertex{centre, colour, 0, 0};
  out[1] = QuadImageVertex{{centre.x + radius * std::sin(a), centre.y, centre.z - radius * std::cos(a)}, rim, 1023,
                           2047};
  out[2] = QuadImageVertex{{centre.x + radius * std::sin(b), centre.y, centre.z - radius * std::cos(b)}, rim, 2047,
                           1023};
}

bool DrawQuadImageFlat(const CHUDQuadImage& image, float x1, float z1, float x2, float z2, float s1, float t1,
                       float s2, float t2, uint32_t colour, float y) {
  QuadImageVertex v[4];
  QuadImageFlatCorners(x1, z1, x2, z2, s1, t1, s2, t2, colour, y, v);
  return DrawQuadImageCorners(image, v, 4);
}

bool DrawQuadImageUpright(const CHUDQuadImage& image, float y1, float z1, float y2, float z2, float s1, float t1,
                          float s2, float t2, uint32_t colour, float x) {
  QuadImageVertex v[4];
  QuadImageUprightCorners(x, y1, z1, y2, z2, s1, t1, s2, t2, colour, v);
  return DrawQuadImageCorners(image, v, 4);
}

bool DrawQuadImageWedge(const CHUDQuadImage& image, float radius, float angle, float spread, uint32_t colour,
                        const Vector3& centre) {
  QuadImageVertex v[3];
  QuadImageWedgeCorners(radius, angle, spread, colour, centre, v);
  // Three corners make the fan a single triangle.
  return DrawQuadImageCorners(image, v, 3);
}
