#pragma once
// The renderer's registry of named textures: an ordered tree keyed by the
// texture's name hash. The registry holds one reference on every texture it
// contains; the first texture entered under a hash stays until it is removed,
// replaced or the registry is emptied.
//
// Its tree nodes come from engine memory: the registry is emptied (by the
// renderer's unbind of textures) before every reset of the engine heap.
#include <cstdint>

#include "core/containers/tree_map.h"

class CTexture;

class CTextureRegistry {
 public:
  CTextureRegistry() = default;
  CTextureRegistry(const CTextureRegistry&) = delete;
  CTextureRegistry& operator=(const CTextureRegistry&) = delete;
  // Empties the registry.
  virtual ~CTextureRegistry();

  // The texture of the hash with one more reference; when absent, first an
  // empty render surface named by the hash is made and entered.
  virtual CTexture* FindOrCreate(uint32_t nameHash);
  // Enters `texture` (taking a reference) unless the hash is present, in
  // which case nothing changes.
  virtual void Insert(uint32_t nameHash, CTexture* texture);
  // When `previous` is the texture of the hash: `next` takes its place (one
  // reference taken on it, one dropped from `previous`) and true; otherwise
  // nothing changes and false.
  virtual bool Replace(uint32_t nameHash, CTexture* previous, CTexture* next);
  // The texture of the hash, or null; no reference is taken.
  virtual CTexture* Find(uint32_t nameHash) const;
  // Drops the entry of the hash and its reference.
  virtual void Remove(uint32_t nameHash);
  // Drops every entry and its reference, in key order.
  virtual void Clear();
  // The texture of the hash with one more reference, or null; the variant is
  // not used.
  virtual CTexture* FindAddRef(uint32_t nameHash, uint32_t variant);

  uint32_t Count() const { return count_; }
  // Cleared whenever FindOrCreate makes an entry.
  uint8_t createdFlag = 1;

 private:
  uint32_t count_ = 0;
  CTreeMap<CTexture*> tree_;
};
