/*
 * Maps name hashes to reference-counted textures. A pointer enters the tree together with a
 * reference that belongs to the registry, and removing or replacing it drops that reference. The
 * entry count is kept by hand beside the tree, so it must change with every insertion and erasure.
 */
#include "render/texture_registry.h"

#include "render/render_surface.h"

CTextureRegistry::~CTextureRegistry() {
  Clear();
  tree_.ReleaseAll();
}

CTexture* CTextureRegistry::FindOrCreate(uint32_t nameHash) {
  if (CTexture* found = Find(nameHash)) {
    found->AddRef();
    return found;
  }
  CTexture* made = VornNew<CRenderSurface>(nameHash);
  if (!made) return nullptr;
  tree_.Insert(nameHash, made);
  ++count_;
  // The reference from creation stays with the registry; this one is the caller's.
  made->AddRef();
  createdFlag = 0;
  return made;
}

void CTextureRegistry::Insert(uint32_t nameHash, CTexture* texture) {
  if (!texture || tree_.Find(nameHash)) return;
  texture->AddRef();
  tree_.Insert(nameHash, texture);
  ++count_;
}

bool CTextureRegistry::Replace(uint32_t nameHash, CTexture* previous, CTexture* next) {
  auto* node = tree_.Find(nameHash);
  if (!node || node->value != previous || !next) return false;
  node->value = next;
  // Taken before the old reference is dropped, so replacing a texture with itself cannot bring its
  // count to zero.
  next->AddRef();
  if (previous) previous->Release();
  return true;
}

CTexture* CTextureRegistry::Find(uint32_t nameHash) const {
  auto* node = tree_.Find(nameHash);
  return node ? node->value : nullptr;
}

void CTextureRegistry::Remove(uint32_t nameHash) {
  auto* node = tree_.Find(nameHash);
  if (!node) return;
  CTexture* texture = node->value;
  // The node goes first, so the tree no longer holds the pointer when Release runs.
  tree_.EraseNode(node);
  --count_;
  if (texture) texture->Release();
}

void CTextureRegistry::Clear() {
  while (auto* node = tree_.First()) {
    CTexture* texture = node->value;
    tree_.EraseNode(node);
    --count_;
    if (texture) texture->Release();
  }
}

CTexture* CTextureRegistry::FindAddRef(uint32_t nameHash, uint32_t) {
  CTexture* found = Find(nameHash);
  if (found) found->AddRef();
  return found;
}
