#include "render/material.h"

#include <new>

#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"

CMaterial* CMaterial::Make(const MaterialDescription& description) {
  void* memory = MemAlloc(sizeof(CMaterial));
  if (memory == nullptr) return nullptr;
  CMaterial* material = new (memory) CMaterial;
  material->name_hash_ = CrcString(0, description.name != nullptr ? description.name : "");
  material->depth_test_ = description.depth_test;
  if (CRenderer* renderer = GetRenderer()) {
    static const StatePair kNoDepthTest[] = {{render_state::kDepthTest, 0}, {0, 0}};
    const StateBlock* block =
        renderer->FindStateBlock(block_flag::kOwnStates, description.depth_test ? nullptr : kNoDepthTest, nullptr);
    material->SetPassSlots(block, renderer->EmptyTextureSet());
  }
  return material;
}

uint32_t CMaterial::Release() {
  if (references_ > 1) return --references_;
  this->~CMaterial();
  MemFree(this);
  return 0;
}

uint32_t CMaterial::GetSortKey(int* list) const {
  if (list) *list = drawList;
  const uint32_t number = blocks[0] ? blocks[0]->number & 0x3Fu : 0;
  return (sortKey & ~0xFFu) | number;
}

CShader* CMaterial::GetShader(uint32_t mode, uint32_t lights) const {
  if (mode >= kModes || lights >= kLightCounts) return nullptr;
  return shaders_[mode][lights];
}

void CMaterial::SetShader(uint32_t mode, uint32_t lights, CShader* shader) {
  if (mode >= kModes || lights >= kLightCounts) return;
  shaders_[mode][lights] = shader;
  if (shader) fixed_function_ = false;
}

void CMaterial::SetPassSlots(const StateBlock* block, const TextureSet* textures) {
  for (int i = 0; i < kPassSlots; ++i) {
    blocks[i] = block;
    textureSets[i] = textures;
  }
}

void CMaterial::DrawItem(CRenderer& renderer, CRenderPrimitive& item) {
  if (fixed_function_) renderer.SelectShader(nullptr, nullptr);
  renderer.DrawItemGeometry(item);
}
