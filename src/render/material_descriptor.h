#pragma once
// The material descriptor through which code describes a material to the
// renderer's material factory: the kind's name hash (the hash of
// "LineMaterial", of "mtl", ...), the material flags, a third value, and up
// to eight textures.
#include <cstdint>

class CTexture;

inline constexpr int32_t kMaterialDescriptorTextures = 8;

struct MaterialDescriptor {
  uint32_t kind_hash = 0;
  uint32_t flags = 0;
  uint32_t third = 0;
  uint32_t texture_count = 0;
  CTexture* textures[kMaterialDescriptorTextures] = {};
};

// Fills the descriptor with the first `n` textures of `textures` and clears
// the other texture slots. `n` is taken between 0 and 8, so a larger count
// never writes past the eight slots.
void MakeDescriptor8(int32_t n, MaterialDescriptor* out, uint32_t kindHash, uint32_t flags, uint32_t third,
                     CTexture* const* textures);
