/*
 * Fills material descriptions, gives a material its state blocks, texture sets and texture
 * matrices, and builds the key its draws are sorted by. SetDescription stores the description and
 * asks the renderer for one block and one set, which go into all eight pass slots. DeviceMaterial
 * adds a shader table reached through ShaderSlotMap; UpdateSortKey packs the material's own parts
 * of the key, and GetSortKey adds what depends on the object, the lights or the distance.
 * UpdateSortKey reads slot 0 and the shader table, so it must run again after either changes.
 */
#include "render/material.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"

namespace {
uint32_t g_material_serial = 0;
}  // namespace

void CopyMaterialDesc(MaterialDesc* out, const MaterialDesc& in) {
  if (!out) return;
  // Only the copy loop uses the bounded n. The count itself goes over unchanged, so a reader of
  // out->count must check its range.
  int32_t n = in.count < 0 ? 0 : (in.count > MaterialDesc::kTextures ? MaterialDesc::kTextures : in.count);
  out->nameHash = in.nameHash;
  out->flags = in.flags;
  out->options = in.options;
  out->count = in.count;
  for (int32_t i = 0; i < MaterialDesc::kTextures; ++i) out->textures[i] = i < n ? in.textures[i] : nullptr;
}

void MakeDescriptor8(int32_t n, MaterialDesc* out, uint32_t nameHash, uint32_t flags, uint32_t options,
                     CTexture* const* textures) {
  if (out == nullptr) return;
  if (n < 0 || textures == nullptr) n = 0;
  if (n > MaterialDesc::kTextures) n = MaterialDesc::kTextures;
  out->nameHash = nameHash;
  out->flags = flags;
  out->options = options;
  out->count = n;
  for (int32_t i = 0; i < MaterialDesc::kTextures; ++i) out->textures[i] = i < n ? textures[i] : nullptr;
}

namespace material_stage {
// Stage-state indices: 13-15 address modes, 16 border colour, 17-19 filters.
const StatePair kWrap[] = {{13, 1}, {14, 1}, {15, 1}, {17, 2}, {18, 2}, {19, 2}, {0, 0}};
const StatePair kClamp[] = {{13, 3}, {14, 3}, {15, 3}, {17, 2}, {18, 2}, {19, 2}, {0, 0}};
const StatePair kBorder[] = {{13, 4}, {14, 4}, {15, 4}, {16, 0x7F7F7F}, {17, 2}, {18, 2}, {19, 2}, {0, 0}};
}  // namespace material_stage

// Rows 0, 2 and 4 have a separate entry for each light count. The other rows repeat one entry, so
// a write at any of their columns changes all five. Entries run from 0 to 18; row 2 with 3 lights
// gives 13.
const uint8_t ShaderSlotMap[7][5] = {
    {0, 7, 8, 9, 10}, {1, 1, 1, 1, 1}, {2, 11, 12, 13, 14}, {3, 3, 3, 3, 3},
    {4, 15, 16, 17, 18}, {5, 5, 5, 5, 5}, {6, 6, 6, 6, 6},
};

int ListShaderRow(int list) {
  if (list == 0 || list == 1) return 3;
  if (list == 13) return 1;
  return 0;
}

int PassSlotFor(uint32_t mode, uint32_t lights) {
  switch (mode) {
    case 1: return 1;
    // Light counts above 4 share slot 7, which keeps the result below kPassSlots. With no lights
    // the slot is 3, the same as in mode 4.
    case 2: return 3 + static_cast<int>(lights > 4 ? 4 : lights);
    case 4: return 3;
    case 6: return 2;
    default: return 0;
  }
}

// ---- CMaterial -------------------------------------------------------------------

CMaterial::CMaterial() : serial(++g_material_serial) {
  // Without a renderer the slots stay null, so code that reads them has to test for that.
  CRenderer* renderer = GetRenderer();
  const StateBlock* block = renderer ? renderer->DefaultBlock() : nullptr;
  const TextureSet* set = renderer ? renderer->EmptyTextureSet() : nullptr;
  for (int i = 0; i < kPassSlots; ++i) {
    stateBlocks[i] = block;
    textureSets[i] = set;
  }
}

CMaterial::CMaterial(const CMaterial& other)
    : VornUnknown(other),
      colour(other.colour),
      ownMask(other.ownMask),
      flags(other.flags),
      options(other.options),
      requirements(other.requirements),
      textureCount(other.textureCount),
      materialFlags(other.materialFlags),
      serial(++g_material_serial) {
  for (int i = 0; i < kPassSlots; ++i) {
    stateBlocks[i] = other.stateBlocks[i];
    textureSets[i] = other.textureSets[i];
  }
  for (int i = 0; i < kStages; ++i) {
    textures[i] = other.textures[i];
    textureMatrices[i] = other.textureMatrices[i];
    // An owned matrix is copied into a block of the copy's own, so that the
    // two never free each other's blocks.
    if ((ownMask & (1u << (4 + i))) && other.textureMatrices[i]) {
      float* copy = static_cast<float*>(MemAlloc(64));
      if (copy) {
        std::memcpy(copy, other.textureMatrices[i], 64);
        textureMatrices[i] = copy;
      } else {
        // The copy must not keep the other's pointer here: with the ownership bit set, both
        // destructors would free the same block.
        textureMatrices[i] = nullptr;
        ownMask &= ~(1u << (4 + i));
      }
    }
  }
}

