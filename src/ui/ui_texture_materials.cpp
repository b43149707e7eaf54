/*
 * Builds and caches the materials that textured menu images share. A request is answered from the
 * map or makes a new entry: find the texture, intern the set-ups and texture set, create the
 * device materials, then let Refresh connect them. An entry goes into the map only when its first
 * material exists. The cache owns its entries until ClearUITextureMaterials releases them, so
 * pointers handed out before that must not be used afterwards.
 */
#include "ui/ui_texture_materials.h"

#include "core/containers/tree_map.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "ui/ui_widget.h"

namespace {

// Blended, no culling, no depth test or write, no fog: the menus draw over
// the frame in order.
constexpr StatePair kUIRenderStates[] = {{2, 0}, {0x0D, 1}, {7, 0}, {0x14, 0}, {6, 0}, {0x0E, 0x302}, {0x0F, 0x303},
                                         {0, 0}};
// Stage 0: the texture times the vertex colour (colour and alpha), wrapped
// (scrolling backdrops) and filtered.
constexpr StatePair kUIStageStates[] = {{0x19, 0}, {0x0C, 0}, {2, 2},    {3, 0},    {1, 4},    {5, 2},
                                        {6, 0},    {4, 4},    {0x12, 2}, {0x11, 2}, {0x13, 0}, {0x0D, 1},
                                        {0x0E, 1}, {0x10, 0}, {0, 0}};
// The program pair of the UI quads: the table's 2-D textured vertex
// program with 16-bit coordinates and its pixel program.
constexpr int32_t kUIVertexSlot = 9;
constexpr int32_t kUIPixelSlot = 0x0F;

CTreeMap<CUITextureMaterial*>& Cache() {
  // A function-local static, so the map is built at the first call.
  static CTreeMap<CUITextureMaterial*> cache;
  return cache;
}

void ReleaseEntries(CTreeMapNode<CUITextureMaterial*>* node) {
  if (node == nullptr) return;
  ReleaseEntries(node->left);
  ReleaseEntries(node->right);
  // The values are released and nulled while the nodes stay linked; the caller empties the map
  // afterwards.
  if (node->value != nullptr) node->value->Release();
  node->value = nullptr;
}

}  // namespace

CUITextureMaterial::~CUITextureMaterial() {
  for (CMaterial*& material : materials) {
    if (material != nullptr) material->Release();
    material = nullptr;
  }
}

void CUITextureMaterial::Refresh() {
  for (CMaterial* material : materials) {
    if (material == nullptr) continue;
    for (int slot = 0; slot < CMaterial::kPassSlots; ++slot) {
      // Spreads the pass slots evenly over the four set-ups. Were there 8 slots, slots 0 and 1
      // would take set-up 0, and slots 6 and 7 set-up 3.
      material->stateBlocks[slot] = stage_setups[slot * kStageSetups / CMaterial::kPassSlots];
      material->textureSets[slot] = texture_set;
    }
  }
}

CUITextureMaterial* GetUITextureMaterial(uint32_t texture_name) {
  if (texture_name == UINoneHash()) return nullptr;
  CTreeMap<CUITextureMaterial*>& cache = Cache();
  // A hit is handed out without adding a reference; the caller borrows it.
  if (auto* node = cache.Find(texture_name)) return node->value;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  CTexture* texture = renderer->FindTextureVariant(texture_name, 0);
  // Not cached: a later request tries again.
  if (texture == nullptr) return nullptr;
  auto* made = new CUITextureMaterial;
  made->SetName("UITextureMaterial");
  made->texture_name = texture_name;
  made->texture_width = texture->width;
  made->texture_height = texture->height;
  made->texture_set = renderer->FindTextureSet3(texture, nullptr, nullptr, nullptr);
  const StatePair* stages[kStateStages] = {kUIStageStates, nullptr, nullptr, nullptr};
  // The four set-ups are looked up with the same arguments; just stage 0 has states of its own.
  for (const StateBlock*& setup : made->stage_setups)
    setup = renderer->FindStateBlock(block_flag::kOwnStates, kUIRenderStates, stages);
  for (CMaterial*& material : made->materials) {
    DeviceCustomMaterial* custom = renderer->CreateCustomMaterial(kUIRenderStates, kUIStageStates, nullptr,
                                                                  nullptr, nullptr);
    // A material that could not be made stays null, and both Refresh and the destructor skip it.
    if (custom == nullptr) continue;
    custom->SetName("Material");
    custom->SetTableShader(kUIVertexSlot, kUIPixelSlot);
    custom->colour = 0xFFFFFFFFu;
    material = custom;
  }
  // Has to come after the set-ups and the texture set are filled in, because Refresh copies those
  // pointers into the materials.
  made->Refresh();
  // The first material alone decides, so materials[1] can be null in a valid entry.
  made->valid = made->materials[0] != nullptr;
  // The set holds its own reference on the texture.
  texture->Release();
  if (!made->valid) {
    // The entry was not put in the map, so it is given up here and a later request starts afresh.
    made->Release();
    return nullptr;
  }
  cache.Insert(texture_name, made);
  LOG_DEBUG(logcat::kUI, "UI texture material %08X made (%d cached)", texture_name, cache.Count());
  return made;
}

void ClearUITextureMaterials() {
  CTreeMap<CUITextureMaterial*>& cache = Cache();
  if (cache.Count() > 0) LOG_DEBUG(logcat::kUI, "%d UI texture materials released", cache.Count());
  // The map holds plain pointers, so the materials are released before the map that leads to them
  // is emptied.
  ReleaseEntries(cache.Root());
  cache.ReleaseAll();
}

int32_t UITextureMaterialCount() { return Cache().Count(); }
