/*
 * Draws the registered panels by refilling one shared four-corner primitive for every quad and
 * recolouring one shared material. Create and three SetTexture calls must come first, along with
 * the HUD's panel material, or Draw leaves at once. Draw then walks the rings in a fixed order,
 * DrawRing binds a texture for a whole ring, and DrawPanel writes and submits each quad. The rings
 * hold bare pointers, while the textures are held by reference until Release.
 */
#include "hud/hud_panel_renderer.h"

#include <algorithm>

#include "hud/hud_draw.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

// World position, diffuse colour, one coordinate pair packed in 16 bits.
constexpr uint32_t kPanelQuadFormat = 0x1000110u;
constexpr uint32_t kPanelQuadVertices = 4;
// The quad in the panel's own space and its packed texture coordinates.
constexpr float kPanelCorners[4][3] = {{0.0f, -1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, -1.0f, 1.0f}};
// 2047 stands for 1.0 in the packed coordinates, so the quad shows the whole texture.
constexpr uint16_t kPanelTexCoords[4][2] = {{0, 2047}, {0, 0}, {2047, 0}, {2047, 2047}};
constexpr int kTextureA = 0;
constexpr int kTextureB = 1;
constexpr int kTextureC = 2;

}  // namespace

CHUDPanelRenderer& CHUDPanelRenderer::Get() {
  static CHUDPanelRenderer renderer;
  return renderer;
}

// Without a renderer nothing is made and Ready stays false; a later call can still succeed. A
// repeated call keeps the existing primitive.
void CHUDPanelRenderer::Create() {
  if (GetRenderer() == nullptr) return;
  quad_.MakePrimitive(kPanelQuadFormat, CRenderPrimitive::kTriangleFan, kPanelQuadVertices);
}

void CHUDPanelRenderer::Release() {
  quad_.Release();
  // Setting null drops each held reference; the panels themselves belong to the caller, so the
  // rings are merely emptied.
  for (int i = 0; i < kTextures; ++i) SetTexture(i, nullptr);
  for (std::vector<const CHUDPanel*>& ring : rings_) ring.clear();
  last_drawn.clear();
  panels_drawn = 0;
}

void CHUDPanelRenderer::SetTexture(int which, CTexture* texture) {
  // Setting the texture already held returns here, so its reference count does not creep up.
  if (which < 0 || which >= kTextures || textures_[which] == texture) return;
  if (texture != nullptr) texture->AddRef();
  if (textures_[which] != nullptr) textures_[which]->Release();
  textures_[which] = texture;
}

bool CHUDPanelRenderer::Add(int ring, const CHUDPanel* panel) {
  if (ring < 0 || ring >= kRings || panel == nullptr) return false;
  std::vector<const CHUDPanel*>& list = rings_[ring];
  // The search covers this ring alone, so one panel may sit in several rings. Within a ring the
  // order of joining is the order of drawing.
  if (std::find(list.begin(), list.end(), panel) != list.end()) return false;
  list.push_back(panel);
  return true;
}

bool CHUDPanelRenderer::Remove(int ring, const CHUDPanel* panel) {
  if (ring < 0 || ring >= kRings) return false;
  std::vector<const CHUDPanel*>& list = rings_[ring];
  const auto at = std::find(list.begin(), list.end(), panel);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

bool CHUDPanelRenderer::Ready() const {
  return GetRenderer() != nullptr && HUDElementRenderer().panel_material != nullptr && quad_.primitive != nullptr &&
         textures_[kTextureA] != nullptr && textures_[kTextureB] != nullptr && textures_[kTextureC] != nullptr;
}

void CHUDPanelRenderer::Draw() {
  // Cleared before the Ready test, so a skipped pass reports no quads; draws counts just the
  // passes that went ahead.
  panels_drawn = 0;
  last_drawn.clear();
  if (!Ready()) return;
  ++draws;
  DrawRing(0, 0, kTextureA);
  // Ring 1 is walked twice: all its first passes with texture A are submitted before any second
  // pass with texture C.
  DrawRing(1, 0, kTextureA);
  DrawRing(1, 1, kTextureC);
  DrawRing(2, 0, kTextureB);
}

void CHUDPanelRenderer::DrawRing(int ring, int pass, int texture) {
  CRenderer* renderer = GetRenderer();
  CMaterial* material = HUDElementRenderer().panel_material;
  // The texture on every stage of a set, that set in every pass slot of the
  // material.
  const void* bound[CRenderer::kTextureSetSize];
  std::fill(std::begin(bound), std::end(bound), textures_[texture]);
  const TextureSet* set = renderer->FindTextureSet(bound, CRenderer::kTextureSetSize);
  for (const TextureSet*& slot : material->textureSets) slot = set;
  // A panel may leave its ring while it draws (it is the HUD's): a copy.
  const std::vector<const CHUDPanel*> panels = rings_[ring];
  // A panel removed during this loop is still in the copy, so it must stay alive until the loop
  // ends.
  for (const CHUDPanel* panel : panels) DrawPanel(*panel, pass, texture);
}

void CHUDPanelRenderer::DrawPanel(const CHUDPanel& panel, int pass, int texture) {
  const CHUDPanel::Pass& with = panel.passes[pass];
  if (with.draw == 0) return;
  CRenderer* renderer = GetRenderer();
  CMaterial* material = HUDElementRenderer().panel_material;
  // The material is shared by all panels, so its colour is rewritten before each draw.
  material->colour = panel.value;
  renderer->PushMatrixConstants(&panel.transform, 1);
  CRenderPrimitive& primitive = *quad_.primitive;
  RenderItem item;
  // When the lock fails the quad is skipped and not counted.
  if (!primitive.Lock(CRenderPrimitive::kLockNew, &item)) return;
  for (uint32_t i = 0; i < kPanelQuadVertices; ++i) {
    item.Put(RenderItem::kPosition, i, kPanelCorners[i], sizeof kPanelCorners[i]);
    item.Put(RenderItem::kDiffuse, i, &with.vertex_value, 4);
    item.Put(RenderItem::kTexture0, i, kPanelTexCoords[i], sizeof kPanelTexCoords[i]);
  }
  // The corners must be complete and unlocked before the primitive is submitted.
  primitive.Unlock();
  renderer->DrawPrimitive(primitive, material);
  ++quad_.draws;
  ++panels_drawn;
  last_drawn.push_back({&panel, pass, texture});
}