CMaterial::~CMaterial() {
  for (int i = 0; i < kStages; ++i) FreeOwnedMatrix(i);
}

// Bit 4 + stage of ownMask marks a matrix this material allocated. A borrowed matrix has the bit
// clear; it is not freed and its pointer stays.
void CMaterial::FreeOwnedMatrix(int stage) {
  const uint32_t bit = 1u << (4 + stage);
  if ((ownMask & bit) && textureMatrices[stage]) MemFree(textureMatrices[stage]);
  if (ownMask & bit) textureMatrices[stage] = nullptr;
  ownMask &= ~bit;
}

// Gives the stage a zeroed block of 16 floats, not an identity matrix, so the caller has to fill
// it. If the allocation fails, an earlier owned matrix is already gone and the pointer is null,
// while a borrowed one stays.
void CMaterial::AllocTextureMatrix(int stage) {
  if (stage < 0 || stage >= kStages) return;
  FreeOwnedMatrix(stage);
  float* block = static_cast<float*>(MemAlloc(64));
  if (!block) return;
  std::memset(block, 0, 64);
  textureMatrices[stage] = block;
  ownMask |= 1u << (4 + stage);
}

// The matrix is borrowed: its ownership bit stays clear, so the caller keeps it alive and frees
// it.
void CMaterial::SetTextureMatrix(int stage, float* matrix) {
  if (stage < 0 || stage >= kStages) return;
  FreeOwnedMatrix(stage);
  textureMatrices[stage] = matrix;
}

void CMaterial::SetDescription(const MaterialDesc& desc) {
  SetNameHash(desc.nameHash);
  flags = desc.flags;
  options = desc.options;
  textureCount = desc.count;
  for (int i = 0; i < kStages; ++i) textures[i] = desc.textures[i];
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  const StatePair* wrap4[kStateStages] = {material_stage::kWrap, material_stage::kWrap, material_stage::kWrap,
                                          material_stage::kWrap};
  const StateBlock* block = renderer->FindStateBlock(StateFlags(), nullptr, wrap4);
  const TextureSet* set = nullptr;
  // A set is looked up from four textures at most; any other count leaves null in all the slots.
  if (desc.count >= 0 && desc.count <= 4) {
    const void* t[4] = {desc.textures[0], desc.textures[1], desc.textures[2], desc.textures[3]};
    set = renderer->FindTextureSet(t, desc.count);
  }
  for (int i = 0; i < kPassSlots; ++i) {
    stateBlocks[i] = block;
    textureSets[i] = set;
  }
}

bool CMaterial::Supports(uint32_t capability) const {
  const uint32_t r = requirements;
  if (r == 0) return true;
  if ((r & ~0xF00u & ~capability) != 0) return false;
  // Bits 8 to 11 are compared as one number, not bit by bit: a requirement of 0x200 is met by
  // 0x400 though they share no bit.
  if ((r & 0xF00u) > (capability & 0xF00u)) return false;
  return (capability & 0xC0u) >= (r & 0xC0u);
}

uint32_t CMaterial::GetSortKey(const VornObject*, int* list) {
  if (list) *list = 0;
  return 0;
}

void CMaterial::Draw(CRenderPrimitive& primitive) {
  if (CRenderer* renderer = GetRenderer()) renderer->DrawItemGeometry(primitive);
}

CShader* CMaterial::GetShader(uint32_t, uint32_t) const { return nullptr; }

void CMaterial::GetDescription(MaterialDesc* out) const {
  if (!out) return;
  out->nameHash = NameHash();
  out->flags = flags;
  out->options = options;
  out->count = 0;
  for (int i = 0; i < kStages; ++i) {
    out->textures[i] = textures[i];
    if (textures[i]) out->count = i + 1;
  }
}

bool CMaterial::UsesTexture(uint32_t nameHash) const {
  for (const TextureSet* set : textureSets) {
    if (!set) continue;
    for (int32_t i = 0; i < set->count && i < static_cast<int32_t>(kStateStages); ++i) {
      const auto* texture = static_cast<const CTexture*>(set->textures[i]);
      if (texture && texture->NameHash() == nameHash) return true;
    }
  }
  return false;
}

