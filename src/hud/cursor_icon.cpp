#include "hud/cursor_icon.h"

#include "core/containers/tree_map.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/state_cache.h"

namespace {
// Shared by every icon's materials: the render states, then the stage
// states of the texture stage (each list ends with (0, 0)).
constexpr StatePair kIconRenderStates[] = {{2, 0}, {13, 1}, {7, 0}, {20, 0}, {0, 0}};
constexpr StatePair kIconStageStates[] = {{25, 0}, {12, 0}, {13, 3}, {14, 3}, {2, 2},  {3, 1},  {1, 4},
                                          {5, 2},  {6, 1},  {4, 4},  {18, 2}, {17, 2}, {19, 0}, {0, 0}};
// The shader pairs of the first and the second material.
constexpr int32_t kCursorIconVertexSlot = 9, kCursorIconSecondVertexSlot = 32, kCursorIconPixelSlot = 15;

// Holds no reference: an icon's destructor erases its own entry.
CTreeMap<CCursorIcon*>& IconCache() {
  static CTreeMap<CCursorIcon*> cache;
  return cache;
}

DeviceCustomMaterial* MakeIconMaterial(CRenderer& renderer, int32_t vertex_slot, const TextureSet* set) {
  DeviceCustomMaterial* material =
      renderer.CreateCustomMaterial(kIconRenderStates, kIconStageStates, nullptr, nullptr, nullptr);
  if (material == nullptr) return nullptr;
  material->SetTableShader(vertex_slot, kCursorIconPixelSlot);
  for (const TextureSet*& slot : material->textureSets) slot = set;
  return material;
}

void LogCursorIcons(const CTreeMapNode<CCursorIcon*>* node, const char* when) {
  if (node == nullptr) return;
  LogCursorIcons(node->left, when);
  LOG_WARN(logcat::kHUD, "%s: cursor icon %08X still held (%d references)", when, node->key,
           node->value->RefCount());
  LogCursorIcons(node->right, when);
}
}  // namespace

CTexture* FindExactHUDTexture(uint32_t texture_hash) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  CTexture* texture = renderer->LookupTexture(texture_hash);
  if (texture != nullptr) texture->AddRef();
  return texture;
}

uint32_t CCursorIcon::MaterialNameHash(uint32_t texture_hash) {
  return CrcString(texture_hash, " cursor icon material");
}

CCursorIcon* CCursorIcon::Get(uint32_t texture_hash) {
  CTreeMap<CCursorIcon*>& cache = IconCache();
  if (auto* node = cache.Find(texture_hash)) {
    node->value->AddRef();
    return node->value;
  }
  auto* icon = new CCursorIcon(texture_hash);
  if (icon == nullptr) return nullptr;
  cache.Insert(texture_hash, icon);
  return icon;
}

int32_t CCursorIcon::CacheCount() { return IconCache().Count(); }

int32_t CCursorIcon::LogCached(const char* when) {
  LogCursorIcons(IconCache().Root(), when);
  return IconCache().Count();
}

CCursorIcon::CCursorIcon(uint32_t texture_hash) : texture_hash_(texture_hash) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  CTexture* texture = FindExactHUDTexture(texture_hash);
  if (texture == nullptr) {
    // A plain material under the icon's name: drawing with it shows no
    // texture, and callers that need the size see 0 x 0.
    MaterialDesc desc;
    MakeDescriptor8(0, &desc, MaterialNameHash(texture_hash), 0, 0, nullptr);
    material_ = renderer->CreateMaterial(desc);
    LOG_DEBUG(logcat::kHUD, "cursor icon %08X: no such texture", texture_hash);
    return;
  }
  width_ = texture->width;
  height_ = texture->height;
  textures_ = renderer->FindTextureSet3(texture, nullptr, nullptr, nullptr);
  material_ = MakeIconMaterial(*renderer, kCursorIconVertexSlot, textures_);
  second_material_ = MakeIconMaterial(*renderer, kCursorIconSecondVertexSlot, textures_);
  if (material_ != nullptr) material_->SetNameHash(MaterialNameHash(texture_hash));
  if (second_material_ != nullptr) second_material_->SetNameHash(MaterialNameHash(texture_hash));
  // The texture set holds its own reference.
  texture->Release();
}

CCursorIcon::~CCursorIcon() {
  if (material_ != nullptr) material_->Release();
  if (second_material_ != nullptr) second_material_->Release();
  material_ = second_material_ = nullptr;
  CTreeMap<CCursorIcon*>& cache = IconCache();
  // Only the entry that is this icon: a failed construction never entered.
  if (auto* node = cache.Find(texture_hash_); node != nullptr && node->value == this) cache.EraseKey(texture_hash_);
}

void ReleaseCursorIcon(CCursorIcon*& icon) {
  if (icon != nullptr) icon->Release();
  icon = nullptr;
}
