/*
 * Builds a fixed-size descriptor from separate parts, bounding the texture count before the copy
 * so that the stored count matches the slots taken from the array.
 */
#include "render/material_descriptor.h"

void MakeDescriptor8(int32_t n, MaterialDescriptor* out, uint32_t kindHash, uint32_t flags, uint32_t third,
                     CTexture* const* textures) {
  if (out == nullptr) return;
  if (n < 0 || textures == nullptr) n = 0;
  if (n > kMaterialDescriptorTextures) n = kMaterialDescriptorTextures;
  out->kind_hash = kindHash;
  out->flags = flags;
  out->third = third;
  out->texture_count = static_cast<uint32_t>(n);
  for (int32_t i = 0; i < kMaterialDescriptorTextures; ++i) out->textures[i] = i < n ? textures[i] : nullptr;
}