void CMaterial::ReplaceTexture(uint32_t nameHash, CTexture* texture) {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  for (int k = 0; k < kPassSlots; ++k) {
    const TextureSet* set = textureSets[k];
    if (!set) continue;
    const void* t[4] = {};
    bool changed = false;
    int32_t count = 0;
    // The set is not edited in place: its entries are copied, replaced and looked up again as
    // another set. The count ends one past the last texture left, so replacing the last one with
    // null shortens the set.
    for (int i = 0; i < 4; ++i) {
      t[i] = i < set->count ? set->textures[i] : nullptr;
      const auto* current = static_cast<const CTexture*>(t[i]);
      if (current && current->NameHash() == nameHash) {
        t[i] = texture;
        changed = true;
      }
      if (t[i]) count = i + 1;
    }
    if (changed) textureSets[k] = renderer->FindTextureSet(t, count);
  }
}

// ---- DeviceMaterial -----------------------------------------------------------------

DeviceMaterial::DeviceMaterial() { UpdateSortKey(3); }

// Packs the block number into bits 0-5, the texture-set index into bits 6-15 and the shader's list
// index into bits 24-31. Bits 16-23 stay 0 for GetSortKey to fill. Block 5, set 3 and shader 2
// give 0x020000C5. Larger numbers are cut to their field, and a null part counts as 0.
void DeviceMaterial::UpdateSortKey(int list) {
  const int row = ListShaderRow(list);
  const CShader* shader = shaders[ShaderSlotMap[row][0]];
  uint32_t key = 0;
  if (stateBlocks[0]) key |= stateBlocks[0]->number & 0x3Fu;
  if (textureSets[0]) key |= (static_cast<uint32_t>(textureSets[0]->index) & 0x3FFu) << 6;
  if (shader) key |= (static_cast<uint32_t>(shader->list_index) & 0xFFu) << 24;
  sortKey = key;
  drawList = list;
}

uint32_t DeviceMaterial::GetSortKey(const VornObject* object, int* list) {
  int l = drawList;
  uint32_t key = sortKey;
  CRenderer* renderer = GetRenderer();
  // The order of the tests matters: a fixed key wins over everything, and a disabled object goes
  // to list 2 before distance or tint is considered.
  if (materialFlags & kFixedKey) {
    // Fixed key and list.
  } else if (object && object->Renderable() && object->Renderable()->Disabled()) {
    l = 2;
  } else if (drawList == 6 || drawList == 10) {
    if (object && renderer) {
      // The distance key is stored in sortKey, so a later call without an object returns the key
      // left by the last one measured.
      const Vector4 position{object->world.m[12], object->world.m[13], object->world.m[14], 1.0f};
      sortKey = renderer->DistanceKey(position);
    }
    key = sortKey;
  } else if (renderer && renderer->TintAlpha() != 255) {
    l = 7;
  } else {
    // Byte 2 is filled anew on each call. A per-object key takes the object's serial, not the
    // material's: 0x020000C5 with serial 0x1234 becomes 0x023400C5.
    uint32_t byte2 = 0;
    if (materialFlags & kPerObjectKey) {
      byte2 = object ? object->serial & 0xFFu : 0;
    } else if (renderer) {
      byte2 = static_cast<uint32_t>(renderer->GetLightSet(renderer->LightSetIndex()).count) & 0xFFu;
    }
    key = (key & 0xFF00FFFFu) | byte2 << 16;
  }
  if (list) *list = l;
  return key;
}

void DeviceMaterial::Draw(CRenderPrimitive& primitive) {
  if (CRenderer* renderer = GetRenderer()) renderer->DrawItemGeometry(primitive);
}

CShader* DeviceMaterial::GetShader(uint32_t mode, uint32_t lights) const {
  if (mode >= 7 || lights >= 5) return nullptr;
  return shaders[ShaderSlotMap[mode][lights]];
}

void DeviceMaterial::SetShaderAt(int row, int column, CShader* shader) {
  if (row < 0 || row >= 7 || column < 0 || column >= 5) return;
  shaders[ShaderSlotMap[row][column]] = shader;
}

CShader* DeviceMaterial::GetShaderAt(int row, int column) const {
  if (row < 0 || row >= 7 || column < 0 || column >= 5) return nullptr;
  return shaders[ShaderSlotMap[row][column]];
}

// A word without a shader is noted once in missing_. After eight words further ones are not noted,
// but null is still returned for them.
CShader* DeviceMaterial::Find(uint32_t word) {
  CShader* shader = CShaderManager::Get().FindShaderByFlags(word);
  if (!shader) {
    bool listed = false;
    for (int i = 0; i < missing_count_; ++i) listed = listed || missing_[i] == word;
    if (!listed && missing_count_ < 8) missing_[missing_count_++] = word;
  }
  return shader;
}
