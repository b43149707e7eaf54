#pragma once
// The UI texture materials: one cached material a texture, shared by every
// image of the menus that shows it, kept in an ordered map by texture name
// hash. The cache lives in the engine heap of the state that fills it and
// is emptied by the menus' teardown after the page stack is gone (images
// hold its materials without a reference). A texture that cannot be found
// is not cached, so a later request looks it up again.
#include <cstdint>

#include "render/vorn_unknown.h"

class CMaterial;
struct StateBlock;
struct TextureSet;

class CUITextureMaterial final : public VornUnknown {
 public:
  static constexpr int kMaterials = 2;
  static constexpr int kStageSetups = 4;

  CUITextureMaterial() = default;
  ~CUITextureMaterial() override;

  // Gives both materials the interned stage set-ups and the texture set
  // again (after a texture was set on an image in code).
  void Refresh();

  uint32_t texture_name = 0;
  CMaterial* materials[kMaterials] = {};
  const StateBlock* stage_setups[kStageSetups] = {};
  const TextureSet* texture_set = nullptr;
  int32_t texture_width = 0;
  int32_t texture_height = 0;
  bool valid = false;
  // The texture-stage constant a quad's draw holds, and the value saved
  // before it.
  float stage_value = 0.0f;
  float saved_stage_value = 0.0f;
};

// The cached material of the texture, made on first request; null when the
// renderer has no such texture and no default texture (or for "none").
CUITextureMaterial* GetUITextureMaterial(uint32_t texture_name);
// Destroys every cached material and empties the cache.
void ClearUITextureMaterials();
// Materials in the cache.
int32_t UITextureMaterialCount();
